// The trace format: what a record shows of a buffer, and that what the
// writer writes the reader reads back, among a host's own lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "trace_format.h"

namespace {

struct Received_Case {
  unsigned int maximum;
  Bytes buffer;  // after the call
  int result;
  Trace_Shown shown;
  std::size_t count;  // bytes shown, from the start of buffer
};

// What the host reads: the reply as far as its length byte says, whatever
// count the receive returned, as long as it returned 0 or more.
const Received_Case kReceived[] = {
    {255, {0x03, 0x07, 0x00, 0xee}, 3, Trace_Shown::kLength, 3},
    {255, {0x03, 0x07, 0x00, 0xee, 0xff}, 5, Trace_Shown::kLength, 3},        // more than it says
    {255, {0x05, 0x07, 0x00, 0xaa, 0xbb, 0xee}, 0, Trace_Shown::kLength, 5},  // 0 for success
    {255, {0x05, 0x07, 0x00, 0xaa, 0xbb}, 1, Trace_Shown::kLength, 5},        // 1 for success
    // Fewer written than it says: the host reads on into what the buffer held.
    {255, {0x09, 0x02, 0x00, 0x00, 0xee, 0xee, 0xee, 0xee, 0xee}, 4, Trace_Shown::kLength, 9},
    {2, {0x09, 0x02, 0x00}, 9, Trace_Shown::kMaximum, 2},  // more than offered
    {2, {0x09, 0x02, 0x00}, 0, Trace_Shown::kMaximum, 2},
    {255, {0x02, 0x07}, 2, Trace_Shown::kLength, 2},        // no status
    {255, {0x00, 0x07, 0x00}, 3, Trace_Shown::kLength, 1},  // length byte 0
    {255, {0x00, 0x07, 0x00}, 0, Trace_Shown::kLength, 1},  // nothing written, header cleared
    {0, {0x03, 0x07, 0x00}, 0, Trace_Shown::kNone, 0},      // nothing offered
    {255, {0x03, 0x07, 0x00}, -1, Trace_Shown::kNone, 0},   // failed
    {255, {0x03, 0x07, 0x00}, -7, Trace_Shown::kNone, 0},
};

TEST(TraceFormat, ShowsTheReplyAsFarAsItsLengthByteSays) {
  for (const Received_Case& test : kReceived) {
    Trace_Transfer transfer;
    Show_Received(test.maximum, test.buffer.data(), test.result, &transfer);
    EXPECT_EQ(transfer.shown, test.shown) << Hex_Bytes(test.buffer) << " result " << test.result;
    EXPECT_EQ(transfer.bytes, Bytes(test.buffer.begin(),
                                    test.buffer.begin() + static_cast<std::ptrdiff_t>(test.count)))
        << Hex_Bytes(test.buffer) << " result " << test.result;
  }
  Trace_Transfer transfer;
  Show_Received(255, nullptr, 0, &transfer);
  EXPECT_EQ(transfer.shown, Trace_Shown::kNone);
}

TEST(TraceFormat, ShowsTheWholeFrameOffered) {
  Bytes long_frame(300, 0x41);
  Trace_Transfer transfer;
  Show_Sent(300, long_frame.data(), &transfer);
  EXPECT_EQ(transfer.shown, Trace_Shown::kStart);
  EXPECT_EQ(transfer.bytes.size(), std::size_t{kMaxTracedBytes});
  Show_Sent(3, nullptr, &transfer);
  EXPECT_EQ(transfer.shown, Trace_Shown::kNone);
  EXPECT_TRUE(transfer.bytes.empty());
}

Trace_Transfer Transfer(Trace_Call call, long long micros, unsigned int size, int result,
                        Trace_Shown shown, Bytes bytes) {
  Trace_Transfer transfer;
  transfer.call = call;
  transfer.micros = micros;
  transfer.thread = 4000000000UL;
  transfer.handle = -2147483647 - 1;
  transfer.size = size;
  transfer.wait = 500;
  transfer.result = result;
  transfer.shown = shown;
  transfer.bytes = std::move(bytes);
  return transfer;
}

bool Same(const Trace_Transfer& a, const Trace_Transfer& b) {
  return a.call == b.call && a.micros == b.micros && a.thread == b.thread && a.handle == b.handle &&
         a.size == b.size && a.wait == b.wait && a.result == b.result && a.shown == b.shown &&
         a.bytes == b.bytes;
}

TEST(TraceFormat, ReadsBackWhatItWrites) {
  const std::vector<Trace_Transfer> transfers = {
      Transfer(Trace_Call::kSend, 0, 3, 3, Trace_Shown::kFrame, {0x03, 0x21, 0x07}),
      Transfer(Trace_Call::kRecv, 12, 255, 2, Trace_Shown::kLength, {0x02, 0x07}),
      Transfer(Trace_Call::kSend, 30, 0, -1, Trace_Shown::kFrame, {}),
      Transfer(Trace_Call::kRecv, 40, 255, -1, Trace_Shown::kNone, {}),
      Transfer(Trace_Call::kSend, 50, 3, -1, Trace_Shown::kNone, {}),
      Transfer(Trace_Call::kRecv, 999999999, 2, 9, Trace_Shown::kMaximum, {0x09, 0x02}),
      Transfer(Trace_Call::kRecv, 60, 255, 0, Trace_Shown::kLength, {0x05, 0x07, 0x00, 0xaa, 0xbb}),
      Transfer(Trace_Call::kRecv, 70, 2, 0, Trace_Shown::kMaximum, {0x09, 0x02}),
      // As earlier writers showed a reply shorter than its length byte.
      Transfer(Trace_Call::kRecv, 80, 255, 2, Trace_Shown::kResult, {0x05, 0x07}),
      Transfer(Trace_Call::kRecv, 90, 255, 0, Trace_Shown::kNone, {}),
  };
  // As a host's output with the trace among it, in Windows line endings.
  std::string text = "host: starting\r\n" + std::string(kTraceVersionLine) + "\r\n" +
                     Trace_Header_Line("real", "C:\\a folder\\ANTINTERFACE.orig.dll") + "\r\n";
  for (const Trace_Transfer& transfer : transfers) {
    for (const std::string& line :
         Trace_Record_Lines(transfer, Reply_Meanings::kSimulated, {"a note"}))
      text += line + "\r\n";
    text += "host: a result\r\n";
  }
  text += Trace_Error_Line("something failed") + "\r\n";
  std::istringstream input(text);
  Parsed_Trace trace;
  ASSERT_EQ(Parse_Trace(input, &trace), "") << text;
  EXPECT_EQ(trace.sessions, 1);
  ASSERT_EQ(trace.header.size(), 1u);
  EXPECT_EQ(trace.header[0].second, "C:\\a folder\\ANTINTERFACE.orig.dll");
  EXPECT_EQ(trace.errors, std::vector<std::string>{"something failed"});
  ASSERT_EQ(trace.transfers.size(), transfers.size());
  for (std::size_t i = 0; i < transfers.size(); ++i)
    EXPECT_TRUE(Same(trace.transfers[i].transfer, transfers[i])) << "transfer " << i;
  EXPECT_EQ(trace.transfers[0].line, 4);
  EXPECT_EQ(trace.transfers[0].bytes_line, 5);
}

// What a streaming reader is handed, in order, as a list of events.
class Event_Log : public Trace_Sink {
 public:
  void Version(int line) override { events.push_back("version " + std::to_string(line)); }
  void Header(const std::string& key, const std::string& value) override {
    events.push_back("header " + key + "=" + value);
  }
  void Error(const std::string& text) override { events.push_back("error " + text); }
  void Transfer(const Traced_Transfer& transfer) override {
    events.push_back("transfer " + std::to_string(transfer.line) + " " +
                     Hex_Bytes(transfer.transfer.bytes));
  }
  void Line(int number, const std::string& line) override {
    events.push_back(std::to_string(number) + ": " + line);
  }
  std::vector<std::string> events;
};

// Each record comes whole, after its own lines and those after it, and
// before the line that closes it: what pcapng and redact build on.
TEST(TraceFormat, StreamsEachRecordBeforeTheLineThatClosesIt) {
  std::istringstream input(
      "nfcinit-trace 1\r\nheader pid 7\n"
      "send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 07\n"
      "    DSL_REQ: length 3, group 21, code 07\nDSL_REQ: success (0)\n"
      "recv t=1 thread=1 handle=0 maximum=255 wait=500 result=-1 shown=none\n"
      "error gone\nnfcinit-trace 1\n"
      "send t=0 thread=1 handle=0 length=0 wait=500 result=-1 shown=frame\n>>>\n");
  Event_Log log;
  ASSERT_EQ(Stream_Trace(input, &log), "");
  const std::vector<std::string> expected = {
      "version 1",
      "1: nfcinit-trace 1\r",
      "header pid=7",
      "2: header pid 7",
      "3: send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame",
      "4: >>> 03 21 07",
      "5:     DSL_REQ: length 3, group 21, code 07",
      "6: DSL_REQ: success (0)",
      "transfer 3 03 21 07",
      "7: recv t=1 thread=1 handle=0 maximum=255 wait=500 result=-1 shown=none",
      "transfer 7 ",
      "error gone",
      "8: error gone",
      "version 9",
      "9: nfcinit-trace 1",
      "10: send t=0 thread=1 handle=0 length=0 wait=500 result=-1 shown=frame",
      "11: >>>",
      "transfer 10 ",
  };
  EXPECT_EQ(log.events, expected);

  // Nothing after a malformed line.
  std::istringstream broken("nfcinit-trace 1\nsend t=x\nheader pid 7\n");
  Event_Log cut;
  EXPECT_EQ(Stream_Trace(broken, &cut), "line 2: t=x is not a number from 0 to 999999999999999");
  EXPECT_EQ(cut.events, (std::vector<std::string>{"version 1", "1: nfcinit-trace 1"}));
}

TEST(TraceFormat, NamesTheFirstDifference) {
  EXPECT_EQ(Describe_Difference({1, 2, 3}, {1, 2, 3}), "");
  EXPECT_EQ(Describe_Difference({1, 2, 3}, {1, 9, 3}), "byte 1: expected 02, got 09");
  EXPECT_EQ(Describe_Difference({1, 2}, {1, 2, 3}), "byte 2: expected nothing, got 03");
  EXPECT_EQ(Describe_Difference({1, 2, 3}, {1}), "byte 1: expected 02, got nothing");
}

}  // namespace
