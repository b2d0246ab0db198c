// A small host: the session of `nfcinit session` (cli/session.cpp): find a
// target, query it, exchange data, deselect, wake, exchange again, release.
// Exits with 0 when every step succeeds; otherwise with the failing step's
// result: the module's status (1 to 255), or 255 for NFCINIT_FAILED.  The
// same source builds for 32-bit hosts (nfcinit.dll) and 64-bit ones
// (nfcinit64.dll, which runs the calls in nfcinit.dll through its helper).
#include "nfcinit.h"

namespace {

int Exit_Code(int result) { return result == NFCINIT_FAILED ? 255 : result; }

const int kHandle = 0;  // passed to ANTINTERFACE.DLL as it is
unsigned char hello[] = {'h', 'e', 'l', 'l', 'o'};
unsigned char world[] = {'w', 'o', 'r', 'l', 'd'};
unsigned char reply[255];  // Target copies the module's whole reply here

// The steps, in order; the session stops at the first that does not return 0.
int (*const kSteps[])() = {
    [] { return Find_Target(kHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr); },
    [] { return Target(kHandle, reply); },
    [] { return DEP_REQ(kHandle, 0, 0, 0, sizeof hello, hello); },  // mode 0
    [] { return DSL_REQ(kHandle); },
    [] { return WUP_REQ(kHandle); },
    [] { return DEP_REQ(kHandle, 1, 0, 0, sizeof world, world); },  // mode 1
    [] { return RLS_REQ(kHandle, 0, 0); },
};

int Session() {
  for (int (*const step)() : kSteps) {
    const int result = step();
    if (result != 0) return Exit_Code(result);
  }
  return 0;
}

}  // namespace

#ifdef HOST_WITHOUT_CRT
// No C runtime to call main: the process starts here, and what this returns
// is the exit code.
extern "C" int __stdcall host_entry(void) { return Session(); }
#else
int main() { return Session(); }
#endif
