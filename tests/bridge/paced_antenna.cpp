// An ANTINTERFACE.DLL whose pace each call sets, for the bridge's stress
// test: the handle's bits above the lowest eight are how long, in
// microseconds, the module takes before Ant_Send returns (watching the
// clock below a millisecond, in Sleep from there), and the lowest eight
// are the reply's status, so that each call's result says whose reply it
// got.  Built CRT-free by the 32-bit clang-cl tree, as a module's DLL
// might be.
#include "antinterface.h"

extern "C" {
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);
}

namespace {

void Take(unsigned microseconds) {
  if (microseconds >= 1000) {
    Sleep(microseconds / 1000);
    return;
  }
  long long frequency = 0;
  QueryPerformanceFrequency(&frequency);
  // Whole ticks a microsecond (10 under Wine): no 64-bit division here.
  unsigned per_microsecond = static_cast<unsigned>(frequency) / 1000000;
  if (per_microsecond == 0) per_microsecond = 1;
  long long start = 0;
  long long now = 0;
  QueryPerformanceCounter(&start);
  do QueryPerformanceCounter(&now);
  while (now - start < static_cast<long long>(microseconds) * per_microsecond);
}

}  // namespace

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  (void)buffer;
  (void)wait;
  Take(static_cast<unsigned>(handle) >> 8);
  return static_cast<int>(length);
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  (void)maximum;
  (void)wait;
  buffer[0] = 3;
  buffer[1] = 0;
  buffer[2] = static_cast<unsigned char>(handle);
  return 3;
}
