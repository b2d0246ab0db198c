// DSL_REQ, WUP_REQ and RLS_REQ: fixed frames without data.
#include "frames.h"
#include "nfcinit.h"

namespace nfcinit {

// Types stay out of the anonymous namespace: clang names it in the PDB by
// this file's full path (docs/building.md, "A reproducible release").
enum {
  kCodeDeselect = 0x07,
  kCodeRelease = 0x08,
  kCodeWakeUp = 0x09,
};

}  // namespace nfcinit

using namespace nfcinit;

// >>> 03 21 07
int NFCINIT_CALL DSL_REQ(int handle) {
  if (!Enter_Library()) return NFCINIT_FAILED;
  Put_Header(3, kGroupRequest, kCodeDeselect);
  // Leave_Library's argument is evaluated first, so the exchange is over and the status read
  // before the frame areas are released.
  return Leave_Library(Request_Status(handle));
}

// >>> 03 21 09
int NFCINIT_CALL WUP_REQ(int handle) {
  if (!Enter_Library()) return NFCINIT_FAILED;
  Put_Header(3, kGroupRequest, kCodeWakeUp);
  return Leave_Library(Request_Status(handle));
}

// RLS_REQ(h, 0x01, 0x02)
//   >>> 05 21 08 01 02
int NFCINIT_CALL RLS_REQ(int handle, unsigned char p1, unsigned char p2) {
  if (!Enter_Library()) return NFCINIT_FAILED;
  // The length counts itself, group, code and both parameters: 1 + 1 + 1 + 2 = 5. Exchange sends
  // just that many bytes, so 4 would drop p2.
  Put_Header(5, kGroupRequest, kCodeRelease);
  Tx_Frame[3] = p1;
  Tx_Frame[4] = p2;
  return Leave_Library(Request_Status(handle));
}
