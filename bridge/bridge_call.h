// One operation through the helper, as nfcinit64.dll's exports hand it
// over: packed into the channel's request, run by the helper in
// nfcinit.dll, its result (and Target's copy) taken from the reply.
#ifndef NFCINIT_BRIDGE_CALL_H
#define NFCINIT_BRIDGE_CALL_H

#include <windows.h>

#include "channel.h"
#include "data_block.h"

namespace nfcinit_bridge {

struct Call {
  Operation operation;
  int handle;
  unsigned char arguments[8];  // as in the request
  unsigned char count;
  // The caller's data (or the buffer the operation fills): whether it is
  // null, and how many of its bytes the library reads: count, or none when
  // it refuses the call without reading (a count past the transmit area).
  bool has_buffer;
  const unsigned char* data;
  unsigned data_read;
  unsigned char* out;
};

// What the exports fill a call with (operations64.cpp): an operation and
// its handle, its byte arguments by index, and its data block or the
// buffer it fills.
inline Call Call_To(Operation operation, int handle) {
  Call call{};
  call.operation = operation;
  call.handle = handle;
  return call;
}

inline void Take_Data(Call* call, unsigned char count, const unsigned char* data,
                      unsigned char maximum) {
  call->count = count;
  call->has_buffer = data != nullptr;
  call->data = data;
  call->data_read = nfcinit::Data_Refused(count, data, maximum) ? 0 : count;
}

inline void Take_Out(Call* call, unsigned char* out) {
  call->has_buffer = out != nullptr;
  call->out = out;
}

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
