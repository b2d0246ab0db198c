// The recording stand-in for the real antenna interface (tests/tracer):
// what a test host reaches through GetProcAddress.
#ifndef NFCINIT_TESTS_TRACER_RECORDING_ANTENNA_H
#define NFCINIT_TESTS_TRACER_RECORDING_ANTENNA_H

#include <windows.h>

struct Recorded_Call {
  bool send;
  int handle;
  unsigned int size;
  unsigned char* buffer;
  int wait;
  DWORD thread;
};

// send_result -2: return the length.  The reply is what each receive
// writes to the buffer (reply_size bytes), whatever it returns; each call
// pauses pause_ms milliseconds.
typedef void (*Recording_Script_Function)(int send_result, int recv_result,
                                          const unsigned char* reply, unsigned int reply_size,
                                          unsigned int pause_ms);
// The calls so far (count returned), copied to calls (at most room).
typedef long (*Recording_Calls_Function)(Recorded_Call* calls, long room);
// The most calls that were inside the recording antenna at one time.
typedef long (*Recording_Most_Inside_Function)();

#endif
