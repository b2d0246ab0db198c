// The simulated module's state machine and faults: frames in, replies out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "frame_script.h"
#include "simulator.h"

namespace {

// Runs a table of scripted conversations with the simulated module. Each row pairs settings with a
// frame script; the parameterized test configures the module, plays the script and reports each
// mismatch as a failure of that row. The module keeps its state between calls, outside the test
// fixture, so Sim_Configure has to come first: it drops a found target and restarts the exchange
// count, which keeps rows independent of each other. Within a row the order of lines matters,
// since a target must be found before it can be deselected, woken or released. A separate test
// feeds the runner scripts that are wrong on purpose.
struct Module_Case {
  // Becomes the last part of the GoogleTest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Handed to Sim_Configure as it stands. A suffix such as @2 limits a fault to one exchange,
  // counted from 1 by the sends: with send=refuse@2 the Find_Target goes through, the first 03 21
  // 07 returns -1, and the same frame sent again is answered.
  const char* settings;
  // The first byte of a well-formed frame counts the whole frame, itself included, in hex, while
  // fill:N is decimal. Nine bytes plus fill:204 make 213, hence d5; one byte more, d6, is refused
  // with status 13. The longest description adds up the same way: 6 bytes, a 10-byte identifier, 6
  // more, the count cc and 204 bytes give 227, or e3.
  const char* script;
};

// The default field holds one target, a1 b2 c3 d4.
const Module_Case kCases[] = {
    // Finding targets
    {"FindTargetFindsTheDefaultTarget", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
    )"},
    {"FindTargetPicksATargetByPosition", "targets=0102,a1b2c3,ffeeddccbbaa99887766", R"(
      >>> 09 21 02 02 00 00 00 00 00
      <<< 0f 02 00 02 0a ff ee dd cc bb aa 99 88 77 66
      >>> 05 21 08 00 00
      <<< 03 08 00
      >>> 09 21 02 00 00 00 00 00 00
      <<< 07 02 00 00 02 01 02
    )"},
    {"FindTargetBeyondTheFieldFindsNothing", "targets=0102,a1b2c3", R"(
      >>> 09 21 02 02 00 00 00 00 00
      <<< 03 02 21
      >>> 03 20 00
      <<< 03 00 22
    )"},
    {"AnEmptyFieldHasNoTarget", "targets=none", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 03 02 21
    )"},
    {"FindTargetWhileATargetIsHeldIsRefused", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 09 21 02 00 00 00 00 00 00
      <<< 03 02 25
      >>> 03 21 07
      <<< 03 07 00
      >>> 09 21 02 00 00 00 00 00 00
      <<< 03 02 25
    )"},
    {"AReleasedTargetCanBeFoundAgain", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 05 21 08 01 02
      <<< 03 08 00
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
    )"},

    // The target query
    {"TargetDescribesTheTargetAndHowItWasFound", "", R"(
      >>> 0b 21 02 00 12 17 55 5c 06 aa bb
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 20 00
      <<< 13 00 00 00 01 04 a1 b2 c3 d4 00 12 17 55 5c 06 02 aa bb
    )"},
    {"TargetFollowsTheStateOfTheTarget", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 21 07
      <<< 03 07 00
      >>> 03 20 00
      <<< 11 00 00 00 02 04 a1 b2 c3 d4 00 00 00 00 00 00 00
      >>> 03 21 09
      <<< 03 09 00
      >>> 03 20 00
      <<< 11 00 00 00 03 04 a1 b2 c3 d4 00 00 00 00 00 00 00
      >>> 05 21 08 00 00
      <<< 03 08 00
      >>> 03 20 00
      <<< 03 00 22
    )"},
    {"TheLongestFindTargetStillFitsTheDescription", "targets=00112233445566778899", R"(
      >>> d5 21 02 00 00 00 00 00 00 fill:204
      <<< 0f 02 00 00 0a 00 11 22 33 44 55 66 77 88 99
      >>> 03 20 00
      <<< e3 00 00 00 01 0a 00 11 22 33 44 55 66 77 88 99 00 00 00 00 00 00 cc fill:204
    )"},

    // Data exchange: the target's application echoes, in both modes
    {"DepReqEchoesTheDataInBothModes", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 08 21 03 11 22 aa bb cc
      <<< 06 03 00 aa bb cc
      >>> 06 21 04 00 00 5a
      <<< 04 04 00 5a
      >>> 05 21 03 00 00
      <<< 03 03 00
      >>> d5 21 03 00 00 fill:208
      <<< d3 03 00 fill:208
    )"},
    {"DepReqAfterWakingEchoesAgain", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 21 07
      <<< 03 07 00
      >>> 06 21 03 00 00 01
      <<< 03 03 23
      >>> 03 21 09
      <<< 03 09 00
      >>> 06 21 04 00 00 01
      <<< 04 04 00 01
    )"},

    // Commands that make no sense in the module's state
    {"NothingButFindTargetWorksBeforeATargetIsFound", "", R"(
      >>> 06 21 03 00 00 01
      <<< 03 03 22
      >>> 03 21 07
      <<< 03 07 22
      >>> 03 21 09
      <<< 03 09 22
      >>> 05 21 08 00 00
      <<< 03 08 22
      >>> 03 20 00
      <<< 03 00 22
    )"},
    {"ADeselectedTargetOnlyWakesUp", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 21 07
      <<< 03 07 00
      >>> 03 21 07
      <<< 03 07 23
      >>> 05 21 08 00 00
      <<< 03 08 23
      >>> 03 21 09
      <<< 03 09 00
    )"},
    {"WakeUpNeedsADeselectedTarget", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 21 09
      <<< 03 09 24
      >>> 03 21 07
      <<< 03 07 00
      >>> 03 21 09
      <<< 03 09 00
      >>> 03 21 09
      <<< 03 09 24
    )"},
    {"AfterReleaseTheTargetIsGone", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 05 21 08 00 00
      <<< 03 08 00
      >>> 06 21 03 00 00 01
      <<< 03 03 22
      >>> 03 21 07
      <<< 03 07 22
      >>> 05 21 08 00 00
      <<< 03 08 22
    )"},

    // Malformed frames; none of them changes the state
    {"ALengthByteThatDoesNotMatchIsRefused", "", R"(
      >>> 05 21 07
      <<< 03 07 11
      >>> 02 21 07
      <<< 03 07 11
      >>> 0a 21 02 00 00 00 00 00 00
      <<< 03 02 11
      >>> 03 22
      <<< 03 ff 11
    )"},
    {"UnknownGroupsAndCodesAreRefused", "", R"(
      >>> 03 22 07
      <<< 03 ff 12
      >>> 03 21 05
      <<< 03 ff 12
      >>> 03 20 01
      <<< 03 ff 12
      >>> 03 21 00
      <<< 03 ff 12
    )"},
    {"FramesTooShortOrTooLongForTheirCommandAreRefused", "", R"(
      >>>
      <<< 03 ff 13
      >>> 01
      <<< 03 ff 13
      >>> 02 21
      <<< 03 ff 13
      >>> 08 21 02 00 00 00 00 00
      <<< 03 02 13
      >>> 04 21 03 00
      <<< 03 03 13
      >>> 04 21 07 00
      <<< 03 07 13
      >>> 06 21 08 00 00 00
      <<< 03 08 13
      >>> 04 20 00 00
      <<< 03 00 13
      >>> d6 21 03 00 00 fill:209
      <<< 03 03 13
      >>> d6 21 02 00 00 00 00 00 00 fill:205
      <<< 03 02 13
      >>> 03 20 00
      <<< 03 00 22
    )"},
    {"MalformedFindTargetFieldsAreRefused", "", R"(
      >>> 09 21 02 00 23 00 00 00 00
      <<< 03 02 14
      >>> 09 21 02 00 05 00 00 00 00
      <<< 03 02 14
      >>> 09 21 02 00 00 2f 00 00 00
      <<< 03 02 14
      >>> 09 21 02 00 00 00 00 00 16
      <<< 03 02 14
      >>> 09 21 02 00 1f 10 ff ff 0f
      <<< 09 02 00 00 04 a1 b2 c3 d4
    )"},

    // Transfers
    {"AReceiveWithoutAFrameGetsNoReply", "", R"(
      <<< none
      >>> 03 21 07
      <<< 03 07 22
      <<< none
    )"},
    {"ANewFrameDiscardsAnUnreadReply", "", R"(
      >>> 03 21 07
      >>> 03 21 09
      <<< 03 09 22
    )"},
    {"AShortReceiveAreaGetsTheReplysFirstBytes", "", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 : max 3
      <<< none
    )"},

    // Injected faults
    {"ARefusedSendTakesNothingAndGetsNoReply", "send=refuse", R"(
      >>> 09 21 02 00 00 00 00 00 00 : sent -1
      <<< none
      >>> 03 20 00 : sent -1
      <<< none
    )"},
    {"AShortSendHandsTheModuleAFrameOneByteShort", "send=short", R"(
      >>> 03 21 07 : sent 2
      <<< 03 ff 11
      >>> : sent -1
      <<< none
    )"},
    {"AFaultAtOneExchangeLeavesTheOthersAlone", "send=refuse@2", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 21 07 : sent -1
      <<< none
      >>> 03 21 07
      <<< 03 07 00
    )"},
    {"NoReplyComes", "reply=none", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< none
      >>> 03 20 00
      <<< none
    )"},
    {"TheModuleActsOnAFrameWhoseReplyIsLost", "reply=none@1", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< none
      >>> 03 20 00
      <<< 11 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 00
    )"},
    {"AShortReplyCarriesNoStatus", "reply=short@2", R"(
      >>> 09 21 02 00 00 00 00 00 00
      <<< 09 02 00 00 04 a1 b2 c3 d4
      >>> 03 20 00
      <<< 02 00
      >>> 03 21 07
      <<< 03 07 00
    )"},
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Module_Case. Without it a failing row would be shown as the raw bytes of its pointers.
void PrintTo(const Module_Case& test_case, std::ostream* os) { *os << test_case.name; }

// Holds no state; it only ties the row type to GetParam().
class ModuleCase : public testing::TestWithParam<Module_Case> {};

// Passes only if the settings are accepted and the runner returns an empty list.
TEST_P(ModuleCase, AnswersEachFrame) {
  const Module_Case& test_case = GetParam();
  // An empty string means the settings were accepted. Going on after an error would bury its
  // message under script mismatches, because bad settings make every transfer fail.
  ASSERT_EQ(Sim_Configure(test_case.settings), "");
  // ADD_FAILURE does not end the test, so one run shows all the mismatches of a row.
  for (const std::string& failure : Run_Frame_Script(test_case.script)) ADD_FAILURE() << failure;
}

// ValuesIn copies the rows, but their pointers lead to string literals, which outlive the tests.
INSTANTIATE_TEST_SUITE_P(Frames, ModuleCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Module_Case>& info) {
                           // Without this generator the tests would be numbered by position, and
                           // adding a row in the middle would rename those after it.
                           return std::string(info.param.name);
                         });

// The script runner must catch a wrong reply, a wrong send result and a
// reply where none was due, or every case above would pass vacuously.
TEST(FrameScript, ReportsEachKindOfMismatch) {
  // One configuration serves all four scripts. None of them finds a target, so 03 21 07 is
  // answered with 03 07 22 each time.
  ASSERT_EQ(Sim_Configure(""), "");
  // The script expects status 00 where 22 comes.
  EXPECT_EQ(Run_Frame_Script(">>> 03 21 07\n<<< 03 07 00\n").size(), 1u);
  // The reply is right here, so the one mismatch is the send result: 3 bytes are taken, not 2.
  EXPECT_EQ(Run_Frame_Script(">>> 03 21 07 : sent 2\n<<< 03 07 22\n").size(), 1u);
  // The receive is expected to fail but gets 03 07 22.
  EXPECT_EQ(Run_Frame_Script(">>> 03 21 07\n<<< none\n").size(), 1u);
  // No frame is waiting, as the scripts before this one have read their replies; a reply left
  // unread there would match this line and hide the mismatch.
  EXPECT_EQ(Run_Frame_Script("<<< 03 07 22\n").size(), 1u);
}

}  // namespace
