// The operations of nfcinit64.dll, with nfcinit.h's declarations (and so
// the names a 64-bit host links against, bridge/nfcinit64.def): each hands
// its arguments to the helper as they are, and nfcinit.dll there builds the
// frame, refuses what it refuses, and gives the result.
//
//   DEP_REQ(7, 0, 0x11, 0x22, 3, {aa bb cc})
//     request: operation 2, handle 7, arguments 00 11 22, count 3,
//              has_buffer 1, data aa bb cc
//     nfcinit.dll in the helper sends 08 21 03 11 22 aa bb cc
//     reply:   result 0
#include "bridge_call.h"
#include "nfcinit.h"

using namespace nfcinit_bridge;

// generated:begin bridge-forwards-cpp (from facts/operations.toml; docs/testing.md)
int NFCINIT_CALL Find_Target(int handle, unsigned char p1, unsigned char p2, unsigned char p3,
                             unsigned char p4, unsigned char p5, unsigned char p6, unsigned char p7,
                             unsigned char p8, unsigned char count, unsigned char* data) {
  Call call = Call_To(kFindTarget, handle);
  call.arguments[0] = p1;
  call.arguments[1] = p2;
  call.arguments[2] = p3;
  call.arguments[3] = p4;
  call.arguments[4] = p5;
  call.arguments[5] = p6;
  call.arguments[6] = p7;
  call.arguments[7] = p8;
  Take_Data(&call, count, data, NFCINIT_FIND_TARGET_MAX_DATA);
  return Run_Call(call);
}

int NFCINIT_CALL DEP_REQ(int handle, unsigned char mode, unsigned char p1, unsigned char p2,
                         unsigned char count, unsigned char* data) {
  Call call = Call_To(kDepReq, handle);
  call.arguments[0] = mode;
  call.arguments[1] = p1;
  call.arguments[2] = p2;
  Take_Data(&call, count, data, NFCINIT_DEP_MAX_DATA);
  return Run_Call(call);
}

int NFCINIT_CALL RLS_REQ(int handle, unsigned char p1, unsigned char p2) {
  Call call = Call_To(kRlsReq, handle);
  call.arguments[0] = p1;
  call.arguments[1] = p2;
  return Run_Call(call);
}

int NFCINIT_CALL DSL_REQ(int handle) {
  Call call = Call_To(kDslReq, handle);
  return Run_Call(call);
}

int NFCINIT_CALL WUP_REQ(int handle) {
  Call call = Call_To(kWupReq, handle);
  return Run_Call(call);
}

int NFCINIT_CALL Target(int handle, unsigned char* out) {
  Call call = Call_To(kTarget, handle);
  Take_Out(&call, out);
  return Run_Call(call);
}
// generated:end bridge-forwards-cpp
