// A small host: find a target, exchange three bytes with it, release it.
// Exits with 0 when every step succeeds; otherwise with the failing step's
// result: the module's status (1 to 255), or 255 for NFCINIT_FAILED.
#include "nfcinit.h"

namespace {

int Exit_Code(int result) { return result == NFCINIT_FAILED ? 255 : result; }

int Session() {
  const int handle = 0;  // passed to ANTINTERFACE.DLL as it is
  int result = Find_Target(handle, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (result != 0) return Exit_Code(result);
  unsigned char data[] = {0xaa, 0xbb, 0xcc};
  result = DEP_REQ(handle, 0, 0x11, 0x22, sizeof data, data);
  if (result != 0) return Exit_Code(result);
  return Exit_Code(RLS_REQ(handle, 0, 0));
}

}  // namespace

#ifdef HOST_WITHOUT_CRT
// No C runtime to call main: the process starts here, and what this returns
// is the exit code.
extern "C" int __stdcall host_entry(void) { return Session(); }
#else
int main() { return Session(); }
#endif
