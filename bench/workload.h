// The two sides of every comparison, for every benchmark of the library
// (natively and of nfcinit.dll under Wine).  An operation of the library,
// called against a no-op antenna; and a baseline that only copies the same
// bytes into a static area and makes the same two antenna calls through
// function pointers.  The baseline is the least any implementation of the
// operation could do, so the ratio between the two is the library's own
// cost.
#ifndef NFCINIT_BENCH_WORKLOAD_H
#define NFCINIT_BENCH_WORKLOAD_H

#include "nfcinit.h"

enum Operation { kFindTarget, kDepReq, kRlsReq, kDslReq, kWupReq, kTarget, kOperations };

extern const char* const kOperationNames[kOperations];

// Data bytes each operation is measured with: Find_Target and DEP_REQ
// carry them in the frame, Target gets them back in the reply (3 + n
// bytes copied out).  Find_Target holds at most 204, which makes a frame as
// long as DEP_REQ's with 208.  The other three have fixed frames and run
// at 0 only.
const int kDataSizes[] = {0, 3, 64, 208};
bool Has_Data(Operation op);
int Data_Bytes(Operation op, int size);

// The no-op antenna the workload runs against, as the benchmark reaches it:
// Ant_Send takes every frame, and Ant_Recv answers with a bare header of
// status 0 that states the length set last (the rest of the reply is what
// the area already holds).
using Antenna_Function = int(NFCINIT_CALL*)(int, unsigned int, unsigned char*, int);
struct Noop_Antenna {
  Antenna_Function send;
  Antenna_Function recv;
  void (*set_reply_length)(unsigned char length);
};
extern Noop_Antenna noop_antenna;  // set by the benchmark before Set_Up

// Prepares the antenna, the caller's data and the baseline's frame for
// `data_bytes` bytes of `op`.
void Set_Up(Operation op, int data_bytes);

// The caller's buffers: data for Find_Target and DEP_REQ, out for Target.
extern unsigned char caller_data[255];
extern unsigned char caller_out[255];

// The six operations as the benchmark reaches them.  Linked_Operations
// calls the linked library directly; a benchmark of the DLL gives a type
// whose members hold what the export table gave.
struct Linked_Operations {
  static constexpr auto Find_Target = &::Find_Target;
  static constexpr auto DEP_REQ = &::DEP_REQ;
  static constexpr auto RLS_REQ = &::RLS_REQ;
  static constexpr auto DSL_REQ = &::DSL_REQ;
  static constexpr auto WUP_REQ = &::WUP_REQ;
  static constexpr auto Target = &::Target;
};

template <Operation op, typename Operations = Linked_Operations>
inline int Call_Operation(int data_bytes) {
  const auto count = static_cast<unsigned char>(data_bytes);
  if constexpr (op == kFindTarget)
    return Operations::Find_Target(1, 0x01, 0x12, 0x80, 0xA7, 0x55, 0x3C, 0x25, 0xF6, count,
                                   caller_data);
  if constexpr (op == kDepReq) return Operations::DEP_REQ(1, 0, 0x11, 0x22, count, caller_data);
  if constexpr (op == kRlsReq) return Operations::RLS_REQ(1, 0x01, 0x02);
  if constexpr (op == kDslReq) return Operations::DSL_REQ(1);
  if constexpr (op == kWupReq) return Operations::WUP_REQ(1);
  if constexpr (op == kTarget) return Operations::Target(1, caller_out);
}

// Copies the frame Set_Up prepared into a static area, sends it and
// receives into another through the antenna's function pointers, and for
// Target copies the reply out.  Returns the reply's status.
int Baseline();

#endif
