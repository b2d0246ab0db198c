// Where two frames first differ, named by field as nfcinit decode names
// it: the words of both replays' difference lines.
#include <gtest/gtest.h>

#include <string>

#include "frame_fields.h"

namespace {

// A bad digit in the table is reported with its text but doesn't end the test, so a comparison
// failure that follows may only be a result of it.
Bytes From_Hex(const char* text) {
  Bytes bytes;
  EXPECT_EQ(Parse_Hex(text, &bytes), Hex_Error::kNone) << text;
  return bytes;
}

struct Difference_Case {
  Frame_Kind kind;
  // This side gives the frame its name: 03 07 00 against 03 09 00 is reported as a reply to
  // DSL_REQ, although the other frame echoes 09.
  const char* expected;
  const char* actual;
  // Empty when the frames are equal, otherwise the whole line, compared exactly.
  const char* named;
};

const Difference_Case kDifferences[] = {
    {Frame_Kind::kCommand, "08 21 03 11 22 aa bb cc", "08 21 03 11 22 aa bb cc", ""},
    {Frame_Kind::kCommand, "05 21 03 11 22", "05 21 03 12 22",
     "DEP_REQ p1: expected 11, got 12 (byte 3)"},
    {Frame_Kind::kCommand, "05 21 04 11 22", "05 21 04 11 23",
     "DEP_REQ p2: expected 22, got 23 (byte 4)"},
    {Frame_Kind::kCommand, "05 21 03 11 22", "05 21 04 11 22",
     "DEP_REQ code: expected 03, got 04 (byte 2)"},
    // The first byte past a command's fixed fields is its data's byte 0.
    {Frame_Kind::kCommand, "08 21 03 11 22 aa bb cc", "08 21 03 11 22 ab bb cc",
     "DEP_REQ data byte 0: expected aa, got ab (byte 5)"},
    {Frame_Kind::kCommand, "08 21 03 11 22 aa bb cc", "08 21 03 11 22 aa bb cd",
     "DEP_REQ data byte 2: expected cc, got cd (byte 7)"},
    {Frame_Kind::kCommand, "08 21 03 11 22 aa bb cc", "09 21 03 11 22 aa bb cc dd",
     "DEP_REQ length: expected 8, got 9 (byte 0)"},
    {Frame_Kind::kCommand, "08 21 03 11 22 aa bb cc", "08 21 03 11 22 aa bb cc dd",
     "DEP_REQ data byte 3: expected nothing, got dd (byte 8)"},
    {Frame_Kind::kCommand, "09 21 02 00 00 00 00 00 00", "09 20 02 00 00 00 00 00 00",
     "Find_Target group: expected 21, got 20 (byte 1)"},
    {Frame_Kind::kCommand, "09 21 02 00 00 00 00 00 00", "09 21 02 00 15 00 00 00 00",
     "Find_Target p2: expected 00, got 15 (byte 4)"},
    {Frame_Kind::kCommand, "09 21 02 00 00 00 00 00 00", "09 21 02 00 00 17 00 00 00",
     "Find_Target p3/p4: expected 00, got 17 (byte 5)"},
    {Frame_Kind::kCommand, "09 21 02 00 00 00 07 00 00", "09 21 02 00 00 00 08 00 00",
     "Find_Target p5: expected 07, got 08 (byte 6)"},
    // p6 and p7 share byte 7 (p7 in the high half): the half that differs is named.
    {Frame_Kind::kCommand, "09 21 02 00 00 00 00 35 00", "09 21 02 00 00 00 00 36 00",
     "Find_Target p6: expected 5, got 6 (byte 7)"},
    {Frame_Kind::kCommand, "09 21 02 00 00 00 00 35 00", "09 21 02 00 00 00 00 25 00",
     "Find_Target p7: expected 3, got 2 (byte 7)"},
    {Frame_Kind::kCommand, "09 21 02 00 00 00 00 00 04", "09 21 02 00 00 00 00 00 05",
     "Find_Target p8: expected 4, got 5 (byte 8)"},
    {Frame_Kind::kCommand, "0b 21 02 00 00 00 00 00 00 01 02", "0b 21 02 00 00 00 00 00 00 00 02",
     "Find_Target data byte 0: expected 01, got 00 (byte 9)"},
    {Frame_Kind::kCommand, "0b 21 02 00 00 00 00 00 00 01 02", "0b 21 02 00 00 00 00 00 00 01 03",
     "Find_Target data byte 1: expected 02, got 03 (byte 10)"},
    {Frame_Kind::kCommand, "05 21 08 01 02", "05 21 08 01 03",
     "RLS_REQ p2: expected 02, got 03 (byte 4)"},
    {Frame_Kind::kCommand, "03 21 07", "03 21 07 00",
     "DSL_REQ extra data byte 0: expected nothing, got 00 (byte 3)"},
    {Frame_Kind::kCommand, "03 21 07", "03 21", "DSL_REQ code: expected 07, got nothing (byte 2)"},
    {Frame_Kind::kCommand, "04 21 0f 01", "04 21 0f 02",
     "frame 04 21 0f ... data byte 0: expected 01, got 02 (byte 3)"},

    {Frame_Kind::kReply, "03 07 00", "03 07 22",
     "reply to DSL_REQ status: expected 00, got 22 (byte 2)"},
    {Frame_Kind::kReply, "03 07 00", "02 07",
     "reply to DSL_REQ length: expected 3, got 2 (byte 0)"},
    {Frame_Kind::kReply, "03 07 00", "03 09 00",
     "reply to DSL_REQ echo: expected 07, got 09 (byte 1)"},
    {Frame_Kind::kReply, "08 03 00 68 65 6c 6c 70", "08 03 00 68 65 6c 6c 6f",
     "reply to DEP_REQ data byte 4: expected 70, got 6f (byte 7)"},
    {Frame_Kind::kReply, "09 02 00 00 04 a1 b2 c3 d4", "09 02 00 01 04 a1 b2 c3 d4",
     "reply to Find_Target target: expected 00, got 01 (byte 3)"},
    {Frame_Kind::kReply, "09 02 00 00 04 a1 b2 c3 d4", "09 02 00 00 04 a1 b2 c3 d5",
     "reply to Find_Target identifier byte 3: expected d4, got d5 (byte 8)"},
    {Frame_Kind::kReply, "13 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 02 01 02",
     "13 00 00 00 02 04 a1 b2 c3 d4 00 00 00 00 00 00 02 01 02",
     "reply to Target state: expected 01, got 02 (byte 4)"},
    {Frame_Kind::kReply, "13 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 02 01 02",
     "13 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 07 02 01 02",
     "reply to Target found with byte 5: expected 00, got 07 (byte 15)"},
    {Frame_Kind::kReply, "13 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 02 01 02",
     "13 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 02 01 03",
     "reply to Target data byte 1: expected 02, got 03 (byte 18)"},
    // A reply with a status other than success carries no fields of its own.
    {Frame_Kind::kReply, "05 02 21 00 04", "05 02 21 00 05",
     "reply to Find_Target data byte 1: expected 04, got 05 (byte 4)"},
    {Frame_Kind::kReply, "04 ff 12 01", "04 ff 12 02",
     "reply data byte 0: expected 01, got 02 (byte 3)"},
};

// The reply rows depend on counts inside the frame. In the 19-byte reply to Target, byte 5 says
// the identifier has 4 bytes, so it fills bytes 6 to 9. The six found-with bytes follow at 10 to
// 15, the data count is at 16 and the data starts at 17, which makes byte 18 data byte 1. Changing
// the identifier's length in a row therefore moves every later field, and the expected text with
// it.
TEST(FrameFields, NameTheFieldThatDiffers) {
  // All rows run in one test, and a mismatch doesn't stop the loop. The two frames are added to
  // the message because the test's name doesn't tell which row failed.
  for (const Difference_Case& test : kDifferences)
    EXPECT_EQ(Describe_Frame_Difference(test.kind, From_Hex(test.expected), From_Hex(test.actual)),
              test.named)
        << test.expected << " / " << test.actual;
}

}  // namespace
