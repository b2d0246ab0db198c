// The hand-off of handoff_protocol.h on Windows, as both images make it:
// the channel's words read and written sequentially consistent, the clock
// QueryPerformanceCounter, the events the channel's auto-reset ones, and
// the wait also on the other side's process ending.
#ifndef NFCINIT_BRIDGE_HANDOFF_H
#define NFCINIT_BRIDGE_HANDOFF_H

#include <windows.h>

#include "handoff_protocol.h"

namespace nfcinit_bridge {

enum : unsigned {
  // The longest spin: long enough to catch the next request of a host that
  // calls back to back, or once it is woken, and a reply from a module
  // that answers at once; short enough that a wait that goes to the event
  // after it has not cost much (docs/bridge.md has the measurements).
  kSpinMicroseconds = 100,
  // Between two looks at the clock while spinning.
  kSpinsPerClockRead = 32,
};

inline unsigned Load(const unsigned* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }
inline void Store(unsigned* word, unsigned value) {
  __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}

struct Windows_System {
  using Event = HANDLE;
  using Process = HANDLE;
  enum : unsigned { kSpinsPerClockRead = nfcinit_bridge::kSpinsPerClockRead };

  static unsigned Load(const unsigned* word) { return nfcinit_bridge::Load(word); }
  static void Store(unsigned* word, unsigned value) { nfcinit_bridge::Store(word, value); }
  static void Pause() { __builtin_ia32_pause(); }
  static long long Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
  static void Set(HANDLE event) { SetEvent(event); }
  static Woken Block(HANDLE event, HANDLE process, unsigned long milliseconds) {
    const HANDLE objects[2] = {event, process};
    switch (WaitForMultipleObjects(2, objects, FALSE, milliseconds)) {
      case WAIT_OBJECT_0:
        return Woken::kEvent;
      case WAIT_OBJECT_0 + 1:
        return Woken::kPeerEnded;
      case WAIT_TIMEOUT:
        return Woken::kTimedOut;
      default:
        return Woken::kFailed;
    }
  }
};

// The clock in QueryPerformanceCounter's ticks, with the longest spin
// where the machine has more than one processor.
inline void Set_Up_Clock(Clock* clock) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const auto per_millisecond =
      static_cast<long long>(Divide(static_cast<unsigned long long>(frequency.QuadPart), 1000));
  clock->ticks_per_millisecond = per_millisecond > 0 ? per_millisecond : 1;
  clock->spin_ticks =
      GetActiveProcessorCount(ALL_PROCESSOR_GROUPS) > 1
          ? static_cast<long long>(Divide(
                static_cast<unsigned long long>(clock->ticks_per_millisecond) * kSpinMicroseconds,
                1000))
          : 0;
}

static_assert(INFINITE == kNoTimeout, "a wait for ever is the same in both");

inline void Publish(unsigned* number, unsigned value, const unsigned* peer_sleeping,
                    HANDLE peer_event) {
  Hand_Off<Windows_System>::Publish(number, value, peer_sleeping, peer_event);
}

// A wait of a side that calls often (a call's reply, the next request):
// spinning first as its history says.  timeout_ms may be INFINITE.
inline Wait_Result Wait_For(const Clock& clock, Spin_History* history, const unsigned* number,
                            unsigned expected, unsigned* sleeping, HANDLE event, HANDLE peer,
                            DWORD timeout_ms) {
#ifdef NFCINIT_BRIDGE_SPIN_ALWAYS
  // The benchmark's build of the bridge as it was before its spin adapted
  // (bridge/CMakeLists.txt): every wait spins the whole length first.
  Spin_History always;
  history = &always;
#endif
  return Hand_Off<Windows_System>::Wait_For(clock, history, number, expected, sleeping, event, peer,
                                            timeout_ms);
}

// A wait that is long by its nature (the helper's start): it blocks at once.
inline Wait_Result Wait_For(const Clock& clock, const unsigned* number, unsigned expected,
                            unsigned* sleeping, HANDLE event, HANDLE peer, DWORD timeout_ms) {
  return Wait_For(clock, nullptr, number, expected, sleeping, event, peer, timeout_ms);
}

}  // namespace nfcinit_bridge

#endif
