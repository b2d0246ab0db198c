// replay-timing=recorded,xF: each receive gets its reply as long after its
// send as the recording shows, scaled, and a reply later than the host's
// wait fails as it would on the hardware.
//
// The delays are measured as a host measures them, from before its send to
// the return of its receive, and compared with the recording's as ratios.
// A sleep never ends early, so the least delay is the recorded one scaled
// (less a millisecond of clock), but a loaded machine (eight engineers
// build on this one) wakes a sleeper late: the most allowed is a quarter
// more, plus 25 ms, and each delay is the least of three rounds, since load
// only ever adds.  Those bounds still tell x0.5 from x1 from x2 apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "antenna.h"
#include "simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// A DSL_REQ whose reply was in the host's hands 40 ms after its send (the
// next call came then), and a WUP_REQ whose reply came 80 ms after its
// own; the last RLS_REQ's receive failed, with nothing after it.
const char kSlowReplies[] = R"(nfcinit-trace 1
send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 07
recv t=15 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 07 00
send t=40000 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 21 09
recv t=40020 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 09 00
send t=120000 thread=1 handle=0 length=5 wait=500 result=5 shown=frame
>>> 05 21 08 00 00
recv t=120030 thread=1 handle=0 maximum=255 wait=20 result=-1 shown=none
)";

const double kRecordedMs[] = {40, 80};
const unsigned char kFrames[][5] = {{3, 0x21, 0x07}, {3, 0x21, 0x09}, {5, 0x21, 0x08, 0, 0}};

// A file of each test's own: CTest runs them side by side.
std::string Recording() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  for (char& c : name)
    if (c == '/') c = '-';
  const std::string path = testing::TempDir() + name + ".trace";
  std::ofstream(path, std::ios::binary) << kSlowReplies;
  return path;
}

struct Exchange_Time {
  int result;
  double milliseconds;  // from before the send to the receive's return
};

Exchange_Time Exchange(int frame, int wait) {
  unsigned char reply[255] = {};
  const Clock::time_point start = Clock::now();
  const int sent = Simulated_Send(0, kFrames[frame][0], kFrames[frame], 500);
  const int result = Simulated_Recv(0, sizeof reply, reply, wait);
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_EQ(sent, kFrames[frame][0]) << "frame " << frame;
  return {result, elapsed};
}

void Expect_Within(double measured, double expected, const std::string& what) {
  EXPECT_GE(measured, expected - 1.0) << what;
  EXPECT_LE(measured, expected * 1.25 + 25.0) << what;
}

class ReplayTiming : public testing::TestWithParam<double> {};

TEST_P(ReplayTiming, EachReplyComesAsLongAfterItsSendAsRecordedTimesTheScale) {
  const double scale = GetParam();
  const std::string path = Recording();
  char setting[32];
  (void)std::snprintf(setting, sizeof setting, "x%g", scale);
  double least[2] = {1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Sim_Configure("replay=" + path + ";replay-timing=recorded," + setting), "");
    for (int frame = 0; frame < 2; ++frame) {
      const Exchange_Time time = Exchange(frame, 500);
      EXPECT_EQ(time.result, 3);
      least[frame] = std::min(least[frame], time.milliseconds);
    }
    // The failed receive with nothing after it waited out its 20 ms.
    const Exchange_Time last = Exchange(2, 500);
    EXPECT_EQ(last.result, -1);
    Expect_Within(last.milliseconds, 20 * scale, "the last receive");
  }
  for (int frame = 0; frame < 2; ++frame)
    Expect_Within(least[frame], kRecordedMs[frame] * scale,
                  "reply " + std::to_string(frame + 1) + ", " + setting + ": " +
                      std::to_string(least[frame] / kRecordedMs[frame]) + " of the recording");
}

INSTANTIATE_TEST_SUITE_P(Sim, ReplayTiming, testing::Values(0.5, 1.0, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                           return info.param == 0.5 ? std::string("HalfAsLong")
                                  : info.param == 1 ? std::string("AsRecorded")
                                                    : std::string("TwiceAsLong");
                         });

// A host whose wait is shorter than the recorded reply: its receive fails
// once the wait is over, and the recording goes on with the next call.
// Twice as fast, the same reply comes in time.
TEST(ReplayTiming, AReplyLaterThanTheWaitFailsTheReceive) {
  const std::string path = Recording();
  ASSERT_EQ(Sim_Configure("replay=" + path + ";replay-timing=recorded"), "");
  testing::internal::CaptureStderr();
  const Exchange_Time first = Exchange(0, 25);
  EXPECT_EQ(first.result, -1);
  Expect_Within(first.milliseconds, 25, "a wait of 25 ms for a reply recorded at 40 ms");
  EXPECT_EQ(Exchange(1, 500).result, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ASSERT_EQ(Sim_Configure("replay=" + path + ";replay-timing=recorded,x0.5"), "");
  EXPECT_EQ(Exchange(0, 25).result, 3);
}

}  // namespace
