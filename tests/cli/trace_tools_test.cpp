// nfcinit trace pcapng|stats|redact|json|from-json, natively and, built
// with MinGW, under Wine against nfcinit.exe: the capture's blocks record by
// record, the statistics of a trace whose times were chosen by hand, a
// redacted trace that holds nothing it should not and replays both ways,
// and a trace as JSON lines and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nfcinit_under_test.h"

namespace {

std::string Write_File(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The first line holding start, from start on; "" when none does.
std::string Line_From(const std::string& text, const std::string& start) {
  const std::size_t at = text.find(start);
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// --- trace stats ------------------------------------------------------

// Times chosen so that each figure can be worked out by hand (line numbers
// matter): three DSL_REQ, one receive failed and one reply without a
// status; a DEP_REQ with status 34 (0x22) and one on a thread of its own; a
// WUP_REQ whose send fell short.  A reply's time runs to its thread's next
// transfer; the last exchange of each thread has none.
const char kTimedTrace[] =
    "nfcinit-trace 1\n"
    "send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 07\n"
    "recv t=10 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length\n<<< 03 07 00\n"
    "send t=100 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 07\n"
    "recv t=120 thread=1 handle=0 maximum=255 wait=500 result=-1 shown=none\n"
    "send t=2000000 thread=1 handle=0 length=5 wait=500 result=5 shown=frame\n>>> 05 21 03 11 22\n"
    "recv t=2000050 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length\n<<< 03 03 22\n"
    "send t=2000300 thread=1 handle=0 length=3 wait=500 result=2 shown=frame\n>>> 03 21 09\n"
    "send t=2000400 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 07\n"
    "recv t=2000410 thread=1 handle=0 maximum=255 wait=500 result=2 shown=length\n<<< 02 07\n"
    "send t=2000500 thread=2 handle=0 length=7 wait=500 result=7 shown=frame\n"
    ">>> 07 21 03 00 00 aa bb\n"
    "recv t=2000530 thread=2 handle=0 maximum=255 wait=500 result=5 shown=length\n"
    "<<< 05 03 00 aa bb\n"
    "send t=2000600 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 09\n"
    "recv t=2003700 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length\n<<< 03 09 00\n";

// By hand: DSL_REQ replies took 100 (to t=100), 1999900 (to t=2000000) and
// 200 (to t=2000600): p50 is the second smallest, p99 the largest.  DEP_REQ
// took 300 (to t=2000300); the one on thread 2 has no later call, nor has
// the last WUP_REQ; the short WUP_REQ had no receive.  The gaps over 250 us
// end at lines 9 (2000000 - 120) and 25 (2003700 - 2000600).
const char kTimedStats[] =
    "{\"trace\":\"standard input\",\"sessions\":1,\"records\":13,\"span_us\":2003700,"
    "\"receives_without_send\":0,\"operations\":["
    "{\"operation\":\"DSL_REQ\",\"calls\":3,\"failures\":{\"receive failed\":1,"
    "\"reply without status\":1},\"by_status\":{\"0\":1},\"statuses\":{\"00\":1},"
    "\"reply_us\":{\"timed\":3,\"min\":100,"
    "\"p50\":200,\"p99\":1999900,\"max\":1999900},\"untimed\":0,\"bytes_sent\":9,"
    "\"bytes_received\":5},"
    "{\"operation\":\"DEP_REQ\",\"calls\":2,\"failures\":{},\"by_status\":{\"0\":1,\"34\":1},"
    "\"statuses\":{\"00\":1,\"22\":1},"
    "\"reply_us\":{\"timed\":1,\"min\":300,\"p50\":300,\"p99\":300,\"max\":300},\"untimed\":1,"
    "\"bytes_sent\":12,\"bytes_received\":8},"
    "{\"operation\":\"WUP_REQ\",\"calls\":2,\"failures\":{\"send not whole\":1},"
    "\"by_status\":{\"0\":1},\"statuses\":{\"00\":1},\"reply_us\":null,\"untimed\":1,"
    "\"bytes_sent\":6,"
    "\"bytes_received\":3}],"
    "\"gaps\":{\"over_us\":250,\"count\":2,\"total_us\":2002980,\"longest\":[{\"us\":1999880,"
    "\"line\":9},{\"us\":3100,\"line\":25}]}}\n";

TEST(TraceStats, GivesTheFiguresWorkedOutByHand) {
  const Process_Result json =
      Run_Nfcinit({"trace", "stats", "-", "--gap", "250us", "--json"}, nullptr, kTimedTrace);
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out, kTimedStats);
  EXPECT_EQ(json.err, "");

  const std::string path = Write_File("timed.trace", kTimedTrace);
  const Process_Result table = Run_Nfcinit({"trace", "stats", path}, nullptr, "");
  EXPECT_EQ(table.exit_code, 0) << table.err;
  EXPECT_EQ(Line_From(table.out, path), path + ": 1 session, 13 records, span 2.0037 s");
  EXPECT_EQ(Line_From(table.out, "DSL_REQ"),
            "DSL_REQ           3      2      3      100      200  1999900  1999900        9        "
            " 5  0 (0x00) x1");
  EXPECT_EQ(Line_From(table.out, "WUP_REQ"),
            "WUP_REQ           2      1      0        -        -        -        -        6        "
            " 3  0 (0x00) x1");
  // Statuses in decimal, as the operations return them, with the byte beside.
  EXPECT_EQ(Line_From(table.out, "DEP_REQ"),
            "DEP_REQ           2      0      1      300      300      300      300       12        "
            " 8  0 (0x00) x1 34 (0x22) x1");
  EXPECT_NE(table.out.find("failures:\n  DSL_REQ: 1 receive failed\n  DSL_REQ: 1 reply without "
                           "status\n  WUP_REQ: 1 send not whole\n"),
            std::string::npos)
      << table.out;
  // At the default of 1 s, one gap.
  EXPECT_NE(table.out.find("gaps over 1 s: 1, 1.99988 s in all; the longest:\n  1.99988 s before "
                           "line 9\n"),
            std::string::npos)
      << table.out;
}

// --- trace pcapng -----------------------------------------------------

std::uint32_t Little_32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t Big_32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct Block {
  std::uint32_t type;
  std::string body;  // after type and length, before the trailing length
};

// The blocks of a capture; a block whose two lengths disagree ends the list
// with a block of type 0.
std::vector<Block> Blocks_Of(const std::string& capture) {
  std::vector<Block> blocks;
  for (std::size_t at = 0; at + 12 <= capture.size();) {
    const std::uint32_t length = Little_32(capture, at + 4);
    if (length < 12 || length % 4 != 0 || at + length > capture.size() ||
        Little_32(capture, at + length - 4) != length) {
      blocks.push_back({0, ""});
      break;
    }
    blocks.push_back({Little_32(capture, at), capture.substr(at + 8, length - 12)});
    at += length;
  }
  return blocks;
}

// The comments among the options that start at body[from].
std::vector<std::string> Comments_Of(const std::string& body, std::size_t from) {
  std::vector<std::string> comments;
  for (std::size_t at = from; at + 4 <= body.size();) {
    const std::uint32_t code = Little_32(body, at) & 0xFFFF;
    const std::uint32_t length = Little_32(body, at) >> 16;
    if (code == 0) break;
    if (code == 1) comments.push_back(body.substr(at + 4, length));
    at += 4 + (length + 3) / 4 * 4;
  }
  return comments;
}

// The options of a block that are text, by the block's type: all but
// if_tsresol (9) of an interface and epb_flags (2) of a packet.
std::vector<std::string> Strings_Of(const Block& block) {
  std::size_t at = 0;
  if (block.type == 0x0A0D0D0A) at = 16;
  if (block.type == 1) at = 8;
  if (block.type == 6) at = 20 + (Little_32(block.body, 12) + 3) / 4 * 4;
  std::vector<std::string> strings;
  while (at + 4 <= block.body.size()) {
    const std::uint32_t code = Little_32(block.body, at) & 0xFFFF;
    const std::uint32_t length = Little_32(block.body, at) >> 16;
    if (code == 0) break;
    if (!(block.type == 1 && code == 9) && !(block.type == 6 && code == 2))
      strings.push_back(block.body.substr(at + 4, length));
    at += 4 + (length + 3) / 4 * 4;
  }
  return strings;
}

bool Is_Utf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto first = static_cast<unsigned char>(text[at]);
    const std::size_t length = first < 0x80                    ? 1
                               : first >= 0xC2 && first < 0xE0 ? 2
                               : first >= 0xE0 && first < 0xF0 ? 3
                               : first >= 0xF0 && first < 0xF5 ? 4
                                                               : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    at += length;
  }
  return true;
}

// Every string of a capture is UTF-8, whatever the trace's text: the
// tracer's paths in the code page its header names, the text of a trace
// that names none read as UTF-8 or else as Windows-1252, and a note longer
// than an option holds cut between two characters.
TEST(TracePcapng, WritesEveryStringAsUtf8) {
  const std::string send =
      "send t=1 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n"
      ">>> 03 21 07\n    DSL_REQ: length 3, group 21, code 07\n";
  const std::string long_note(32768 * 2 + 1, 'a');
  std::string two_byte_note;
  for (int i = 0; i < 32768; ++i) two_byte_note += "\xc3\xa9";  // 65536 bytes of "é"
  const std::string trace =
      // Western Windows: the session, the error line and a note.
      "nfcinit-trace 1\nheader code-page 1252\nheader host C:\\caf\xe9\\host.exe\n"
      "error C:\\caf\xe9\\ANTINTERFACE.orig.dll is a 64-bit (x64) DLL\n" +
      send + "    caf\xe9 \x80 5\n" +
      // Japanese Windows: "テスト" in Shift JIS.
      "nfcinit-trace 1\nheader code-page 932\nheader host "
      "C:\\\x83\x65\x83\x58\x83\x67\\host.exe\n" +
      send +
      // No code page named: UTF-8 stays, other text is Windows-1252; a code
      // page that is none is said.
      "nfcinit-trace 1\nheader host C:\\na\xc3\xafve\\host.exe\nerror caf\xe9\n" + send + "    " +
      long_note + "\n    " + two_byte_note + "\n" + "nfcinit-trace 1\nheader code-page x\xe9\n" +
      send;
  const std::string path = Write_File("code-pages.trace", trace);
  const std::string capture_path = testing::TempDir() + "code-pages.pcapng";
  const Process_Result converted =
      Run_Nfcinit({"trace", "pcapng", path, capture_path}, nullptr, "");
  ASSERT_EQ(converted.exit_code, 0) << converted.err;
  const std::vector<Block> blocks = Blocks_Of(Read_File(capture_path));
  // Section; then an interface and a packet for each session.
  ASSERT_EQ(blocks.size(), 9U);
  for (const Block& block : blocks) {
    ASSERT_NE(block.type, 0U) << "a block that does not parse";
    for (const std::string& text : Strings_Of(block))
      EXPECT_TRUE(Is_Utf8(text)) << block.type << ": " << text.substr(0, 80);
  }
  const auto Description = [&blocks](std::size_t block) {
    const std::vector<std::string> strings = Strings_Of(blocks[block]);
    return strings.size() > 1 ? strings[1] : "";
  };
  const auto Ends_With = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(Ends_With(Description(1), ": code-page 1252, host C:\\caf\xc3\xa9\\host.exe"))
      << Description(1);
  EXPECT_EQ(Comments_Of(blocks[1].body, 8),
            std::vector<std::string>{
                "error C:\\caf\xc3\xa9\\ANTINTERFACE.orig.dll is a 64-bit (x64) DLL"});
  const std::size_t first_options = 20 + (28 + 3 + 3) / 4 * 4;
  EXPECT_EQ(Comments_Of(blocks[2].body, first_options),
            std::vector<std::string>{"caf\xc3\xa9 \xe2\x82\xac 5"});
  EXPECT_TRUE(Ends_With(Description(3),
                        ": code-page 932, host C:\\\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\\host.exe"))
      << Description(3);
  EXPECT_TRUE(Ends_With(Description(5), ": host C:\\na\xc3\xafve\\host.exe")) << Description(5);
  EXPECT_EQ(Comments_Of(blocks[5].body, 8), std::vector<std::string>{"error caf\xc3\xa9"});
  // The longest an option holds, and the most whole characters that fit.
  EXPECT_EQ(Comments_Of(blocks[6].body, first_options),
            (std::vector<std::string>{long_note.substr(0, 65535), two_byte_note.substr(0, 65534)}));
  EXPECT_EQ(Comments_Of(blocks[7].body, 8),
            std::vector<std::string>{"header code-page x\xc3\xa9 is not a code page; the text is "
                                     "read as UTF-8, or else as Windows-1252"});
}

// A trace of three sessions: one of the simulated module's, with a fault
// and its note (lines 1 to 6); one as the tracer writes it, with its date
// (from line 7: the send at line 9, the receive at 11, which answers it,
// and at 12 a send of 300 bytes, which shows its first 256); and one whose
// receive answers nothing sent in it (line 15).
TEST(TracePcapng, GivesEachRecordItsPacket) {
  const Process_Result traced = Run_Nfcinit({"--trace", "dsl"}, "send=short", "");
  ASSERT_EQ(traced.exit_code, 2) << traced.err;
  std::string start_bytes;
  std::string start_hex;
  for (int i = 0; i < 256; ++i) {
    start_bytes += static_cast<char>(i);
    start_hex += " " + std::string{"0123456789abcdef"[i >> 4], "0123456789abcdef"[i & 15]};
  }
  const std::string trace =
      traced.out +
      "nfcinit-trace 1\nheader date 2026-12-23T06:11:14Z\n"
      "send t=7 thread=36 handle=-1 length=3 wait=500 result=3 shown=frame\n"
      ">>> 03 21 09\n"
      "recv t=41 thread=36 handle=-1 maximum=255 wait=500 result=-1 shown=none\n"
      "send t=50 thread=36 handle=-1 length=300 wait=500 result=300 shown=start\n>>>" +
      start_hex +
      "\nnfcinit-trace 1\n"
      "recv t=0 thread=36 handle=-1 maximum=255 wait=500 result=-1 shown=none\n";
  const std::string path = Write_File("two-sessions.trace", trace);
  const std::string capture_path = testing::TempDir() + "two-sessions.pcapng";
  const Process_Result converted =
      Run_Nfcinit({"trace", "pcapng", path, capture_path}, nullptr, "");
  ASSERT_EQ(converted.exit_code, 0) << converted.err;
  EXPECT_EQ(converted.out + converted.err, "");
  const std::vector<Block> blocks = Blocks_Of(Read_File(capture_path));
  // Section, interface, the short send; interface, send, failed receive,
  // long send; interface, failed receive.
  const std::vector<std::uint32_t> types = {0x0A0D0D0A, 1, 6, 1, 6, 6, 6, 1, 6};
  ASSERT_EQ(blocks.size(), types.size());
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(blocks[i].type, types[i]) << i;
  EXPECT_EQ(Little_32(blocks[0].body, 0), 0x1A2B3C4Du);
  EXPECT_EQ(Little_32(blocks[1].body, 0) & 0xFFFF, 147u);  // LINKTYPE_USER0

  struct Expected_Packet {
    std::size_t block;
    std::uint32_t interface;
    std::uint64_t micros;
    std::uint32_t direction;  // 2 outbound (a send), 1 inbound
    std::string header;       // the record header's first 8 bytes, as hex
    std::string bytes;
    std::uint32_t original;  // the packet's original length
    std::vector<std::string> comments;
  };
  const std::uint64_t date = 1798006274ULL * 1000000;
  const std::vector<Expected_Packet> packets = {
      {2,
       0,
       0,
       2,
       "01 00 00 00 00 00 00 02",
       "\x03\x21\x07",
       28 + 3,
       {"Ant_Send took 2 of 3 bytes", "only 2 of 3 bytes taken (send=short, exchange 1)"}},
      {4, 1, date + 7, 2, "01 00 00 00 00 00 00 09", "\x03\x21\x09", 28 + 3, {}},
      // Byte 3: it answers WUP_REQ (80 | 09), the send before it.
      {5,
       1,
       date + 41,
       1,
       "01 01 05 89 00 00 00 0b",
       "",
       28,
       {"Ant_Recv failed (result -1): no reply"}},
      // The record header and all 300 bytes offered, of which 256 are captured.
      {6,
       1,
       date + 50,
       2,
       "01 00 01 00 00 00 00 0c",
       start_bytes,
       28 + 300,
       {"the first 256 of 300 bytes offered"}},
      {8, 2, 0, 1, "01 01 05 00 00 00 00 0f", "", 28, {"Ant_Recv failed (result -1): no reply"}},
  };
  for (const Expected_Packet& packet : packets) {
    const std::string& body = blocks[packet.block].body;
    const std::uint32_t captured = Little_32(body, 12);
    EXPECT_EQ(Little_32(body, 0), packet.interface) << packet.block;
    EXPECT_EQ((std::uint64_t{Little_32(body, 4)} << 32) + Little_32(body, 8), packet.micros)
        << packet.block;
    ASSERT_EQ(captured, 28 + packet.bytes.size()) << packet.block;
    EXPECT_EQ(Little_32(body, 16), packet.original) << packet.block;
    const std::string data = body.substr(20, captured);
    std::string header;
    for (std::size_t i = 0; i < 8; ++i)
      header += (i == 0 ? "" : " ") + std::string{"0123456789abcdef"[(data[i] >> 4) & 0xF],
                                                  "0123456789abcdef"[data[i] & 0xF]};
    EXPECT_EQ(header, packet.header) << packet.block;
    EXPECT_EQ(data.substr(28), packet.bytes) << packet.block;
    const std::size_t options = 20 + (captured + 3) / 4 * 4;
    EXPECT_EQ(Little_32(body, options), 0x00040002u) << packet.block;  // epb_flags, 4 bytes
    EXPECT_EQ(Little_32(body, options + 4), packet.direction) << packet.block;
    EXPECT_EQ(Comments_Of(body, options), packet.comments) << packet.block;
  }
  // The second session's send: thread 36, handle -1, length 3, wait 500, result 3.
  const std::string second = blocks[4].body.substr(20, 28);
  EXPECT_EQ(Big_32(second, 8), 36u);
  EXPECT_EQ(Big_32(second, 12), 0xFFFFFFFFu);
  EXPECT_EQ(Big_32(second, 16), 3u);
  EXPECT_EQ(Big_32(second, 20), 500u);
  EXPECT_EQ(Big_32(second, 24), 3u);
}

// The header's date, in every month, on leap days and past them, is the
// zero of the session's times: each packet is stamped with it plus t=.
// (The seconds from 1970 are the calendar's, worked out elsewhere.)
TEST(TracePcapng, StampsEachSessionFromItsDate) {
  struct Dated {
    const char* date;
    std::uint64_t seconds;
  };
  const Dated dates[] = {
      {"1970-01-01T00:00:00Z", 0},          {"2000-02-29T12:00:00Z", 951825600},
      {"2027-01-31T23:59:59Z", 1801439999}, {"2027-02-10T00:00:00Z", 1802217600},
      {"2027-03-01T00:00:00Z", 1803859200}, {"2027-04-30T06:30:00Z", 1809066600},
      {"2027-05-15T00:00:01Z", 1810339201}, {"2027-06-01T00:00:00Z", 1811808000},
      {"2027-07-04T12:00:00Z", 1814702400}, {"2027-08-31T23:00:00Z", 1819753200},
      {"2027-09-30T00:00:00Z", 1822262400}, {"2027-10-01T10:10:10Z", 1822385410},
      {"2027-11-11T11:11:11Z", 1825931471}, {"2027-12-31T23:59:59Z", 1830297599},
      {"2028-02-29T00:00:00Z", 1835395200}, {"2028-03-01T00:00:00Z", 1835481600},
      {"2100-03-01T00:00:00Z", 4107542400},
  };
  std::string trace;
  for (const Dated& dated : dates)
    trace += std::string("nfcinit-trace 1\nheader date ") + dated.date +
             "\nsend t=5 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 07\n";
  const std::string path = Write_File("dated.trace", trace);
  const std::string capture_path = testing::TempDir() + "dated.pcapng";
  const Process_Result converted =
      Run_Nfcinit({"trace", "pcapng", path, capture_path}, nullptr, "");
  ASSERT_EQ(converted.exit_code, 0) << converted.err;
  std::vector<std::uint64_t> stamps;
  for (const Block& block : Blocks_Of(Read_File(capture_path)))
    if (block.type == 6)
      stamps.push_back((std::uint64_t{Little_32(block.body, 4)} << 32) + Little_32(block.body, 8));
  ASSERT_EQ(stamps.size(), sizeof dates / sizeof dates[0]);
  for (std::size_t i = 0; i < stamps.size(); ++i)
    EXPECT_EQ(stamps[i], dates[i].seconds * 1000000 + 5) << dates[i].date;
}

// --- trace redact -----------------------------------------------------

// What the tracer adds: the machine's paths and the process id.
const char kTracerHeader[] =
    "header date 2026-12-23T06:11:14Z\n"
    "header pid 4242\n"
    "header host C:\\Users\\alice\\app\\host.exe\n"
    "header tracer 1.0.0\n"
    "header real C:\\Users\\alice\\app\\ANTINTERFACE.orig.dll\n";

std::string With_Tracer_Header(const std::string& trace) {
  const std::string version = "nfcinit-trace 1\n";
  return version + kTracerHeader + trace.substr(trace.find(version) + version.size());
}

// The identifier comes back in a frame the host sends and in its reply,
// and the host prints it; each place gets the placeholder, and nothing else
// changes.
TEST(TraceRedact, ReplacesTheIdentifierAndThePathsAndNothingElse) {
  const Process_Result traced =
      Run_Nfcinit({"--trace", "run", "-"}, nullptr,
                  "find-target 0 0 0 0 0 0 0 0\ntarget\ndep 0 0 0 a1 b2 c3 d4 ee\nrls 0 0\n");
  ASSERT_EQ(traced.exit_code, 0) << traced.err;
  // The paths come back outside the header too: in an error line, as the
  // tracer writes one, and in a comment.
  const std::string header_end = "ANTINTERFACE.orig.dll\n";
  std::string trace = With_Tracer_Header(traced.out);
  trace.insert(trace.find(header_end) + header_end.size(),
               "error C:\\Users\\alice\\app\\ANTINTERFACE.orig.dll is a 64-bit (x64) DLL; every "
               "transfer fails (-1)\n# traced from C:\\Users\\alice\\app\\host.exe\n");
  const std::string path = Write_File("to-redact.trace", trace);
  const std::string redacted_path = testing::TempDir() + "redacted.trace";
  const Process_Result redacted =
      Run_Nfcinit({"trace", "redact", path, redacted_path}, nullptr, "");
  EXPECT_EQ(redacted.exit_code, 0) << redacted.err;
  // Found and Target's replies, DEP_REQ's data both ways, and Target's
  // reply as the host printed it.
  EXPECT_EQ(redacted.out,
            "trace redact: replaced 1 identifier (5 places), 1 host path, 1 "
            "real-library path, 1 pid; nothing else changed\n");
  EXPECT_EQ(redacted.err, "");
  const std::string text = Read_File(redacted_path);
  std::string expected = Replaced(trace, "a1 b2 c3 d4", "00 00 00 01");
  expected = Replaced(expected, "header pid 4242", "header pid <pid 1>");
  expected = Replaced(expected, "C:\\Users\\alice\\app\\host.exe", "<host 1>");
  expected = Replaced(expected, "C:\\Users\\alice\\app\\ANTINTERFACE.orig.dll", "<real 1>");
  EXPECT_EQ(text, expected);
  for (const char* secret : {"a1 b2 c3 d4", "alice", "4242"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// Each length of identifier is numbered on its own: the 7-byte one that
// comes after the first 4-byte one is the first of its length, and the
// second 4-byte one the second of its.
TEST(TraceRedact, NumbersTheIdentifiersOfEachLengthOnTheirOwn) {
  const Process_Result traced =
      Run_Nfcinit({"--trace", "run", "-"}, "targets=a1b2c3d4,11223344556677,e1e2e3e4",
                  "find-target 0 0 0 0 0 0 0 0\nrls 0 0\nfind-target 1 0 0 0 0 0 0 0\nrls 0 0\n"
                  "find-target 2 0 0 0 0 0 0 0\ntarget\n");
  ASSERT_EQ(traced.exit_code, 0) << traced.err;
  const std::string trace = With_Tracer_Header(traced.out);
  const std::string path = Write_File("three-targets.trace", trace);
  const std::string redacted_path = testing::TempDir() + "three-targets-redacted.trace";
  const Process_Result redacted =
      Run_Nfcinit({"trace", "redact", path, redacted_path}, nullptr, "");
  EXPECT_EQ(redacted.exit_code, 0) << redacted.err;
  EXPECT_EQ(redacted.out.substr(0, redacted.out.find(" (")),
            "trace redact: replaced 3 identifiers");
  std::string expected = Replaced(trace, "a1 b2 c3 d4", "00 00 00 01");
  expected = Replaced(expected, "11 22 33 44 55 66 77", "00 00 00 00 00 00 01");
  expected = Replaced(expected, "e1 e2 e3 e4", "00 00 00 02");
  expected = Replaced(expected, "header pid 4242", "header pid <pid 1>");
  expected = Replaced(expected, "C:\\Users\\alice\\app\\host.exe", "<host 1>");
  expected = Replaced(expected, "C:\\Users\\alice\\app\\ANTINTERFACE.orig.dll", "<real 1>");
  EXPECT_EQ(Read_File(redacted_path), expected);
}

// Redacted, the session still replays both ways: the module answers from
// it, and its frames sent again to a module whose target has the
// placeholder's identifier get the very replies recorded.  Each line keeps
// its CR LF, as the tracer writes them.
TEST(TraceRedact, KeepsTheSessionReplayableBothWays) {
  const std::string recording = With_Tracer_Header(Read_File(NFCINIT_SESSION_TRACE));
  const std::string crlf = Replaced(recording, "\n", "\r\n");
  const std::string path = Write_File("session-crlf.trace", crlf);
  const std::string redacted_path = testing::TempDir() + "session-redacted.trace";
  const Process_Result redacted =
      Run_Nfcinit({"trace", "redact", path, redacted_path}, nullptr, "");
  ASSERT_EQ(redacted.exit_code, 0) << redacted.err;
  const std::string text = Read_File(redacted_path);
  EXPECT_EQ(Replaced(text, "\r\n", "\n").find("\n"), text.find("\r\n"));
  EXPECT_EQ(text.find("a1 b2 c3 d4"), std::string::npos);

  const Process_Result replayed = Run_Nfcinit({"session"}, ("replay=" + redacted_path).c_str(), "");
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
  EXPECT_EQ(replayed.out, Untraced(Read_File(NFCINIT_SESSION_TRACE)));
  EXPECT_EQ(replayed.err, "");
  const Process_Result again =
      Run_Nfcinit({"run", "--from-trace", redacted_path}, "targets=00000001", "");
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.err, "");
}

// Writing over the trace being read would lose it: refused, under another
// name for the same file too, and the trace is left whole.
TEST(TraceRedact, RefusesToWriteOverItsTrace) {
  const std::string trace = Read_File(NFCINIT_SESSION_TRACE);
  const std::string path = Write_File("in-place.trace", trace);
  const std::string folder = testing::TempDir();
  Process_Options in_folder;
  in_folder.working_folder = folder.c_str();
  for (const std::string& out : {path, std::string("in-place.trace")}) {
    const Process_Result result =
        Run_Nfcinit({"trace", "redact", path, out}, nullptr, "", in_folder);
    EXPECT_EQ(result.exit_code, 3) << out;
    EXPECT_NE(result.err.find("is the trace being read; give another file to write"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Read_File(path), trace) << out;
  }
}

// --- trace json, trace from-json ----------------------------------------

// Two sessions with every kind of line and record a reader takes: the
// tracer's header (its host path in a Windows code page, é as e9), an
// error, a short send and its note, a reply past the maximum and one an
// earlier writer cut to its result, a failed receive with notes, an empty
// frame, a long offer shown by its start, a reply decoded without the
// simulated module's meanings as the tracer decodes another module's; CR LF
// line ends, a host's own lines and a comment between the records.
std::string Rich_Trace() {
  std::string start = ">>>";
  for (int i = 0; i < 256; ++i) start += " 0a";
  return "nfcinit-trace 1\r\n"
         "header date 2026-12-23T06:11:14Z\r\n"
         "header host C:\\Users\\Jos\xe9\\host.exe\r\n"
         "header real \r\n"
         "error C:\\app\\ANTINTERFACE.orig.dll cannot be loaded\r\n"
         "send t=0 thread=36 handle=-1 length=3 wait=500 result=2 shown=frame\r\n"
         ">>> 03 21 07\r\n"
         "    DSL_REQ: length 3, group 21, code 07\r\n"
         "    only 2 of 3 bytes taken (send=short, exchange 1)\r\n"
         "DSL_REQ: failed transfer (-1)\r\n"
         "# between the records\r\n"
         "recv t=41 thread=36 handle=-1 maximum=2 wait=500 result=2 shown=maximum\r\n"
         "<<< 03 07\r\n"
         "recv t=60 thread=36 handle=0 maximum=255 wait=0 result=-1 shown=none\r\n"
         "    no reply within 0 ms\r\n"
         "    \"quoted\"\ttabbed\r\n"
         "send t=61 thread=36 handle=0 length=0 wait=500 result=-1 shown=frame\r\n"
         ">>>\r\n"
         "send t=62 thread=36 handle=0 length=300 wait=500 result=300 shown=start\r\n" +
         start +
         "\r\n"
         "recv t=63 thread=36 handle=0 maximum=255 wait=500 result=2 shown=result\r\n"
         "<<< 05 07\r\n"
         "nfcinit-trace 1\n"
         "send t=5 thread=4294967295 handle=2147483647 length=9 wait=-2147483648 result=9 "
         "shown=frame\n"
         ">>> 09 21 02 00 00 00 00 00 00\n"
         "recv t=999999999999999 thread=7 handle=0 maximum=255 wait=500 result=9 shown=length\n"
         "<<< 09 02 00 00 04 a1 b2 c3 d4\n"
         "    reply to Find_Target: length 9, status 00 (0)\n"
         "    data (6): 00 04 a1 b2 c3 d4\n";
}

// The lines of a file, without their ends.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(TraceJson, GivesEveryLineOfTheTraceAndReadsBackTheSame) {
  const std::string trace_path = Write_File("rich.trace", Rich_Trace());
  const std::string json_path = testing::TempDir() + "rich.jsonl";
  const Process_Result json = Run_Nfcinit({"trace", "json", trace_path, json_path}, nullptr, "");
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out + json.err, "");
  const std::vector<std::string> lines = Lines_Of(Read_File(json_path));
  ASSERT_EQ(lines.size(), 15u);
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {0, R"j({"format":"nfcinit trace json","version":1})j"},
      {1, R"j({"type":"session","session":1,"line":1})j"},
      {3,
       R"j({"type":"header","session":1,"line":3,"key":"host","value":"C:\\Users\\Jos\udce9\\host.exe"})j"},
      {4, R"j({"type":"header","session":1,"line":4,"key":"real","value":""})j"},
      {5,
       R"j({"type":"error","session":1,"line":5,"text":"C:\\app\\ANTINTERFACE.orig.dll cannot be loaded"})j"},
      {6,
       R"j({"type":"send","session":1,"line":6,"t":0,"thread":36,"handle":-1,"length":3,"wait":500,"result":2,"shown":"frame","bytes":"03 21 07","frame":{"decode":"command","frame":"03 21 07","fields":["DSL_REQ: length 3, group 21, code 07"]},"notes":["only 2 of 3 bytes taken (send=short, exchange 1)"]})j"},
      {7,
       R"j({"type":"recv","session":1,"line":12,"t":41,"thread":36,"handle":-1,"maximum":2,"wait":500,"result":2,"shown":"maximum","bytes":"03 07","frame":{"decode":"reply","frame":"03 07","fields":["reply to DSL_REQ: length 3, too short to carry a status","length byte says 3 but there are 2 bytes"]},"notes":[]})j"},
      {8,
       R"j({"type":"recv","session":1,"line":14,"t":60,"thread":36,"handle":0,"maximum":255,"wait":0,"result":-1,"shown":"none","bytes":null,"frame":null,"notes":["no reply within 0 ms","\"quoted\"\u0009tabbed"]})j"},
      {9,
       R"j({"type":"send","session":1,"line":17,"t":61,"thread":36,"handle":0,"length":0,"wait":500,"result":-1,"shown":"frame","bytes":"","frame":{"decode":"command","frame":"","fields":["empty frame"]},"notes":[]})j"},
      {13,
       R"j({"type":"send","session":2,"line":24,"t":5,"thread":4294967295,"handle":2147483647,"length":9,"wait":-2147483648,"result":9,"shown":"frame","bytes":"09 21 02 00 00 00 00 00 00","frame":{"decode":"command","frame":"09 21 02 00 00 00 00 00 00","fields":["Find_Target: length 9, group 21, code 02","p1 00, p2 absent, p3/p4 absent, p5 00, p6 0, p7 0, p8 0","no data"]},"notes":[]})j"},
      {14,
       R"j({"type":"recv","session":2,"line":26,"t":999999999999999,"thread":7,"handle":0,"maximum":255,"wait":500,"result":9,"shown":"length","bytes":"09 02 00 00 04 a1 b2 c3 d4","frame":{"decode":"reply","frame":"09 02 00 00 04 a1 b2 c3 d4","fields":["reply to Find_Target: length 9, status 00 (0)","data (6): 00 04 a1 b2 c3 d4"]},"notes":[]})j"},
  };
  for (const auto& [index, line] : expected) EXPECT_EQ(lines[index], line) << "line " << index + 1;

  // Back to a trace, which reads as the first did: the same JSON again.
  const std::string back_path = testing::TempDir() + "rich-back.trace";
  const Process_Result back =
      Run_Nfcinit({"trace", "from-json", json_path, back_path}, nullptr, "");
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(back.out + back.err, "");
  const std::string again_path = testing::TempDir() + "rich-again.jsonl";
  const Process_Result again = Run_Nfcinit({"trace", "json", back_path, again_path}, nullptr, "");
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Read_File(again_path), Read_File(json_path));
  // Each record at its line, its decoded fields made again with the
  // meanings its own gave, where the trace had room for them.
  const std::vector<std::string> back_lines = Lines_Of(Read_File(back_path));
  ASSERT_EQ(back_lines.size(), 29u);
  EXPECT_EQ(back_lines[2], "header host C:\\Users\\Jos\xe9\\host.exe");
  EXPECT_EQ(back_lines[9], "");
  EXPECT_EQ(back_lines[11],
            "recv t=41 thread=36 handle=-1 maximum=2 wait=500 result=2 shown=maximum");
  EXPECT_EQ(back_lines[28], "    data (6): 00 04 a1 b2 c3 d4");
}

// Whatever a JSON line says, the trace made of it is one a writer writes:
// each line that is not is refused, named, and nothing is left written.
TEST(TraceFromJson, RefusesWhatNoTraceHolds) {
  const std::string format = R"j({"format":"nfcinit trace json","version":1})j";
  const std::string session = R"j({"type":"session","session":1,"line":1})j";
  const std::string send =
      R"j({"type":"send","t":0,"thread":1,"handle":0,"length":3,"wait":500,"result":3,"shown":"frame","bytes":)j";
  struct Refusal {
    std::string json;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {"", "is empty"},
      {"[1,2]", "line 1: not the first line of trace json"},
      {R"j({"format":"nfcinit trace json","version":2})j",
       "line 1: version 2 of trace json; this nfcinit reads version 1"},
      {format + "\n" + session + "\n{\"type\":\"send\",", "line 3: not JSON: byte 16: "},
      {format + "\n" + session + "\n" + send + R"j("03 21 07","t":1})j",
       "line 3: not JSON: byte 115: \"t\" given twice"},
      {format + "\n" + R"j({"type":"note"})j", "line 2: \"type\" is \"note\"; a line is a session"},
      {format + "\n" + send + R"j("03 21 07"})j",
       "line 2: the trace it makes, line 1: a record before the first \"nfcinit-trace 1\" line"},
      {format + "\n" + session + "\n" + send + R"j("03 21"})j",
       "line 3: the trace it makes, line 3: 2 bytes where shown=frame means 3"},
      {format + "\n" + session + "\n" + send + R"j("0x03 21 07"})j",
       "line 3: \"bytes\" is not a string of spaced hex pairs"},
      {format + "\n" + session + "\n" + Replaced(send, "\"t\":0", "\"t\":-1") + R"j("03 21 07"})j",
       "line 3: \"t\" is not a whole number from 0 to 999999999999999"},
      {format + "\n" + session + "\n" + Replaced(send, "\"wait\":500", "\"wait\":5e2") +
           R"j("03 21 07"})j",
       "line 3: \"wait\" is not a whole number"},
      {format + "\n" + session + "\n" + send + R"j("03 21 07","notes":["a\nb"]})j",
       "line 3: \"notes\" holds a line end"},
      {format + "\n" + session + "\n" + R"j({"type":"header","key":"two words","value":""})j",
       "line 3: \"key\" is empty or holds a space"},
      {format + "\n" + session + "\n" + R"j({"type":"error","text":"\ud800"})j",
       "line 3: not JSON: byte 31: a lone surrogate"},
      {format, "holds no session"},
  };
  const std::string out_path = testing::TempDir() + "refused.trace";
  for (const Refusal& refusal : refusals) {
    (void)std::remove(out_path.c_str());
    const Process_Result result =
        Run_Nfcinit({"trace", "from-json", "-", out_path}, nullptr, refusal.json + "\n");
    EXPECT_EQ(result.exit_code, 3) << refusal.json;
    EXPECT_NE(result.err.find("nfcinit: trace from-json: standard input " + refusal.message),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Read_File(out_path), "") << refusal.json;
  }
}

}  // namespace
