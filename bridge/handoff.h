// The hand-off between the two processes, as both sides make it: one side
// publishes a number, the other waits for it.  The waiting side first
// watches the number for a short while (kSpinMicroseconds, on a machine
// with more than one processor), which under Wine costs well under a
// microsecond where waking a process through an event costs tens of them;
// only then does it say it sleeps and block on its event, which the
// publishing side sets only when the other says it sleeps.  docs/bridge.md
// has the design and the figures.
//
// The sleeping flag and the number are a Dekker pair: the waiter stores
// its flag and then reads the number; the publisher stores the number and
// then reads the flag, each pair with a full barrier between.  So either
// the waiter sees the number, or the publisher sees the flag and sets the
// event: no wake-up is lost.  An event set for a wait that ended without
// it stays set; the next wait then wakes once for nothing and looks again.
#ifndef NFCINIT_BRIDGE_HANDOFF_H
#define NFCINIT_BRIDGE_HANDOFF_H

#include <windows.h>

namespace nfcinit_bridge {

enum : unsigned {
  // Long enough to catch the next request of a host that calls back to
  // back, and a reply from a module that answers at once; short enough
  // that a slow module costs little processor time.
  kSpinMicroseconds = 100,
  // Between two looks at the clock while spinning.
  kSpinsPerClockRead = 32,
};

enum class Wait_Result { kArrived, kPeerEnded, kTimedOut };

// value / divisor (divisor > 0) by shift and subtract: a 32-bit image has
// no C runtime to divide 64-bit numbers for it.  Only set-up and blocking
// waits divide.
inline unsigned long long Divide(unsigned long long value, unsigned long long divisor) {
  unsigned long long quotient = 0;
  unsigned long long remainder = 0;
  for (int bit = 63; bit >= 0; --bit) {
    remainder = remainder << 1 | (value >> bit & 1);
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= 1ULL << bit;
    }
  }
  return quotient;
}

// The clock of the spin and of the time-outs, in QueryPerformanceCounter
// ticks; and whether spinning can help at all (with one processor the
// other side cannot run while this one spins).  A plain record, set up by
// Set_Up: the images have no C runtime to run constructors of globals.
struct Clock {
  long long ticks_per_millisecond = 1;
  long long spin_ticks = 0;

  void Set_Up() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const auto per_millisecond =
        static_cast<long long>(Divide(static_cast<unsigned long long>(frequency.QuadPart), 1000));
    ticks_per_millisecond = per_millisecond > 0 ? per_millisecond : 1;
    spin_ticks =
        GetActiveProcessorCount(ALL_PROCESSOR_GROUPS) > 1
            ? static_cast<long long>(Divide(
                  static_cast<unsigned long long>(ticks_per_millisecond) * kSpinMicroseconds, 1000))
            : 0;
  }
  static long long Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
  // Milliseconds from now until deadline (a Now() value), rounded up, for
  // WaitFor...; 0 once it has passed.
  DWORD Until(long long deadline) const {
    const long long left = deadline - Now();
    if (left <= 0) return 0;
    const unsigned long long milliseconds =
        Divide(static_cast<unsigned long long>(left),
               static_cast<unsigned long long>(ticks_per_millisecond)) +
        1;
    return milliseconds < INFINITE ? static_cast<DWORD>(milliseconds) : INFINITE - 1;
  }
};

inline unsigned Load(const unsigned* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }
inline void Store(unsigned* word, unsigned value) {
  __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}

// Sets *number to value for the other side, and wakes it if it sleeps.
inline void Publish(unsigned* number, unsigned value, const unsigned* peer_sleeping,
                    HANDLE peer_event) {
  Store(number, value);
  if (Load(peer_sleeping) != 0) SetEvent(peer_event);
}

// Waits until *number is expected: spinning first, then blocked on event
// (with *sleeping set) or on peer, the other side's process, ending.
// kPeerEnded only when the number did not come before it ended; kTimedOut
// after timeout_ms (INFINITE: never).
inline Wait_Result Wait_For(const Clock& clock, const unsigned* number, unsigned expected,
                            unsigned* sleeping, HANDLE event, HANDLE peer, DWORD timeout_ms) {
  const long long start = Clock::Now();
  for (unsigned spins = 0; Load(number) != expected; ++spins) {
    if (spins % kSpinsPerClockRead == 0 && Clock::Now() - start >= clock.spin_ticks) break;
    __builtin_ia32_pause();
  }
  const long long deadline = start + clock.ticks_per_millisecond * timeout_ms;
  const HANDLE objects[2] = {event, peer};
  while (Load(number) != expected) {
    Store(sleeping, 1);
    DWORD woken = WAIT_OBJECT_0;
    if (Load(number) != expected)
      woken = WaitForMultipleObjects(2, objects, FALSE,
                                     timeout_ms == INFINITE ? INFINITE : clock.Until(deadline));
    Store(sleeping, 0);
    if (Load(number) == expected) break;
    if (woken == WAIT_OBJECT_0 + 1) return Wait_Result::kPeerEnded;
    if (woken == WAIT_TIMEOUT && clock.Until(deadline) == 0) return Wait_Result::kTimedOut;
    // A failed wait (the handles are the channel's own, so it cannot be
    // theirs) must not turn into a busy loop: it ends the wait as a peer
    // that is gone would.
    if (woken == WAIT_FAILED) return Wait_Result::kPeerEnded;
  }
  return Wait_Result::kArrived;
}

}  // namespace nfcinit_bridge

#endif
