// Eight threads call Ant_Send and Ant_Recv of the one simulated module at
// once, as a host may that calls the antenna interface itself.  The module
// takes them in turns: nothing breaks, every call is one whole record of
// its trace, and each receive gets the reply to the frame sent last before
// it, once.  Natively and under Wine (tests/sim is built by both trees).
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "antinterface.h"
#include "simulator.h"
#include "trace_format.h"

namespace {

constexpr int kThreads = 8;
constexpr int kExchangesPerThread = 300;

struct Collected_Trace {
  std::mutex lock;  // only the test's own: the module must keep records whole itself
  std::string text;
};

void Collect(const char* line, void* context) {
  auto* trace = static_cast<Collected_Trace*>(context);
  const std::lock_guard<std::mutex> hold(trace->lock);
  trace->text += line;
  trace->text += '\n';
}

// Thread t's exchange i, with the target active: DEP_REQ, whose data the
// target echoes, so that each reply names the frame it answers.
//   >>> 07 21 03 11 22 tt ii
//   <<< 05 03 00 tt ii
Bytes Frame(int thread, int exchange) {
  const auto byte = [](int value) { return static_cast<unsigned char>(value); };
  return {0x07, 0x21, 0x03, 0x11, 0x22, byte(thread), byte(exchange)};
}

Bytes Echo(const Bytes& frame) { return {0x05, 0x03, 0x00, frame[5], frame[6]}; }

struct Thread_Outcome {
  int sends_taken = 0;
  int replies = 0;
  int no_reply = 0;
  std::vector<std::string> wrong;
};

void Exchange_Many(int thread, Thread_Outcome* outcome) {
  for (int i = 0; i < kExchangesPerThread; ++i) {
    Bytes frame = Frame(thread, i);
    const int handle = thread + 1;
    if (Ant_Send(handle, static_cast<unsigned int>(frame.size()), frame.data(), 500) ==
        static_cast<int>(frame.size()))
      ++outcome->sends_taken;
    unsigned char reply[255] = {};
    const int received = Ant_Recv(handle, sizeof reply, reply, 500);
    if (received < 0) {
      ++outcome->no_reply;
      continue;
    }
    ++outcome->replies;
    // Another thread's send may come between: any whole echo will do here;
    // the trace below says which frame it must be.
    const Bytes got(reply, reply + received);
    if (received != 5 || got[0] != 0x05 || got[1] != 0x03 || got[2] != 0x00 || got[3] >= kThreads)
      outcome->wrong.push_back(Hex_Bytes(got));
  }
}

TEST(SimulatedModuleThreads, CallsTakeTurnsAndEveryRecordIsWholeAndCounted) {
  ASSERT_EQ(Sim_Configure(""), "");
  Collected_Trace trace;
  Sim_Set_Trace(&Collect, &trace);
  Bytes find = {0x09, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(Ant_Send(0, static_cast<unsigned int>(find.size()), find.data(), 500), 9);
  unsigned char found[255];
  ASSERT_EQ(Ant_Recv(0, sizeof found, found, 500), 9);

  std::vector<Thread_Outcome> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(&Exchange_Many, t, &outcomes[t]);
  for (std::thread& thread : threads) thread.join();
  Sim_Set_Trace(nullptr, nullptr);

  int replies = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(outcomes[t].sends_taken, kExchangesPerThread) << "thread " << t;
    EXPECT_EQ(outcomes[t].replies + outcomes[t].no_reply, kExchangesPerThread) << "thread " << t;
    for (const std::string& wrong : outcomes[t].wrong)
      ADD_FAILURE() << "thread " << t << " got " << wrong;
    replies += outcomes[t].replies;
  }

  std::istringstream text(trace.text);
  Parsed_Trace parsed;
  ASSERT_EQ(Parse_Trace(text, &parsed), "");
  EXPECT_EQ(parsed.sessions, 1);
  ASSERT_EQ(parsed.transfers.size(), 2u + 2u * kThreads * kExchangesPerThread);
  // In the order the module took them: a receive gets the reply to the
  // last frame sent, unless a receive before it took that reply already.
  Bytes pending;
  int traced_replies = 0;
  for (std::size_t i = 2; i < parsed.transfers.size(); ++i) {
    const Traced_Transfer& record = parsed.transfers[i];
    const Trace_Transfer& transfer = record.transfer;
    ASSERT_TRUE(transfer.handle >= 1 && transfer.handle <= kThreads) << "line " << record.line;
    if (transfer.call == Trace_Call::kSend) {
      ASSERT_EQ(transfer.result, 7) << "line " << record.line;
      ASSERT_EQ(transfer.bytes.size(), 7u) << "line " << record.line;
      ASSERT_EQ(transfer.bytes[5], transfer.handle - 1) << "line " << record.line;
      pending = Echo(transfer.bytes);
    } else if (pending.empty()) {
      ASSERT_EQ(transfer.result, -1) << "line " << record.line;
    } else {
      ASSERT_EQ(transfer.result, 5) << "line " << record.line;
      ASSERT_EQ(Hex_Bytes(transfer.bytes), Hex_Bytes(pending)) << "line " << record.line;
      pending.clear();
      ++traced_replies;
    }
  }
  EXPECT_EQ(traced_replies, replies);
}

}  // namespace
