// Many threads call all six operations at once against an antenna that
// blocks for a moment in each transfer.  Every call must either complete
// with its own exact frame and its own reply, or return -1 at once without
// reaching the antenna; no frame may change while it is in flight.  Built
// with -fsanitize=thread by the tsan preset, where any data race fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "antinterface.h"
#include "nfcinit.h"

namespace {

enum {
  kThreads = 8,
  kCallsPerThread = 500,
  kOutSize = 255,
  kCanary = 0xC5,
};
constexpr auto kTransferTime = std::chrono::microseconds(50);
constexpr auto kPause = std::chrono::microseconds(20);

enum Operation { kFindTarget, kDepReq, kRlsReq, kDslReq, kWupReq, kTarget, kOperations };

const char* const kNames[kOperations] = {"Find_Target", "DEP_REQ", "RLS_REQ",
                                         "DSL_REQ",     "WUP_REQ", "Target"};

// One call as its thread plans it: the frame it must send, the reply the
// antenna gives it, and what it saw.
struct Planned_Call {
  Operation op;
  int handle;
  unsigned char p[8];
  unsigned char count;
  unsigned char data[NFCINIT_DEP_MAX_DATA];
  unsigned char frame[213];
  unsigned int frame_length;
  unsigned char reply[kOutSize];
  unsigned int reply_length;
  int sends;
  int recvs;
  const char* failure;  // first thing the antenna found wrong
};

thread_local Planned_Call* current;

void Note_Failure(const char* what) {
  if (current->failure == nullptr) current->failure = what;
}

// Arguments and the frame they must give.  Values are chosen per thread
// and call, so that a frame or reply of another call is told apart.
void Plan(Planned_Call* call, int thread, int index) {
  *call = Planned_Call();
  call->op = static_cast<Operation>((thread + index) % kOperations);
  call->handle = thread << 16 | index;
  for (int i = 0; i < 8; ++i) call->p[i] = static_cast<unsigned char>(thread * 31 + index + i);
  const int maximum = call->op == kFindTarget ? NFCINIT_FIND_TARGET_MAX_DATA : NFCINIT_DEP_MAX_DATA;
  call->count = static_cast<unsigned char>((index * 37 + thread) % (maximum + 1));
  for (int i = 0; i < call->count; ++i)
    call->data[i] = static_cast<unsigned char>(thread * 17 + index * 5 + i);

  unsigned char* f = call->frame;
  const unsigned char* p = call->p;
  unsigned int header = 3;
  f[1] = 0x21;
  switch (call->op) {
    case kFindTarget:
      header = 9;
      f[2] = 0x02;
      f[3] = p[0];
      f[4] = p[1] != 0 ? static_cast<unsigned char>(0x10 | (p[1] & 0x0F)) : 0x00;
      f[5] = p[2] != 0 ? static_cast<unsigned char>(0x10 | (p[3] & 0x0F)) : 0x00;
      f[6] = p[4];
      f[7] = static_cast<unsigned char>((p[6] & 0x0F) << 4 | (p[5] & 0x0F));
      f[8] = p[7] & 0x0F;
      break;
    case kDepReq:
      header = 5;
      f[2] = p[0] == 0 ? 0x03 : 0x04;
      f[3] = p[1];
      f[4] = p[2];
      break;
    case kRlsReq:
      header = 5;
      f[2] = 0x08;
      f[3] = p[0];
      f[4] = p[1];
      break;
    case kDslReq:
      f[2] = 0x07;
      break;
    case kWupReq:
      f[2] = 0x09;
      break;
    default:
      f[1] = 0x20;
      f[2] = 0x00;
      break;
  }
  const bool carries_data = call->op == kFindTarget || call->op == kDepReq;
  if (carries_data) std::memcpy(f + header, call->data, call->count);
  call->frame_length = header + (carries_data ? call->count : 0);
  f[0] = static_cast<unsigned char>(call->frame_length);

  // A reply of its own; Target's carries status 0 and data to copy out.
  call->reply_length = 3 + static_cast<unsigned int>(index + thread) % 60;
  call->reply[0] = static_cast<unsigned char>(call->reply_length);
  call->reply[1] = static_cast<unsigned char>(thread);
  call->reply[2] = call->op == kTarget ? 0 : static_cast<unsigned char>(1 + (index + thread) % 255);
  for (unsigned int i = 3; i < call->reply_length; ++i)
    call->reply[i] = static_cast<unsigned char>(index ^ (thread << 4) ^ i);
}

int Invoke(Planned_Call* call, unsigned char* out) {
  const unsigned char* p = call->p;
  switch (call->op) {
    case kFindTarget:
      return Find_Target(call->handle, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], call->count,
                         call->data);
    case kDepReq:
      return DEP_REQ(call->handle, p[0], p[1], p[2], call->count, call->data);
    case kRlsReq:
      return RLS_REQ(call->handle, p[0], p[1]);
    case kDslReq:
      return DSL_REQ(call->handle);
    case kWupReq:
      return WUP_REQ(call->handle);
    default:
      return Target(call->handle, out);
  }
}

}  // namespace

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  Planned_Call* call = current;
  ++call->sends;
  if (handle != call->handle || wait != 500) Note_Failure("Ant_Send got another call's handle");
  if (length != call->frame_length || std::memcmp(buffer, call->frame, length) != 0)
    Note_Failure("Ant_Send got a frame that is not the call's own");
  std::this_thread::sleep_for(kTransferTime);
  if (std::memcmp(buffer, call->frame, call->frame_length) != 0)
    Note_Failure("the frame changed while Ant_Send held it");
  return static_cast<int>(length);
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  Planned_Call* call = current;
  ++call->recvs;
  if (handle != call->handle || wait != 500 || maximum != 255)
    Note_Failure("Ant_Recv got another call's arguments");
  std::memcpy(buffer, call->reply, call->reply_length);
  std::this_thread::sleep_for(kTransferTime);
  if (std::memcmp(buffer, call->reply, call->reply_length) != 0)
    Note_Failure("the reply changed while Ant_Recv held it");
  return static_cast<int>(call->reply_length);
}

namespace {

struct Thread_Report {
  int completed[kOperations] = {};
  int refused[kOperations] = {};
  char failure[200] = {};
};

void Fail(Thread_Report* report, const Planned_Call& call, int result, const char* what) {
  if (report->failure[0] != '\0') return;
  std::snprintf(report->failure, sizeof report->failure, "%s (handle 0x%x) returned %d: %s",
                kNames[call.op], static_cast<unsigned int>(call.handle), result, what);
}

void Run_Thread(int thread, std::atomic<int>* waiting, Thread_Report* report) {
  Planned_Call call;
  unsigned char out[kOutSize];
  waiting->fetch_sub(1);
  while (waiting->load() > 0) std::this_thread::yield();

  for (int index = 0; index < kCallsPerThread; ++index) {
    Plan(&call, thread, index);
    std::memset(out, kCanary, sizeof out);
    current = &call;
    const int result = Invoke(&call, out);
    current = nullptr;
    // A pause after every call keeps the threads meeting for the whole run,
    // not just until the refused ones have raced through their calls.
    std::this_thread::sleep_for(kPause);

    const bool reached_antenna = call.sends > 0;
    if (call.failure != nullptr) Fail(report, call, result, call.failure);
    if (!reached_antenna) {
      if (call.recvs != 0) Fail(report, call, result, "Ant_Recv without Ant_Send");
      if (result != -1) Fail(report, call, result, "a call that sent nothing did not return -1");
      for (unsigned char byte : out)
        if (byte != kCanary) Fail(report, call, result, "a refused Target wrote out");
      ++report->refused[call.op];
      continue;
    }
    if (call.sends != 1 || call.recvs != 1)
      Fail(report, call, result, "not exactly one send and one receive");
    if (result != call.reply[2]) Fail(report, call, result, "not the status of its own reply");
    if (call.op == kTarget) {
      if (std::memcmp(out, call.reply, call.reply_length) != 0)
        Fail(report, call, result, "out is not its own reply");
      for (unsigned int i = call.reply_length; i < kOutSize; ++i)
        if (out[i] != kCanary) Fail(report, call, result, "Target wrote out past the reply");
    }
    ++report->completed[call.op];
  }
}

TEST(OverlappingCalls, EachCompletesWithItsOwnFrameOrIsRefusedAtOnce) {
  std::atomic<int> waiting(kThreads);
  std::vector<Thread_Report> reports(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(Run_Thread, t, &waiting, &reports[t]);
  for (std::thread& thread : threads) thread.join();

  int completed[kOperations] = {}, refused[kOperations] = {};
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_STREQ(reports[t].failure, "") << "thread " << t;
    for (int op = 0; op < kOperations; ++op) {
      completed[op] += reports[t].completed[op];
      refused[op] += reports[t].refused[op];
    }
  }
  // Without both outcomes for every operation the run proved nothing about
  // overlapping calls.
  for (int op = 0; op < kOperations; ++op) {
    EXPECT_GT(completed[op], 0) << kNames[op];
    EXPECT_GT(refused[op], 0) << kNames[op];
    std::printf("%-12s completed %4d  refused %4d\n", kNames[op], completed[op], refused[op]);
  }
}

}  // namespace
