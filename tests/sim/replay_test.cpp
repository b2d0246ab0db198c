// replay=FILE: the simulated module answers from a recording, and every
// departure from it is one line.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "frame_script.h"
#include "simulator.h"

namespace {

// A recording of three transfers: a DSL_REQ whose reply says "no target",
// then a Find_Target whose receive failed (line numbers matter below).
const char kRecording[] = R"(nfcinit-trace 1
header host test
send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 07
    DSL_REQ: length 3, group 21, code 07
recv t=10 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 07 22
send t=20 thread=1 handle=0 length=9 wait=500 result=9 shown=frame
>>> 09 21 02 00 00 00 00 00 00
recv t=30 thread=1 handle=0 maximum=255 wait=500 result=-1 shown=none
)";

// Faults as a module on the desk may give them: a short send, a reply
// without a status, a reply longer than its length byte says.
const char kFaults[] = R"(nfcinit-trace 1
send t=0 thread=1 handle=0 length=3 wait=500 result=2 shown=frame
>>> 03 21 07
send t=5 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 09
recv t=6 thread=1 handle=0 maximum=255 wait=500 result=2 shown=length
<<< 02 09
send t=7 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 09
recv t=8 thread=1 handle=0 maximum=255 wait=500 result=5 shown=result
<<< 07 09 00 01 02
)";

// Six calls: missing the four between the first and the last names three
// of them and counts the rest.
const char kSixCalls[] = R"(nfcinit-trace 1
send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 07
recv t=1 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 07 00
send t=2 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 09
recv t=3 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 09 00
send t=4 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 20 00
recv t=5 thread=1 handle=0 maximum=255 wait=500 result=-1 shown=none
send t=6 thread=1 handle=0 length=5 wait=500 result=5 shown=frame
>>> 05 21 08 00 00
recv t=7 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 08 00
send t=8 thread=1 handle=0 length=6 wait=500 result=6 shown=frame
>>> 06 21 04 00 00 dd
recv t=9 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 04 00
send t=10 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 07
)";

// A module whose receive returns 0 for success: the reply is what the
// host reads, and 0 is what it gets.
const char kReturningZero[] = R"(nfcinit-trace 1
send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 07
recv t=1 thread=1 handle=0 maximum=255 wait=500 result=0 shown=length
<<< 05 07 00 aa bb
)";

std::string Written(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct Replay_Case {
  const char* name;
  const char* recording;
  const char* script;        // frame script (frame_script.h) run against it
  std::string failure_line;  // what standard error must say, after the path; "" for nothing
};

const Replay_Case kCases[] = {
    {"TheRecordingReplays", kRecording, R"(
      >>> 03 21 07
      <<< 03 07 22
      >>> 09 21 02 00 00 00 00 00 00
      <<< none
    )",
     ""},
    {"RecordedFaultsReplayAsTheyHappened", kFaults, R"(
      >>> 03 21 07 : sent 2
      >>> 03 21 09
      <<< 02 09
      >>> 03 21 09
      <<< 07 09 00 01 02
    )",
     ""},
    {"AReceiveThatReturnedZeroReplaysItsReply", kReturningZero, R"(
      >>> 03 21 07
      <<< 05 07 00 aa bb : returns 0
    )",
     ""},
    // A host that offers less room than the recording's receive had gets
    // no more than that: 3 of the 5 bytes, and the recorded result.
    {"ASmallerMaximumGetsNoMoreThanItOffers", kReturningZero, R"(
      >>> 03 21 07
      <<< 05 07 00 : max 3 : returns 0
    )",
     ""},
    {"AnEditedFrameFailsItsSend", kRecording, R"(
      >>> 03 21 07
      <<< 03 07 22
      >>> 09 21 02 01 00 00 00 00 00 : sent -1
      <<< none
      >>> 03 21 07 : sent -1
    )",
     " line 9: Find_Target p1: expected 00, got 01 (byte 3)"},
    {"ALongerFrameFailsItsSend", kRecording, R"(
      >>> 03 21 07 00 : sent -1
    )",
     " line 4: DSL_REQ extra data byte 0: expected nothing, got 00 (byte 3)"},
    {"AShorterFrameFailsItsSend", kRecording, R"(
      >>> 03 21 : sent -1
    )",
     " line 4: DSL_REQ code: expected 07, got nothing (byte 2)"},
    {"ATransferPastTheEndFails", kRecording, R"(
      >>> 03 21 07
      <<< 03 07 22
      >>> 09 21 02 00 00 00 00 00 00
      <<< none
      >>> 03 21 09 : sent -1
    )",
     " line 10: extra WUP_REQ after the end of the recording (4 transfers)"},
    {"AReceivePastTheEndFails", kRecording, R"(
      >>> 03 21 07
      <<< 03 07 22
      >>> 09 21 02 00 00 00 00 00 00
      <<< none
      <<< none
    )",
     " line 10: extra Ant_Recv after the end of the recording (4 transfers)"},
    // A frame recorded further on: the calls before it were missed.
    {"AMissedCallIsNamed", kRecording, R"(
      >>> 09 21 02 00 00 00 00 00 00 : sent -1
      <<< none
    )",
     ": missed DSL_REQ recorded at line 4"},
    {"AMissedReceiveIsNamed", kRecording, R"(
      >>> 03 21 07
      >>> 09 21 02 00 00 00 00 00 00 : sent -1
    )",
     ": missed Ant_Recv recorded at line 7"},
    {"AnExtraCallIsNamed", kRecording, R"(
      >>> 03 21 07
      <<< 03 07 22
      >>> 03 21 09 : sent -1
      <<< none
      >>> 09 21 02 00 00 00 00 00 00 : sent -1
    )",
     " line 9: extra WUP_REQ (the recording has Find_Target here)"},
    {"AnExtraCallWhereTheRecordingReceives", kRecording, R"(
      >>> 03 21 07
      >>> 03 20 00 : sent -1
    )",
     " line 7: extra Target (the recording has Ant_Recv here)"},
    {"SeveralMissedCallsAreCounted", kSixCalls, R"(
      >>> 03 21 07
      <<< 03 07 00
      >>> 03 21 07 : sent -1
    )",
     ": missed WUP_REQ recorded at line 7, Target recorded at line 11, RLS_REQ recorded at line "
     "14 and 1 more call"},
    {"AReceiveWhereTheRecordingSendsFails", kRecording, R"(
      >>> 03 21 07
      <<< 03 07 22
      <<< none
    )",
     " line 9: extra Ant_Recv (the recording has Find_Target here)"},
};

class ReplayCase : public testing::TestWithParam<Replay_Case> {};

TEST_P(ReplayCase, Runs) {
  const Replay_Case& test = GetParam();
  const std::string path = Written(std::string(test.name) + ".trace", test.recording);
  ASSERT_EQ(Sim_Configure("replay=" + path), "");
  testing::internal::CaptureStderr();
  const std::vector<std::string> mismatches = Run_Frame_Script(test.script);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(mismatches, std::vector<std::string>());
  const std::string expected =
      test.failure_line.empty() ? ""
                                : "nfcinit simulator: replay of " + path + test.failure_line + "\n";
  EXPECT_EQ(err, expected);
}

INSTANTIATE_TEST_SUITE_P(Sim, ReplayCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Replay_Case>& info) {
                           return std::string(info.param.name);
                         });

// A replay that cannot start says why, and every transfer fails.
struct Bad_Replay {
  const char* name;
  const char* settings_tail;  // after "replay=PATH"
  const char* recording;      // null: no file at PATH
  const char* named;          // what the message must say
};

const Bad_Replay kBadReplays[] = {
    {"missing", "", nullptr, "replay: cannot read"},
    {"malformed", "", "nfcinit-trace 1\nsend t=0 thread=1 handle=0 length=x\n",
     "line 2: length=x is not a number"},
    {"bytes-without-record", "", "nfcinit-trace 1\n>>> 03 21 07\n",
     "line 2: >>> line without its send line just before it"},
    {"wrong-count", "",
     "nfcinit-trace 1\nsend t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 "
     "21\n",
     "line 3: 2 bytes where shown=frame means 3"},
    {"failed-yet-shown", "",
     "nfcinit-trace 1\nsend t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 "
     "21 07\nrecv t=1 thread=1 handle=0 maximum=255 wait=500 result=-1 shown=length\n<<< 03 07 "
     "00\n",
     "line 5: shown=length where result=-1 means no reply came"},
    {"bytes-missing", "",
     "nfcinit-trace 1\nsend t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n",
     "line 2: the send record shows bytes, but no bytes line follows it"},
    {"no-version", "", "send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n",
     "line 1: a record before the first \"nfcinit-trace 1\" line"},
    {"other-version", "", "nfcinit-trace 2\n", "is not a version this reader knows"},
    {"two-sessions", "", "nfcinit-trace 1\n# one\nnfcinit-trace 1\n",
     "holds 2 recorded sessions, the second from line 3;"},
    {"with-targets", " targets=01", "nfcinit-trace 1\n", "targets cannot be combined with it"},
    {"with-a-fault", " reply=none", "nfcinit-trace 1\n", "reply cannot be combined with it"},
    {"with-a-receive-result", " recv-result=0", "nfcinit-trace 1\n",
     "recv-result cannot be combined with it"},
};

TEST(Replay, ARecordingThatCannotBeUsedIsNamed) {
  for (const Bad_Replay& bad : kBadReplays) {
    const std::string path = testing::TempDir() + "bad-" + bad.name + ".trace";
    std::remove(path.c_str());
    if (bad.recording != nullptr) Written(std::string("bad-") + bad.name + ".trace", bad.recording);
    const std::string error = Sim_Configure("replay=" + path + bad.settings_tail);
    EXPECT_NE(error.find(bad.named), std::string::npos) << bad.name << ": " << error;
    EXPECT_EQ(Run_Frame_Script(">>> 03 21 07 : sent -1\n<<< none"), std::vector<std::string>())
        << bad.name;
  }
}

// Delay still applies: a replay can be slowed down, or lose its replies.
TEST(Replay, TakesADelay) {
  const std::string path = Written("delayed.trace", kRecording);
  ASSERT_EQ(Sim_Configure("replay=" + path + " delay=600@1"), "");
  EXPECT_EQ(Run_Frame_Script(">>> 03 21 07\n<<< none"), std::vector<std::string>());
}

}  // namespace
