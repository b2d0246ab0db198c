// The frame decoder behind the trace and `nfcinit decode`.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frame_decoder.h"

namespace {

// EXPECT_EQ doesn't stop the test: a mistyped frame is reported with its text, and the caller goes
// on with whatever bytes came back.
Bytes From_Hex(const char* text) {
  Bytes bytes;
  EXPECT_EQ(Parse_Hex(text, &bytes), Hex_Error::kNone) << text;
  return bytes;
}

// Ends every line with a newline, the last one too, so each expected text in the table must end in
// \n, and a line split or merged by mistake shows up as a difference.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct Decoded {
  // Chooses the describing function and is also the answer expected from Looks_Like_Command, which
  // must hold for cut-off commands such as 03 21 as well.
  bool command;
  const char* frame;
  const char* fields;
};

// In the first frame 0b is the length, 11. Byte 4, 12, splits into presence nibble 1 and p2 = 2;
// byte 7, 5c, carries p7 = 5 in its high half and p6 = c in its low half. The last two bytes are
// data. The malformed rows still expect every field to be printed, with the complaint beside it.
const Decoded kDecoded[] = {
    {true, "0b 21 02 01 12 17 55 5c 06 aa bb",
     "Find_Target: length 11, group 21, code 02\n"
     "p1 01, p2 present, 2, p3/p4 present, 7, p5 55, p6 c, p7 5, p8 6\n"
     "data (2): aa bb\n"},
    {true, "09 21 02 00 30 05 00 00 46",
     "Find_Target: length 9, group 21, code 02\n"
     "p1 00, p2 30 (malformed: presence nibble 3), p3/p4 05 (malformed: presence nibble 0), "
     "p5 00, p6 0, p7 0, p8 6 (malformed: high nibble 4)\n"
     "no data\n"},
    {true, "06 21 04 11 22 aa",
     "DEP_REQ: length 6, group 21, code 04 (mode other than 0)\np1 11, p2 22\ndata (1): aa\n"},
    {true, "05 21 08 01 02", "RLS_REQ: length 5, group 21, code 08\np1 01, p2 02\n"},
    {true, "04 21 07 99",
     "DSL_REQ: length 4, group 21, code 07\n4 bytes; DSL_REQ takes exactly 3\nextra data (1): "
     "99\n"},
    {true, "09 21 02 00",
     "Find_Target: length 9, group 21, code 02\nlength byte says 9 but there are 4 bytes\n"
     "4 bytes; Find_Target takes 9 to 213\n"},
    {true, "03 21 0f", "unknown command: length 3, group 21, code 0f\n"},
    {true, "03 21",
     "too short for a command: length 3, group 21\n"
     "length byte says 3 but there are 2 bytes\n"},
    {false, "09 02 00 00 04 a1 b2 c3 d4",
     "reply to Find_Target: length 9, status 00 (0): success\n"
     "found target 0, identifier (4): a1 b2 c3 d4\n"},
    {false, "13 00 00 00 01 04 a1 b2 c3 d4 00 12 17 55 5c 06 02 aa bb",
     "reply to Target: length 19, status 00 (0): success\n"
     "target 0, active, identifier (4): a1 b2 c3 d4\n"
     "found with 00 12 17 55 5c 06, data (2): aa bb\n"},
    {false, "06 00 00 01 02 03",
     "reply to Target: length 6, status 00 (0): success\n"
     "data (3): 01 02 03 (not in the simulator's format)\n"},
    {false, "03 03 23",
     "reply to DEP_REQ: length 3, status 23 (35): target is deselected (WUP_REQ first)\n"},
    {false, "03 ff 12",
     "reply to a frame naming no command: length 3, status 12 (18): unknown command\n"},
    {false, "03 7e 80", "reply echoing 7e (no such command): length 3, status 80 (128)\n"},
    {false, "02 07", "reply to DSL_REQ: length 2, too short to carry a status\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Decoded.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Decoded& decoded, std::ostream* os) {
  *os << (decoded.command ? ">>> " : "<<< ") << decoded.frame;
}

class DecodedFrame : public testing::TestWithParam<Decoded> {};

TEST_P(DecodedFrame, NamesItsFields) {
  const Bytes frame = From_Hex(GetParam().frame);
  EXPECT_EQ(Joined(GetParam().command ? Describe_Command(frame) : Describe_Reply(frame)),
            GetParam().fields);
  EXPECT_EQ(Looks_Like_Command(frame), GetParam().command);
}

// Makes each row a test of its own, so one wrong row doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Frames, DecodedFrame, testing::ValuesIn(kDecoded));

// Every cut of every frame above, read either way, still decodes to
// something; under the sanitizers this also proves no read past the bytes.
TEST(Decoder, DecodesEveryCutOfEveryFrame) {
  for (const Decoded& decoded : kDecoded) {
    const Bytes frame = From_Hex(decoded.frame);
    // Starts at the empty frame and ends at the whole one: a 4-byte frame gives 5 cuts.
    for (std::size_t length = 0; length <= frame.size(); ++length) {
      // The cut gets a vector of its own, so that a read past it leaves the vector instead of
      // landing unnoticed on the rest of the frame.
      const Bytes cut(frame.begin(), frame.begin() + static_cast<long>(length));
      EXPECT_FALSE(Describe_Command(cut).empty());
      EXPECT_FALSE(Describe_Reply(cut).empty());
    }
  }
}

}  // namespace
