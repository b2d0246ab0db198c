// nfcinit64.dll's side of the helper process: finding nfcinit-bridge32.exe
// beside the DLL, starting it with the channel, and stopping it.
#ifndef NFCINIT_BRIDGE_HELPER_LAUNCH_H
#define NFCINIT_BRIDGE_HELPER_LAUNCH_H

#include <windows.h>

#include "channel.h"
#include "handoff.h"

namespace nfcinit_bridge {

enum : DWORD {
  // From its start until it has loaded nfcinit.dll and ANTINTERFACE.DLL.
  kStartTimeoutMs = 10000,
  // One call: Ant_Send and Ant_Recv, each given 500 ms by the library.
  kCallTimeoutMs = 10000,
  // A helper asked to end, before it is made to.
  kQuitTimeoutMs = 2000,
};

// A running helper and its channel; all null when there is none.
struct Helper {
  Channel* channel = nullptr;
  HANDLE section = nullptr;
  HANDLE request_event = nullptr;
  HANDLE reply_event = nullptr;
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  unsigned last_request = 0;
};

// Starts nfcinit-bridge32.exe from the folder of module (nfcinit64.dll) and
// waits for its answer to the start request.  False, with the calling
// thread's reason written and helper stopped, when it is not there, not the
// 32-bit helper, of another version, or could not load nfcinit.dll.
bool Start_Helper(Helper* helper, HMODULE module, const Clock& clock);

// The same for the helper at path, as nfcinit.exe check starts a folder's
// helper to see it answer as it would answer nfcinit64.dll.
bool Start_Helper_At(Helper* helper, const WCHAR* path, const Clock& clock);

// Ends the helper (asking it first when ask is true and it can be asked)
// and closes the channel.
void Stop_Helper(Helper* helper, bool ask);

// The helper's exit code, or STILL_ACTIVE.
DWORD Helper_Exit_Code(const Helper& helper);

}  // namespace nfcinit_bridge

#endif
