// No operation allocates heap memory: every path of every operation runs
// with the allocation counter on, and must leave it at 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "allocation_counter.h"
#include "antinterface.h"
#include "nfcinit.h"

namespace {

enum Operation { kFindTarget, kDepReq, kRlsReq, kDslReq, kWupReq, kTarget };

enum Answer {
  kStatusReply,       // whole send, a full 255-byte reply with status 0
  kShortReply,        // a two-byte reply: no status
  kSendFails,         // Ant_Send takes one byte less
  kRecvFails,         // Ant_Recv returns -1
  kCallBackIn,        // a second call is made from inside Ant_Send
  kAntennaAllocates,  // the antenna itself allocates (checks the counter)
};

// Set before each operation runs; both antenna functions below read it to choose their behaviour.
Answer answer;
int callback_result;

}  // namespace

// The library's sends land here. Exchange compares the result with the frame's length byte, so
// returning length means a whole send.
int NFCINIT_CALL Ant_Send(int, unsigned int length, unsigned char*, int) {
  // The outer operation still holds Library_Busy, so this DSL_REQ is refused in Enter_Library. It
  // never reaches Ant_Send, hence no recursion, and the outer frame stays untouched.
  if (answer == kCallBackIn) callback_result = DSL_REQ(1);
  if (answer == kAntennaAllocates) delete new int(0);
  // For a 3-byte frame the failing answer is 2, which Exchange turns into NFCINIT_FAILED without
  // calling Ant_Recv.
  return answer == kSendFails ? static_cast<int>(length) - 1 : static_cast<int>(length);
}

int NFCINIT_CALL Ant_Recv(int, unsigned int maximum, unsigned char* buffer, int) {
  if (answer == kRecvFails) return -1;
  // Exchange accepts this, as 2 is not negative; Request_Status then refuses it because the length
  // byte is below kReplyHeaderSize, 3.
  if (answer == kShortReply) {
    buffer[0] = 2;
    buffer[1] = 0;
    return 2;
  }
  for (unsigned int i = 0; i < maximum; ++i) buffer[i] = static_cast<unsigned char>(i);
  // Must follow the loop, which leaves 0 as the length and 2 as the status. A length of 255 makes
  // Target copy the longest reply there can be.
  buffer[0] = 255;
  buffer[2] = 0;
  return static_cast<int>(maximum);
}

namespace {

unsigned char data[255];
// Target copies as many bytes as the reply's length byte says, so 255 is enough for any reply.
unsigned char out[255];

// Runs one operation with fixed parameters. Only Find_Target and DEP_REQ use count; null_buffer
// also reaches Target, as its out.
int Call(Operation op, int count, bool null_buffer) {
  unsigned char* buffer = null_buffer ? nullptr : op == kTarget ? out : data;
  const auto n = static_cast<unsigned char>(count);
  switch (op) {
    case kFindTarget:
      return Find_Target(1, 1, 2, 3, 4, 5, 6, 7, 8, n, buffer);
    case kDepReq:
      return DEP_REQ(1, 0, 1, 2, n, buffer);
    case kRlsReq:
      return RLS_REQ(1, 1, 2);
    case kDslReq:
      return DSL_REQ(1);
    case kWupReq:
      return WUP_REQ(1);
    default:
      return Target(1, buffer);
  }
}

struct Case {
  const char* name;
  Operation op;
  int count;
  bool null_buffer;
  Answer answer;
  int result;  // shows the call took the path the case names
};

// Refused inputs stand beside accepted ones, such as 204 and 205 bytes for Find_Target, so both
// the early returns and the full exchanges are measured.
const Case kCases[] = {
    {"Find_Target, no data", kFindTarget, 0, false, kStatusReply, 0},
    {"Find_Target, 3 bytes", kFindTarget, 3, false, kStatusReply, 0},
    {"Find_Target, 64 bytes", kFindTarget, 64, false, kStatusReply, 0},
    {"Find_Target, 204 bytes", kFindTarget, 204, false, kStatusReply, 0},
    {"Find_Target, 205 bytes refused", kFindTarget, 205, false, kStatusReply, -1},
    {"Find_Target, null data refused", kFindTarget, 3, true, kStatusReply, -1},
    {"DEP_REQ, no data", kDepReq, 0, false, kStatusReply, 0},
    {"DEP_REQ, 3 bytes", kDepReq, 3, false, kStatusReply, 0},
    {"DEP_REQ, 64 bytes", kDepReq, 64, false, kStatusReply, 0},
    {"DEP_REQ, 208 bytes", kDepReq, 208, false, kStatusReply, 0},
    {"DEP_REQ, 255 bytes refused", kDepReq, 255, false, kStatusReply, -1},
    {"DEP_REQ, null data refused", kDepReq, 3, true, kStatusReply, -1},
    {"DEP_REQ, send fails", kDepReq, 3, false, kSendFails, -1},
    {"DEP_REQ, receive fails", kDepReq, 3, false, kRecvFails, -1},
    {"DEP_REQ, reply without status", kDepReq, 3, false, kShortReply, -1},
    {"DEP_REQ, overlapping call refused", kDepReq, 3, false, kCallBackIn, 0},
    {"RLS_REQ", kRlsReq, 0, false, kStatusReply, 0},
    {"DSL_REQ", kDslReq, 0, false, kStatusReply, 0},
    {"WUP_REQ", kWupReq, 0, false, kStatusReply, 0},
    {"Target, 255-byte reply copied", kTarget, 0, false, kStatusReply, 0},
    {"Target, null out refused", kTarget, 0, true, kStatusReply, -1},
    {"Target, receive fails", kTarget, 0, false, kRecvFails, -1},
};

TEST(NoAllocation, NoOperationAllocatesOnAnyPath) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    answer = c.answer;
    // Cleared for each case, so a -1 seen afterwards comes from this case's nested call.
    callback_result = 0;
    Start_Counting_Allocations();
    const int result = Call(c.op, c.count, c.null_buffer);
    // Counting ends before the expectations, and begins after SCOPED_TRACE, because the test
    // framework may allocate for itself.
    const long allocations = Stop_Counting_Allocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(result, c.result);
    if (c.answer == kCallBackIn) EXPECT_EQ(callback_result, -1);
  }
}

// Without these the test above could pass with a counter that sees nothing.
TEST(NoAllocation, CounterSeesEveryAllocator) {
  Start_Counting_Allocations();
  // The pointer is volatile so that the compiler has to store and reload it, and cannot drop the
  // unused allocation together with its free.
  void* volatile block = std::malloc(8);
  std::free(block);
  block = std::calloc(2, 8);
  std::free(block);
  int* volatile number = new int(1);
  delete number;
  int* volatile numbers = new int[4];
  delete[] numbers;
  // One each for malloc, calloc, new and new[]. Releases are not counted, and operator new goes
  // straight to __libc_malloc, so it is not counted twice.
  EXPECT_EQ(Stop_Counting_Allocations(), 4);
}

// Shows that the counter also sees memory taken by something the library calls: the one allocation
// is made in Ant_Send, and DSL_REQ still succeeds.
TEST(NoAllocation, CounterSeesAnAllocationInsideAnOperation) {
  answer = kAntennaAllocates;
  Start_Counting_Allocations();
  const int result = DSL_REQ(1);
  EXPECT_EQ(Stop_Counting_Allocations(), 1);
  EXPECT_EQ(result, 0);
}

}  // namespace
