// Target: the one query that hands the module's reply to the caller.
#include "frames.h"
#include "nfcinit.h"

namespace nfcinit {

// Types stay out of the anonymous namespace: clang names it in the PDB by
// this file's full path (docs/building.md, "A reproducible release").
enum { kCodeTarget = 0x00 };

namespace {

static_assert(kRxFrameSize >= 255, "a reply's length byte never reaches past the reply area");

// >>> 03 20 00
// <<< 05 7e 00 aa bb     out = 05 7e 00 aa bb, result 0
int Query_Target(int handle, unsigned char* out) {
  Put_Header(3, kGroupQuery, kCodeTarget);
  const int status = Request_Status(handle);
  if (status != 0) return status;
  // The length byte is the first byte copied; it counts itself.
  Copy_Bytes(out, Rx_Frame, Rx_Frame[0]);
  return 0;
}

}  // namespace
}  // namespace nfcinit

using namespace nfcinit;

int NFCINIT_CALL Target(int handle, unsigned char* out) {
  if (out == nullptr) return NFCINIT_FAILED;
  if (!Enter_Library()) return NFCINIT_FAILED;
  return Leave_Library(Query_Target(handle, out));
}
