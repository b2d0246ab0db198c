// One operation through the helper, as nfcinit64.dll's exports hand it
// over: packed into the channel's request, run by the helper in
// nfcinit.dll, its result (and Target's copy) taken from the reply.
#ifndef NFCINIT_BRIDGE_CALL_H
#define NFCINIT_BRIDGE_CALL_H

#include <windows.h>

#include "channel.h"

namespace nfcinit_bridge {

struct Call {
  Operation operation;
  int handle;
  unsigned char arguments[8];  // as in the request
  unsigned char count;
  // The caller's data (or Target's out): whether it is null, and how many
  // of its bytes the library reads: count, or none when it refuses the
  // call without reading (a count past the transmit area).
  bool has_buffer;
  const unsigned char* data;
  unsigned data_read;
  unsigned char* out;
};

// The operation's result as nfcinit.dll gave it, or NFCINIT_FAILED with the
// calling thread's reason (bridge_error.h) when the call did not get there
// and back.  One call at a time, as in nfcinit.dll: an overlapping one
// fails at once.
int Run_Call(const Call& call);

// DllMain: the DLL's own module (the helper is beside it), and its unload.
void Set_Module(HMODULE module);
void Stop_Bridge(bool process_ends);

}  // namespace nfcinit_bridge

#endif
