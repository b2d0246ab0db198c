// The trace format: what a record shows of a buffer, and that what the
// writer writes the reader reads back, among a host's own lines.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "text_lines.h"
#include "trace_format.h"

namespace {

// One row is one Show_Received call with its expected outcome. The call gets only a pointer, so a
// row's buffer must hold at least the smaller of its length byte and maximum, or the call would
// read past the vector.
struct Received_Case {
  // How many bytes the host offers. A buffer may be longer than this, as in the rows with maximum
  // 2 and three bytes, so that showing one byte too many is noticed.
  unsigned int maximum;
  Bytes buffer;  // after the call
  int result;
  // Names the limit that decided count: kLength when byte 0 fits within maximum, kMaximum when it
  // does not, kNone when there is nothing to show.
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

// For the row 05 07 00 aa bb ee with result 0, byte 0 says 5, which is within 255, so five bytes
// are shown under kLength and ee is left out. For 09 02 00 with maximum 2, byte 0 says 9, so the
// two offered bytes are shown under kMaximum.
TEST(TraceFormat, ShowsTheReplyAsFarAsItsLengthByteSays) {
  for (const Received_Case& test : kReceived) {
    // A fresh record for each row, so that bytes left by the row before cannot make this one pass
    // or fail.
    Trace_Transfer transfer;
    Show_Received(test.maximum, test.buffer.data(), test.result, &transfer);
    EXPECT_EQ(transfer.shown, test.shown) << Hex_Bytes(test.buffer) << " result " << test.result;
    // The expected bytes are cut from the row's own buffer, so a row gives only their count, which
    // must not exceed the buffer's size.
    EXPECT_EQ(transfer.bytes, Bytes(test.buffer.begin(),
                                    test.buffer.begin() + static_cast<std::ptrdiff_t>(test.count)))
        << Hex_Bytes(test.buffer) << " result " << test.result;
  }
  // A null buffer has no length byte to read. With result 0 and maximum 255 nothing else rules out
  // a reply, so kNone here can come only from the null check.
  Trace_Transfer transfer;
  Show_Received(255, nullptr, 0, &transfer);
  EXPECT_EQ(transfer.shown, Trace_Shown::kNone);
}

// A 300-byte offer is over the limit, so the record keeps its first kMaxTracedBytes bytes and is
// marked kStart instead of kFrame.
TEST(TraceFormat, ShowsTheWholeFrameOffered) {
  Bytes long_frame(300, 0x41);
  Trace_Transfer transfer;
  Show_Sent(300, long_frame.data(), &transfer);
  EXPECT_EQ(transfer.shown, Trace_Shown::kStart);
  EXPECT_EQ(transfer.bytes.size(), std::size_t{kMaxTracedBytes});
  // The record still holds the long frame's bytes here on purpose: Show_Sent must clear them when
  // the buffer is null, not just change shown.
  Show_Sent(3, nullptr, &transfer);
  EXPECT_EQ(transfer.shown, Trace_Shown::kNone);
  EXPECT_TRUE(transfer.bytes.empty());
}

// Builds a record for the round trip. The caller gives the fields that vary, while thread, handle
// and wait are the same in each record, with thread and handle at values that strain a number
// parser.
Trace_Transfer Transfer(Trace_Call call, long long micros, unsigned int size, int result,
                        Trace_Shown shown, Bytes bytes) {
  Trace_Transfer transfer;
  transfer.call = call;
  transfer.micros = micros;
  // Above 2147483647, so it survives the round trip only if thread is written and read as
  // unsigned.
  transfer.thread = 4000000000UL;
  // The lowest 32-bit int. It is spelled as a subtraction because -2147483648 would negate
  // 2147483648, which does not fit an int.
  transfer.handle = -2147483647 - 1;
  transfer.size = size;
  transfer.wait = 500;
  transfer.result = result;
  transfer.shown = shown;
  transfer.bytes = std::move(bytes);
  return transfer;
}

// Compares the nine fields that Transfer sets. A field added to the record has to be added here
// too, or the round trip will not notice its loss.
bool Same(const Trace_Transfer& a, const Trace_Transfer& b) {
  return a.call == b.call && a.micros == b.micros && a.thread == b.thread && a.handle == b.handle &&
         a.size == b.size && a.wait == b.wait && a.result == b.result && a.shown == b.shown &&
         a.bytes == b.bytes;
}

// Writes the records with the writer's own functions, mixes in host lines, and parses the text
// once. Writer and reader are checked against each other here; the exact wording of the lines is
// pinned by Line_Cases.
TEST(TraceFormat, ReadsBackWhatItWrites) {
  // The times need not rise: 999999999 is followed by 60, and the reader is expected to take that.
  // The send of size 0 is kFrame with no bytes, unlike the send with kNone, so the two must stay
  // distinct when read back.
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
  // Each record is followed by a line of host output, so the reader has to find where a record
  // ends without relying on the next record standing right after it.
  for (const Trace_Transfer& transfer : transfers) {
    // The note is not part of Trace_Transfer, so whatever the writer makes of it must leave the
    // fields and bytes read back unchanged.
    for (const std::string& line :
         Trace_Record_Lines(transfer, Reply_Meanings::kSimulated, {"a note"}))
      text += line + "\r\n";
    text += "host: a result\r\n";
  }
  // The error text is expected back without the word error and without the carriage return.
  text += Trace_Error_Line("something failed") + "\r\n";
  std::istringstream input(text);
  Parsed_Trace trace;
  // Must hold before the rest is looked at. The whole text is printed on failure because the
  // reader's error names a line by number only.
  ASSERT_EQ(Parse_Trace(input, &trace), "") << text;
  EXPECT_EQ(trace.sessions, 1);
  // Stops the test when the header is absent or doubled, since the next check indexes header[0].
  ASSERT_EQ(trace.header.size(), 1u);
  // The path holds a space, so this also checks that a header value runs to the end of its line
  // and does not stop at the first space.
  EXPECT_EQ(trace.header[0].second, "C:\\a folder\\ANTINTERFACE.orig.dll");
  EXPECT_EQ(trace.errors, std::vector<std::string>{"something failed"});
  // The loop below indexes both vectors with one counter, so a difference in size has to end the
  // test here.
  ASSERT_EQ(trace.transfers.size(), transfers.size());
  for (std::size_t i = 0; i < transfers.size(); ++i)
    EXPECT_TRUE(Same(trace.transfers[i].transfer, transfers[i])) << "transfer " << i;
  EXPECT_EQ(trace.transfers[0].line, 4);
  EXPECT_EQ(trace.transfers[0].bytes_line, 5);
}

// Lines of a trace after its version line, and what the reader makes of
// them: "" when it takes them, else its error.  One rule, the format's
// (docs/trace-format.md): a line that starts as a record line is exactly
// as a writer writes it, and each record is one a writer writes.
struct Line_Case {
  // Printed when the case fails; it is the only thing that tells which row it was.
  const char* name;
  std::string lines;
  // May be just the beginning of the reader's message, but an empty string stands for success and
  // is compared whole.
  std::string error;
};

// Field lines, with the fields that differ from case to case.
std::string Send(const std::string& fields) {
  // Ends the line with a bare newline, so a case that needs another ending or other leading
  // fields, such as crlf or minus-zero, spells its line out in full.
  return "send t=0 thread=1 handle=0 " + fields + "\n";
}
// The size field of a receive is called maximum, where a send has length; the caller passes it in
// fields, so a case can give it any value.
std::string Recv(const std::string& fields) {
  return "recv t=9 thread=1 handle=0 " + fields + "\n";
}

// A complete field line that promises three bytes. Alone it is an unfinished record: a case must
// follow it at once with a >>> line of three bytes, or expect an error.
const std::string kDsl = Send("length=3 wait=500 result=3 shown=frame");
// "<<< 00 01 02 ... ff", or as many of them as count.
std::string Counting_Bytes(const char* prefix, int count) {
  // The prefix is >>> here, and the bytes start at 00, so with count 256 the line ends in ff, the
  // largest unsigned char.
  std::string line = prefix;
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(i));
  // With no bytes the prefix stands alone. A space after it would make the line malformed, as the
  // case a-space-and-no-bytes shows.
  return count == 0 ? line + "\n" : line + " " + Hex_Bytes(bytes) + "\n";
}

const std::vector<Line_Case>& Line_Cases() {
  static const std::vector<Line_Case> cases = {
      // What writers write, and the lines around a trace.
      {"frame", kDsl + ">>> 03 21 07\n", ""},
      {"crlf",
       "send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\r\n>>> 03 21 07\r\n", ""},
      {"empty-frame", Send("length=0 wait=500 result=0 shown=frame") + ">>>\n", ""},
      {"null-buffer", Send("length=3 wait=500 result=-1 shown=none"), ""},
      {"start-of-a-long-offer",
       Send("length=4294967295 wait=500 result=-1 shown=start") + Counting_Bytes(">>>", 256), ""},
      {"extremes",
       "send t=999999999999999 thread=4294967295 handle=-2147483648 length=0 wait=-2147483648 "
       "result=2147483647 shown=frame\n>>>\n",
       ""},
      {"reply-of-a-module-returning-0",
       Recv("maximum=255 wait=500 result=0 shown=length") + "<<< 05 07 00 aa bb\n", ""},
      {"length-byte-0", Recv("maximum=1 wait=500 result=0 shown=length") + "<<< 00\n", ""},
      {"cut-at-the-maximum", Recv("maximum=2 wait=500 result=9 shown=maximum") + "<<< 09 02\n", ""},
      {"earlier-short-reply", Recv("maximum=255 wait=500 result=2 shown=result") + "<<< 05 07\n",
       ""},
      {"failed-receive", Recv("maximum=255 wait=500 result=-1 shown=none"), ""},
      {"earlier-receive-returning-0", Recv("maximum=255 wait=500 result=0 shown=none"), ""},
      {"nothing-offered", Recv("maximum=0 wait=500 result=5 shown=none"), ""},
      {"headers", "header host C:\\a folder\\host.exe\nheader real \n", ""},
      {"error-lines", "error cannot load it\nerror  two spaces are text\n", ""},
      {"host-output", "DSL_REQ: success (0)\nsend\nsender 3\nheaders\nerror\nnfcinit-trace\n", ""},
      {"decoded-comment-blank",
       kDsl + ">>> 03 21 07\n    DSL_REQ: length 3\n\n# a comment\n\t>>>03\n  recv x\n", ""},
      {"longest-line", "#" + std::string(kMaxLineBytes - 1, 'a') + "\n", ""},
      {"longest-line-at-the-end-without-its-lf", "#" + std::string(kMaxLineBytes - 1, 'a'), ""},

      // Bytes lines: lower-case pairs, one space apart, after one space.
      {"upper-case", kDsl + ">>> 03 21 0A\n",
       "line 3: the bytes are not lower-case hex pairs separated by single spaces after >>> and "
       "one space"},
      {"unspaced", kDsl + ">>> 032107\n", "line 3: the bytes are not lower-case hex pairs"},
      {"0x", kDsl + ">>> 0x03 0x21 0x07\n", "line 3: the bytes are not lower-case hex pairs"},
      {"colons", kDsl + ">>> 03:21:07\n", "line 3: the bytes are not lower-case hex pairs"},
      {"tab", kDsl + ">>> 03\t21 07\n", "line 3: the bytes are not lower-case hex pairs"},
      {"double-space", kDsl + ">>> 03  21 07\n", "line 3: the bytes are not lower-case hex pairs"},
      {"space-at-the-end", kDsl + ">>> 03 21 07 \n",
       "line 3: the bytes are not lower-case hex pairs"},
      {"no-space-after-the-prefix", kDsl + ">>>03 21 07\n",
       "line 3: the bytes are not lower-case hex pairs"},
      {"a-space-and-no-bytes", Send("length=0 wait=500 result=0 shown=frame") + ">>> \n",
       "line 3: the bytes are not lower-case hex pairs"},
      {"unpaired", kDsl + ">>> 03 21 7\n", "line 3: the bytes are not lower-case hex pairs"},
      {"bytes-alone", ">>>03 21 07\n", "line 2: >>> line without its send line just before it"},

      // Field lines: single spaces, numbers as std::to_string writes them.
      {"leading-zero", Send("length=03 wait=500 result=3 shown=frame") + ">>> 03 21 07\n",
       "line 2: length=03 is not a number as writers write it (length=3)"},
      {"minus-zero", "send t=0 thread=1 handle=-0 length=3 wait=500 result=3 shown=frame\n",
       "line 2: handle=-0 is not a number as writers write it (handle=0)"},
      {"plus", Send("length=3 wait=+500 result=3 shown=frame"),
       "line 2: wait=+500 is not a number from -2147483648 to 2147483647"},
      {"double-space-between-fields",
       "send t=0  thread=1 handle=0 length=3 wait=500 result=3 "
       "shown=frame\n>>> 03 21 07\n",
       "line 2: the fields are not separated by single spaces, with none at the end"},
      {"space-after-the-fields", Send("length=3 wait=500 result=3 shown=frame ") + ">>> 03 21 07\n",
       "line 2: the fields are not separated by single spaces, with none at the end"},
      {"tab-between-fields", "send t=0\tthread=1 handle=0 length=3 wait=500 result=3 shown=frame\n",
       "line 2: t=0\tthread=1 is not a number from 0 to 999999999999999"},
      {"length-past-32-bits", Send("length=4294967296 wait=500 result=3 shown=frame"),
       "line 2: length=4294967296 is not a number from 0 to 4294967295"},
      {"result-past-32-bits", Send("length=3 wait=500 result=2147483648 shown=frame"),
       "line 2: result=2147483648 is not a number from -2147483648 to 2147483647"},
      {"negative-thread", "send t=0 thread=-1 handle=0 length=3 wait=500 result=3 shown=frame\n",
       "line 2: thread=-1 is not a number from 0 to 4294967295"},
      {"t-past-its-range",
       "send t=1000000000000000 thread=1 handle=0 length=3 wait=500 result=3 "
       "shown=frame\n",
       "line 2: t=1000000000000000 is not a number from 0 to 999999999999999"},
      {"shown-of-the-other-call", Recv("maximum=255 wait=500 result=3 shown=frame"),
       "line 2: shown=frame does not fit a recv record"},

      // What a record shows against its other fields.
      {"whole-frame-of-4294967295-bytes",
       Send("length=4294967295 wait=500 result=3 shown=frame") + ">>> 03 21 07\n",
       "line 3: shown=frame where length=4294967295 means shown=start (the first 256 bytes)"},
      {"whole-frame-of-300-bytes",
       Send("length=300 wait=500 result=300 shown=frame") + Counting_Bytes(">>>", 256),
       "line 3: shown=frame where length=300 means shown=start (the first 256 bytes)"},
      {"start-of-a-short-frame", Send("length=3 wait=500 result=3 shown=start") + ">>> 03 21 07\n",
       "line 3: shown=start where length=3 means shown=frame (the whole frame)"},
      {"no-bytes-of-an-empty-frame", Send("length=0 wait=500 result=0 shown=none"),
       "line 2: shown=none where length=0 means shown=frame (an empty frame, >>> alone)"},
      {"short-frame", kDsl + ">>> 03 21\n", "line 3: 2 bytes where shown=frame means 3"},
      {"maximum-of-4294967295",
       Recv("maximum=4294967295 wait=500 result=3 shown=maximum") + "<<< 03 07 00\n",
       "line 3: 3 bytes where shown=maximum means 4294967295"},
      {"cut-within-the-maximum",
       Recv("maximum=3 wait=500 result=3 shown=maximum") + "<<< 03 07 00\n",
       "line 3: shown=maximum where byte 0 says 3, within maximum=3 (that is shown=length)"},
      {"length-past-the-maximum",
       Recv("maximum=2 wait=500 result=2 shown=length") + "<<< 03 07 00\n",
       "line 3: shown=length where byte 0 says 3, more than maximum=2 (that is shown=maximum)"},
      {"length-byte-disagrees",
       Recv("maximum=255 wait=500 result=3 shown=length") + "<<< 05 07 00\n",
       "line 3: 3 bytes where shown=length means as many as byte 0 says (5)"},
      {"failed-yet-shown", Recv("maximum=255 wait=500 result=-1 shown=result") + "<<<\n",
       "line 3: shown=result where result=-1 means no reply came"},
      {"failed-yet-shown-whole",
       Recv("maximum=255 wait=500 result=-1 shown=length") + "<<< 03 07 00\n",
       "line 3: shown=length where result=-1 means no reply came"},
      {"shown-with-nothing-offered", Recv("maximum=0 wait=500 result=0 shown=length") + "<<< 00\n",
       "line 3: shown=length where maximum=0 means shown=none"},
      {"result-0-shown", Recv("maximum=255 wait=500 result=0 shown=result") + "<<<\n",
       "line 3: shown=result where result=0 means shown=none"},
      {"result-reaching-the-length-byte",
       Recv("maximum=255 wait=500 result=3 shown=result") + "<<< 03 07 00\n",
       "line 3: shown=result where byte 0 says 3, not more than result=3 (that is shown=length)"},
      {"result-past-the-maximum",
       Recv("maximum=2 wait=500 result=3 shown=result") + "<<< 05 07 00\n",
       "line 3: shown=result where result=3 is more than maximum=2 (that is shown=maximum)"},
      {"result-count-disagrees", Recv("maximum=255 wait=500 result=2 shown=result") + "<<< 05\n",
       "line 3: 1 bytes where shown=result means 2"},

      // A record's lines stand together: the bytes line right after the
      // field line, and none after a record that shows no bytes.
      {"comment-before-the-bytes-line", kDsl + "# the frame\n>>> 03 21 07\n",
       "line 2: the send record shows bytes, but no bytes line follows it"},
      {"blank-line-before-the-bytes-line", kDsl + "\n>>> 03 21 07\n",
       "line 2: the send record shows bytes, but no bytes line follows it"},
      {"bytes-line-of-the-other-call", kDsl + "<<< 03 21 07\n",
       "line 2: the send record shows bytes, but no bytes line follows it"},
      {"no-bytes-line-at-the-end", kDsl,
       "line 2: the send record shows bytes, but no bytes line follows it"},
      {"bytes-after-shown-none", Send("length=3 wait=500 result=-1 shown=none") + ">>>\n",
       "line 3: >>> line after a send record with shown=none, which has no bytes line"},
      {"two-bytes-lines", kDsl + ">>> 03 21 07\n>>> 03 21 07\n",
       "line 4: >>> line without its send line just before it"},

      // Header and error lines, versions, lines past the limit.
      {"empty-header-key", "header  C:\\host.exe\n",
       "line 2: a header line without its key; write header KEY VALUE"},
      {"header-without-its-space", "header date\n",
       "line 2: header date has no space after its key; write header KEY VALUE (the value may be "
       "empty)"},
      {"error-line-without-its-text", "error \n",
       "line 2: an error line without its text; write error TEXT"},
      {"error-line-without-its-text-before-cr-lf", "error \r\n",
       "line 2: an error line without its text; write error TEXT"},
      {"other-version", "nfcinit-trace 2\n",
       "line 2: \"nfcinit-trace 2\" is not a version this reader knows (nfcinit-trace 1)"},
      {"version-with-a-space-after-it", "nfcinit-trace 1 \n",
       "line 2: \"nfcinit-trace 1 \" is not a version this reader knows (nfcinit-trace 1)"},
      {"line-past-the-limit", "#" + std::string(kMaxLineBytes, 'a') + "\n" + kDsl,
       "line 2: longer than 1048576 bytes, the most a trace line holds"},
      {"line-past-the-limit-at-the-end-without-its-lf", "#" + std::string(kMaxLineBytes, 'a'),
       "line 2: longer than 1048576 bytes, the most a trace line holds"},
  };
  return cases;
}

// Each case gets its own stream and its own Parsed_Trace, so an error in one cannot affect the
// next, and EXPECT lets the remaining cases run after a failure.
TEST(TraceFormat, TakesExactlyWhatWritersWrite) {
  for (const Line_Case& test : Line_Cases()) {
    // Without the version line in front each record would be refused for its place and not for
    // what the case is about.
    std::istringstream input(std::string(kTraceVersionLine) + "\n" + test.lines);
    Parsed_Trace trace;
    const std::string error = Parse_Trace(input, &trace);
    // Success needs its own branch: the first 0 characters of any message are "", so the prefix
    // comparison below would pass whatever the error was.
    if (test.error.empty()) {
      EXPECT_EQ(error, "") << test.name;
    } else {
      // The start of the error: the rest says it in other words.
      EXPECT_EQ(error.substr(0, test.error.size()), test.error) << test.name;
    }
  }
}

// A line of the most a line holds is read whole, at the end of the trace
// with no LF after it as anywhere else.
TEST(TraceFormat, ReadsTheLongestLineWhole) {
  const std::string value(kMaxLineBytes - std::strlen("header host "), 'a');
  for (const bool lf : {true, false}) {
    std::istringstream input(std::string(kTraceVersionLine) + "\nheader host " + value +
                             (lf ? "\n" : ""));
    Parsed_Trace trace;
    ASSERT_EQ(Parse_Trace(input, &trace), "") << lf;
    ASSERT_EQ(trace.header.size(), 1U) << lf;
    EXPECT_EQ(trace.header[0].second, value) << lf;
  }
}

// The record itself is the one taken in the case named frame, so only the absence of a version
// line before it can be the reason for the error.
TEST(TraceFormat, NeedsItsVersionLineFirst) {
  std::istringstream input(kDsl + ">>> 03 21 07\n");
  Parsed_Trace trace;
  EXPECT_EQ(Parse_Trace(input, &trace),
            "line 1: a record before the first \"nfcinit-trace 1\" line");
}

// A version line starts a session even when no record follows, as with the third one here.
TEST(TraceFormat, NamesTheLineOfASecondSession) {
  std::istringstream input(std::string("nfcinit-trace 1\n") + kDsl + ">>> 03 21 07\nhost output\n" +
                           "nfcinit-trace 1\nheader pid 4\nnfcinit-trace 1\n");
  Parsed_Trace trace;
  ASSERT_EQ(Parse_Trace(input, &trace), "");
  EXPECT_EQ(trace.sessions, 3);
  EXPECT_EQ(trace.second_session_line, 5);
}

// Gives text, then fails as a disk or a folder does when read.
class Failing_Buffer : public std::streambuf {
 public:
  // The get area points straight into text_, which is initialised before this body runs. The
  // string must not change afterwards, or the stream would read through stale pointers.
  explicit Failing_Buffer(std::string text) : text_(std::move(text)) {
    setg(&text_[0], &text_[0], &text_[0] + text_.size());
  }

 protected:
  // Called once the get area is used up. The read functions of std::istream and std::getline catch
  // the exception and set badbit, where a plain end of input sets eofbit, so a reader can tell a
  // failed read from a complete one.
  int_type underflow() override { throw std::runtime_error("the disk is gone"); }

 private:
  // Owns the characters being read, so the buffer does not depend on the string it was built from.
  std::string text_;
};

// The second text is a complete trace up to the failure, so only the state of the stream can show
// that something may be lacking.
TEST(TraceFormat, NamesTheLineWhereReadingFailed) {
  // Cut inside a record, and between records: neither reads as complete.
  for (const std::string& text : {std::string("nfcinit-trace 1\n") + kDsl + ">>> 03 2",
                                  std::string("nfcinit-trace 1\n") + kDsl + ">>> 03 21 07\n"}) {
    // Declared before the stream that points to it, so it is destroyed after that stream.
    Failing_Buffer failing(text);
    std::istream input(&failing);
    Parsed_Trace trace;
    EXPECT_EQ(Parse_Trace(input, &trace),
              text.back() == '\n' ? "line 4: cannot be read" : "line 3: cannot be read");
  }
}

// What a streaming reader is handed, in order, as a list of events.
class Event_Log : public Trace_Sink {
 public:
  void Version(std::int64_t line) override { events.push_back("version " + std::to_string(line)); }
  // The equals sign is not in the trace; it makes visible where the reader split key from value.
  void Header(const std::string& key, const std::string& value) override {
    events.push_back("header " + key + "=" + value);
  }
  void Error(const std::string& text) override { events.push_back("error " + text); }
  // The number is that of the record's field line, not of the line being read when the event
  // comes. A record without bytes leaves a space at the end of the event, which the expected lists
  // have to include.
  void Transfer(const Traced_Transfer& transfer) override {
    events.push_back("transfer " + std::to_string(transfer.line) + " " +
                     Hex_Bytes(transfer.transfer.bytes));
  }
  // Takes the line as the reader hands it over, so a carriage return at its end shows up in the
  // log.
  void Line(std::int64_t number, const std::string& line) override {
    events.push_back(std::to_string(number) + ": " + line);
  }
  // One list for all callbacks, so that comparing it checks the order between different kinds of
  // events and not just their contents.
  std::vector<std::string> events;
};

// Each record comes whole, after its own lines and those after it, and
// before the line that closes it: what pcapng and redact build on.
TEST(TraceFormat, StreamsEachRecordBeforeTheLineThatClosesIt) {
  // The records end in three different ways: the first is closed by the next field line, the
  // second by an error line, and the third by the end of the input.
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
  // A new log, so that the events of the broken input stand alone.
  Event_Log cut;
  EXPECT_EQ(Stream_Trace(broken, &cut), "line 2: t=x is not a number from 0 to 999999999999999");
  EXPECT_EQ(cut.events, (std::vector<std::string>{"version 1", "1: nfcinit-trace 1"}));
}

// The first argument is what was expected, the second what came. Positions count from 0 and values
// are printed in hex.
TEST(TraceFormat, NamesTheFirstDifference) {
  EXPECT_EQ(Describe_Difference({1, 2, 3}, {1, 2, 3}), "");
  EXPECT_EQ(Describe_Difference({1, 2, 3}, {1, 9, 3}), "byte 1: expected 02, got 09");
  // When one side is a prefix of the other, the first difference is the position just past the
  // shorter one: two bytes agree here, so it is byte 2.
  EXPECT_EQ(Describe_Difference({1, 2}, {1, 2, 3}), "byte 2: expected nothing, got 03");
  // Two bytes are lacking, but only the first of them is named.
  EXPECT_EQ(Describe_Difference({1, 2, 3}, {1}), "byte 1: expected 02, got nothing");
}

}  // namespace
