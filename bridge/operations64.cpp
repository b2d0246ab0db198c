// The six operations of nfcinit64.dll, with nfcinit.h's declarations (and
// so the names a 64-bit host links against, bridge/nfcinit64.def): each
// hands its arguments to the helper as they are, and nfcinit.dll there
// builds the frame, refuses what it refuses, and gives the result.
//
//   DEP_REQ(7, 0, 0x11, 0x22, 3, {aa bb cc})
//     request: operation 2, handle 7, arguments 00 11 22, count 3,
//              has_buffer 1, data aa bb cc
//     nfcinit.dll in the helper sends 08 21 03 11 22 aa bb cc
//     reply:   result 0
#include "bridge_call.h"
#include "nfcinit.h"

using nfcinit_bridge::Run_Call;

namespace {

// Bytes of data the library reads for count: all of them, unless it
// refuses the count (or a null data) without reading any.
unsigned Data_Read(const unsigned char* data, unsigned char count, unsigned most) {
  return data != nullptr && count <= most ? count : 0;
}

}  // namespace

int NFCINIT_CALL Find_Target(int handle, unsigned char p1, unsigned char p2, unsigned char p3,
                             unsigned char p4, unsigned char p5, unsigned char p6, unsigned char p7,
                             unsigned char p8, unsigned char count, unsigned char* data) {
  return Run_Call({nfcinit_bridge::kFindTarget,
                   handle,
                   {p1, p2, p3, p4, p5, p6, p7, p8},
                   count,
                   data != nullptr,
                   data,
                   Data_Read(data, count, NFCINIT_FIND_TARGET_MAX_DATA),
                   nullptr});
}

int NFCINIT_CALL DEP_REQ(int handle, unsigned char mode, unsigned char p1, unsigned char p2,
                         unsigned char count, unsigned char* data) {
  return Run_Call({nfcinit_bridge::kDepReq,
                   handle,
                   {mode, p1, p2},
                   count,
                   data != nullptr,
                   data,
                   Data_Read(data, count, NFCINIT_DEP_MAX_DATA),
                   nullptr});
}

int NFCINIT_CALL RLS_REQ(int handle, unsigned char p1, unsigned char p2) {
  return Run_Call({nfcinit_bridge::kRlsReq, handle, {p1, p2}, 0, false, nullptr, 0, nullptr});
}

int NFCINIT_CALL DSL_REQ(int handle) {
  return Run_Call({nfcinit_bridge::kDslReq, handle, {}, 0, false, nullptr, 0, nullptr});
}

int NFCINIT_CALL WUP_REQ(int handle) {
  return Run_Call({nfcinit_bridge::kWupReq, handle, {}, 0, false, nullptr, 0, nullptr});
}

int NFCINIT_CALL Target(int handle, unsigned char* out) {
  return Run_Call({nfcinit_bridge::kTarget, handle, {}, 0, out != nullptr, nullptr, 0, out});
}
