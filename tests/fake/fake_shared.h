// The fake antenna's state, laid out so that a process other than the one
// it runs in can read and script it: through the bridge, the fake runs in
// nfcinit-bridge32.exe while the 64-bit test host scripts it
// (tests/bridge/remote_fake.cpp).  Every field has the same size and
// offset in 32-bit and 64-bit code.
//
// When the environment variable NFCINIT_FAKE_SHARED names a file mapping,
// the fake keeps its state there from its first call on, and its send hook
// becomes two events, "<name>-hook" (set by Ant_Send) and
// "<name>-hook-done" (set by the host once its hook ran), which Ant_Send
// waits for.  Without the variable the state is the fake's own, as always.
#ifndef NFCINIT_FAKE_SHARED_H
#define NFCINIT_FAKE_SHARED_H

#include "fake_antenna.h"

#define NFCINIT_FAKE_SHARED_VARIABLE "NFCINIT_FAKE_SHARED"
#define NFCINIT_FAKE_HOOK_SUFFIX "-hook"
#define NFCINIT_FAKE_HOOK_DONE_SUFFIX "-hook-done"

enum { kFakeHookWaitMs = 10000 };

struct Fake_State {
  Fake_Script script;
  int send_armed, recv_armed;
  Fake_Call sends[kFakeMaxCalls], recvs[kFakeMaxCalls];
  int send_count, recv_count;
  int hook_armed;  // shared state only: a hook waits for the next Ant_Send
};

static_assert(sizeof(Fake_State) == 12 + 256 + 8 + 2 * kFakeMaxCalls * (12 + 256) + 12,
              "the same layout in 32-bit and 64-bit code");

#endif
