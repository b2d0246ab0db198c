// The no-op antenna of the native benchmarks, linked in as the library's
// Ant_Send and Ant_Recv (workload.h says what it answers).  The baseline
// reaches the same two functions through noop_antenna's pointers, as a host
// that found them with GetProcAddress would.
#include "workload.h"

namespace {

unsigned char reply_length = 3;

void Set_Reply_Length(unsigned char length) { reply_length = length; }

}  // namespace

int NFCINIT_CALL Ant_Send(int, unsigned int length, unsigned char*, int) {
  return static_cast<int>(length);
}

int NFCINIT_CALL Ant_Recv(int, unsigned int, unsigned char* buffer, int) {
  buffer[0] = reply_length;
  buffer[1] = 0;
  buffer[2] = 0;
  return reply_length;
}

Noop_Antenna noop_antenna = {&Ant_Send, &Ant_Recv, &Set_Reply_Length};
