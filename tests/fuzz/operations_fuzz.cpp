// Turns each input into a run of calls of all six operations, against an
// antenna whose every answer also comes from the input: send and receive
// results, replies of any length up to the maximum offered, and calls back
// into the library from inside a transfer.
//
// Aborts on the first broken promise (AddressSanitizer and UBSan watch the
// memory itself):
//   - every frame handed to Ant_Send has its length byte equal to the length
//     argument, the operation's own length, and at most 213 bytes, and every
//     byte of it equals an encoding of the call's arguments written here;
//   - Ant_Send and Ant_Recv get the caller's handle, 255 and 500;
//   - the reply's header is cleared before each receive;
//   - every result is -1 or 0..255, and -1 exactly when a transfer failed
//     or the reply carried no status;
//   - Target writes out only when it returns 0, and then exactly the
//     reply's length byte bytes of the reply area;
//   - no antenna call follows a refused argument or an overlapping call.
//
// Input layout, read front to back (0 past the end; make_seeds.py writes it):
//   call      op handle[4] byte-arguments [count] [null-flag] [data[count]]
//             (count: Find_Target and DEP_REQ; null-flag: they and Target)
//   Ant_Send  how [call] [result[4]]
//             how bit 7: make call (as above, no data) from inside first;
//             bits 0-2: 5 length-1, 6 length+1, 7 result[4], else length
//   Ant_Recv  how [call] n reply[n] [result[4]]
//             bits 0-1: 2 returns 0, 3 result[4], else n
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "antinterface.h"
#include "nfcinit.h"

namespace {

enum {
  kTxFrameMaximum = 213,
  kReplyMaximum = 255,
  kWait = 500,
  kMaxCallsPerInput = 64,
  kCanary = 0xC5,
};

enum Operation { kFindTarget, kDepReq, kRlsReq, kDslReq, kWupReq, kTarget, kOperations };

const char* const kNames[kOperations] = {"Find_Target", "DEP_REQ", "RLS_REQ",
                                         "DSL_REQ",     "WUP_REQ", "Target"};

struct Input {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t next = 0;

  bool Done() const { return next >= size; }
  uint8_t Byte() { return next < size ? bytes[next++] : 0; }
  int Int() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<int>(value);
  }
};

Input input;

// The top-level call in progress, as the antenna must see it.
struct Expected {
  Operation op = kDslReq;
  int handle = 0;
  unsigned int frame_length = 0;
};

// What the antenna saw and answered during the top-level call.
struct Seen {
  int sends = 0;
  int recvs = 0;
  bool send_accepted = false;
  int recv_result = 0;
  const unsigned char* frame = nullptr;
  unsigned char frame_copy[kTxFrameMaximum] = {};
  // The whole reply area as Ant_Recv left it, stale bytes included.
  unsigned char reply[kReplyMaximum] = {};
};

Expected expected;
Seen seen;
int inside_antenna;
// NFCINIT_FUZZ_TRACE=1 prints every call and transfer, for reading a crash
// input: nfcinit_fuzz crash-...
bool tracing;

void Trace_Bytes(const char* prefix, const unsigned char* bytes, unsigned int length) {
  if (!tracing) return;
  std::fprintf(stderr, "%s", prefix);
  for (unsigned int i = 0; i < length; ++i) std::fprintf(stderr, " %02x", bytes[i]);
  std::fprintf(stderr, "\n");
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "FAIL during %s (handle %d): %s\n", kNames[expected.op], expected.handle,
               what);
  if (seen.sends > 0) {
    std::fprintf(stderr, "  >>>");
    for (unsigned int i = 0; i < expected.frame_length && i < kTxFrameMaximum; ++i)
      std::fprintf(stderr, " %02x", seen.frame_copy[i]);
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

bool Refuses(Operation op, unsigned char count, const unsigned char* buffer) {
  switch (op) {
    case kFindTarget:
      return count > NFCINIT_FIND_TARGET_MAX_DATA || (count > 0 && buffer == nullptr);
    case kDepReq:
      return count > NFCINIT_DEP_MAX_DATA || (count > 0 && buffer == nullptr);
    case kTarget:
      return buffer == nullptr;
    default:
      return false;
  }
}

unsigned int Frame_Length(Operation op, unsigned char count) {
  switch (op) {
    case kFindTarget:
      return 9u + count;
    case kDepReq:
    case kRlsReq:
      return 5u + (op == kDepReq ? count : 0u);
    default:
      return 3u;
  }
}

// Arguments of one call, read from the input.  `buffer` is data or out.
struct Arguments {
  Operation op = kDslReq;
  int handle = 0;
  unsigned char bytes[9] = {};  // the one-byte arguments, in order; count last
  unsigned char count = 0;
  bool null_buffer = false;
};

Arguments Read_Arguments() {
  Arguments call;
  call.op = static_cast<Operation>(input.Byte() % kOperations);
  call.handle = input.Int();
  int byte_arguments = 0;
  switch (call.op) {
    case kFindTarget:
      byte_arguments = 8;
      break;
    case kDepReq:
      byte_arguments = 3;
      break;
    case kRlsReq:
      byte_arguments = 2;
      break;
    default:
      break;
  }
  for (int i = 0; i < byte_arguments; ++i) call.bytes[i] = input.Byte();
  if (call.op == kFindTarget || call.op == kDepReq) call.count = input.Byte();
  if (call.op == kFindTarget || call.op == kDepReq || call.op == kTarget)
    call.null_buffer = (input.Byte() & 1) != 0;
  return call;
}

int Invoke(const Arguments& call, unsigned char* buffer) {
  const unsigned char* b = call.bytes;
  switch (call.op) {
    case kFindTarget:
      return Find_Target(call.handle, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], call.count,
                         buffer);
    case kDepReq:
      return DEP_REQ(call.handle, b[0], b[1], b[2], call.count, buffer);
    case kRlsReq:
      return RLS_REQ(call.handle, b[0], b[1]);
    case kDslReq:
      return DSL_REQ(call.handle);
    case kWupReq:
      return WUP_REQ(call.handle);
    default:
      return Target(call.handle, buffer);
  }
}

// A second call made from inside a transfer: it must be refused at once,
// reach no antenna (the entry check below catches that) and touch neither
// its out buffer nor the frame in flight.
void Call_Back_In() {
  static unsigned char buffer[kReplyMaximum];
  std::memset(buffer, kCanary, sizeof buffer);
  const Arguments call = Read_Arguments();
  const int result = Invoke(call, call.null_buffer ? nullptr : buffer);
  if (tracing) std::fprintf(stderr, "  during the transfer: %s -> %d\n", kNames[call.op], result);
  Check(result == NFCINIT_FAILED, "a call made during a transfer was not refused");
  for (unsigned char byte : buffer) Check(byte == kCanary, "a refused Target wrote its out buffer");
  Check(std::memcmp(seen.frame, seen.frame_copy, expected.frame_length) == 0,
        "a call made during a transfer changed the frame in flight");
}

void Enter_Antenna(const char* which) {
  if (inside_antenna > 0) {
    std::fprintf(stderr, "%s re-entered by a call made during a transfer\n", which);
    Fail("an overlapping call reached the antenna");
  }
  ++inside_antenna;
}

}  // namespace

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  Enter_Antenna("Ant_Send");
  ++seen.sends;
  Check(seen.sends == 1, "more than one Ant_Send in one call");
  Check(handle == expected.handle, "Ant_Send got another handle");
  Check(wait == kWait, "Ant_Send's wait is not 500");
  Check(length <= kTxFrameMaximum, "a frame longer than 213 bytes");
  Check(buffer[0] == length, "the length byte differs from the length argument");
  Check(length == expected.frame_length, "the frame's length is not the operation's own");
  seen.frame = buffer;
  std::memcpy(seen.frame_copy, buffer, length);
  Trace_Bytes(">>>", buffer, length);

  const uint8_t how = input.Byte();
  if (how & 0x80) Call_Back_In();
  int result;
  switch (how & 7) {
    case 5:
      result = static_cast<int>(length) - 1;
      break;
    case 6:
      result = static_cast<int>(length) + 1;
      break;
    case 7:
      result = input.Int();
      break;
    default:
      result = static_cast<int>(length);
      break;
  }
  seen.send_accepted = result == static_cast<int>(length);
  --inside_antenna;
  return result;
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  Enter_Antenna("Ant_Recv");
  ++seen.recvs;
  Check(seen.recvs == 1, "more than one Ant_Recv in one call");
  Check(seen.send_accepted, "Ant_Recv after a send that was not accepted");
  Check(handle == expected.handle, "Ant_Recv got another handle");
  Check(wait == kWait, "Ant_Recv's wait is not 500");
  Check(maximum == kReplyMaximum, "Ant_Recv's maximum is not 255");
  Check(buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 0,
        "the reply header was not cleared before the receive");

  const uint8_t how = input.Byte();
  if (how & 0x80) Call_Back_In();
  // All 255 offered bytes must belong to the reply area: ASan checks this
  // read and the write below.
  std::memcpy(seen.reply, buffer, kReplyMaximum);
  const unsigned int written = input.Byte();
  for (unsigned int i = 0; i < written; ++i) buffer[i] = seen.reply[i] = input.Byte();
  Trace_Bytes("<<<", buffer, written);
  switch (how & 3) {
    case 2:
      seen.recv_result = 0;
      break;
    case 3:
      seen.recv_result = input.Int();
      break;
    default:
      seen.recv_result = static_cast<int>(written);
      break;
  }
  --inside_antenna;
  return seen.recv_result;
}

namespace {

// What the call must return, given what the antenna answered.
int Due_Result(bool refused) {
  if (refused) return NFCINIT_FAILED;
  if (!seen.send_accepted || seen.recv_result < 0) return NFCINIT_FAILED;
  if (seen.reply[0] < 3) return NFCINIT_FAILED;
  return seen.reply[2];
}

// The frame the call must send, encoded from its arguments here, apart
// from the library's own code: every byte, header and nibbles included.
unsigned int Encode_Frame(const Arguments& call, const unsigned char* data, unsigned char* frame) {
  const unsigned char* p = call.bytes;
  unsigned int n = 0;
  const auto put = [&](unsigned int byte) { frame[n++] = static_cast<unsigned char>(byte); };
  switch (call.op) {
    case kFindTarget:
      // p1..p8 are p[0]..p[7]: p2 and p3 say present (1) or absent (0) in
      // the high nibble, p2 and p4 give the low one.
      put(9u + call.count), put(0x21), put(0x02), put(p[0]);
      put(p[1] == 0 ? 0u : 16u + p[1] % 16u);
      put(p[2] == 0 ? 0u : 16u + p[3] % 16u);
      put(p[4]), put(p[6] % 16u * 16u + p[5] % 16u), put(p[7] % 16u);
      for (unsigned int i = 0; i < call.count; ++i) put(data[i]);
      break;
    case kDepReq:  // mode, p1, p2
      put(5u + call.count), put(0x21), put(p[0] == 0 ? 0x03 : 0x04), put(p[1]), put(p[2]);
      for (unsigned int i = 0; i < call.count; ++i) put(data[i]);
      break;
    case kRlsReq:
      put(5), put(0x21), put(0x08), put(p[0]), put(p[1]);
      break;
    case kDslReq:
      put(3), put(0x21), put(0x07);
      break;
    case kWupReq:
      put(3), put(0x21), put(0x09);
      break;
    default:
      put(3), put(0x20), put(0x00);
      break;
  }
  return n;
}

void Check_Frame(const Arguments& call, const unsigned char* data) {
  unsigned char due[9 + 255];  // room even for a frame the library should have refused
  const unsigned int length = Encode_Frame(call, data, due);
  Check(length == expected.frame_length, "the frame's length is not the operation's own");
  for (unsigned int i = 0; i < length; ++i) {
    if (seen.frame_copy[i] == due[i]) continue;
    std::fprintf(stderr, "frame byte %u is %02x, not %02x\n", i, seen.frame_copy[i], due[i]);
    Fail("a frame byte differs from the encoding of the call's arguments");
  }
}

void Run_Call() {
  const Arguments call = Read_Arguments();
  expected.op = call.op;
  expected.handle = call.handle;
  expected.frame_length = Frame_Length(call.op, call.count);
  seen = Seen();

  // Heap buffers of exactly the promised size, so ASan sees any byte past
  // them.  Target's out holds 255 bytes and starts as all canary.
  unsigned char* buffer = nullptr;
  if (!call.null_buffer) {
    if (call.op == kTarget) {
      buffer = new unsigned char[kReplyMaximum];
      std::memset(buffer, kCanary, kReplyMaximum);
    } else if (call.op == kFindTarget || call.op == kDepReq) {
      buffer = new unsigned char[call.count];
      for (unsigned int i = 0; i < call.count; ++i) buffer[i] = input.Byte();
    }
  }
  const bool refused = Refuses(call.op, call.count, buffer);

  const int result = Invoke(call, buffer);
  if (tracing)
    std::fprintf(stderr, "%s(handle %d%s) -> %d\n", kNames[call.op], call.handle,
                 call.null_buffer ? ", null" : "", result);

  Check(result >= -1 && result <= 255, "a result outside -1..255");
  if (refused)
    Check(seen.sends == 0 && seen.recvs == 0, "the antenna was called for a refused argument");
  else
    Check(seen.sends == 1, "no Ant_Send for an accepted call");
  Check(seen.recvs == (seen.send_accepted ? 1 : 0), "Ant_Recv called or skipped wrongly");
  Check(result == Due_Result(refused), "the result does not follow the antenna's answers");
  if (seen.sends > 0) Check_Frame(call, buffer);
  if (call.op == kTarget && buffer != nullptr) {
    const unsigned int copied = result == 0 ? seen.reply[0] : 0;
    for (unsigned int i = 0; i < copied; ++i)
      Check(buffer[i] == seen.reply[i], "out differs from the reply");
    for (unsigned int i = copied; i < kReplyMaximum; ++i)
      Check(buffer[i] == kCanary, "Target wrote out past the reply's length, or on failure");
  }
  delete[] buffer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tracing = std::getenv("NFCINIT_FUZZ_TRACE") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = Input();
  input.bytes = data;
  input.size = size;
  for (int calls = 0; calls < kMaxCallsPerInput && !input.Done(); ++calls) Run_Call();
  return 0;
}
