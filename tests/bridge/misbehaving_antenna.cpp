// An ANTINTERFACE.DLL that takes the bridge's helper down, for the 64-bit
// hosts' faults: Ant_Send with handle 13 crashes the helper, with handle 14
// ends it (exit code 9), with handle 15 never returns.  Any other handle
// gets a whole send and the reply 03 00 00.  Built CRT-free by the 32-bit
// clang-cl tree, as a module's DLL might be.
#include "antinterface.h"

extern "C" {
__declspec(dllimport) void* __stdcall GetCurrentProcess(void);
__declspec(dllimport) int __stdcall TerminateProcess(void* process, unsigned exit_code);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
}

enum { kCrash = 13, kEnd = 14, kHang = 15, kEndCode = 9 };

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  (void)buffer;
  (void)wait;
  if (handle == kCrash) *static_cast<volatile int*>(nullptr) = 0;
  if (handle == kEnd) TerminateProcess(GetCurrentProcess(), kEndCode);
  if (handle == kHang)
    for (;;) Sleep(0xFFFFFFFF);
  return static_cast<int>(length);
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  (void)handle;
  (void)maximum;
  (void)wait;
  buffer[0] = 3;
  buffer[1] = 0;
  buffer[2] = 0;
  return 3;
}
