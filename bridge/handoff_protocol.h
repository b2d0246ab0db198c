// The hand-off between the two processes, as both sides make it, written
// once for any System that gives it shared words, a clock and events:
// handoff.h binds it to Windows for the bridge, and a native test runs it
// through every interleaving of a model.  One side publishes a number, the
// other waits for it.
//
// The waiting side may first watch the number for a while, which under
// Wine costs well under a microsecond when the number comes, where waking
// a process through an event costs tens of them; then it says it sleeps and
// blocks on its event, which the publishing side sets only when the other
// says it sleeps.  Whether it watches, and for how long, Spin_History
// decides from the side's own recent waits.  docs/bridge.md has the design
// and the figures.
//
// The sleeping flag and the number are a Dekker pair: the waiter stores
// its flag and then reads the number; the publisher stores the number and
// then reads the flag, each pair sequentially consistent.  So either the
// waiter sees the number, or the publisher sees the flag and sets the
// event: no wake-up is lost, however long the waiter watched first.  An
// event set for a wait that ended without it stays set; the next wait then
// wakes once for nothing and looks again.
//
// A System has:
//   Event, Process            what Block waits on
//   kSpinsPerClockRead        looks at the number between two reads of Now
//   Load(const unsigned*), Store(unsigned*, unsigned)
//                             sequentially consistent
//   Pause()                   between two looks
//   Now()                     the clock, in ticks
//   Set(Event)
//   Block(Event, Process, milliseconds)
//                             blocks until the event is set (which resets
//                             it) or the process ends, or for milliseconds
//                             (kNoTimeout: for ever): a Woken
#ifndef NFCINIT_BRIDGE_HANDOFF_PROTOCOL_H
#define NFCINIT_BRIDGE_HANDOFF_PROTOCOL_H

namespace nfcinit_bridge {

enum : unsigned long { kNoTimeout = 0xFFFFFFFF };

enum class Wait_Result { kArrived, kPeerEnded, kTimedOut };

enum class Woken { kEvent, kPeerEnded, kTimedOut, kFailed };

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

// The clock of the spin and of the time-outs, in the System's ticks: how
// many make a millisecond, and the longest spin (0 where spinning cannot
// help: with one processor the other side cannot run while this one
// spins).  A plain record: the images have no C runtime to run
// constructors of globals.
struct Clock {
  long long ticks_per_millisecond = 1;
  long long spin_ticks = 0;

  // Milliseconds from now until deadline, rounded up, for a blocking wait;
  // 0 once it has passed.
  unsigned long Until(long long deadline, long long now) const {
    const long long left = deadline - now;
    if (left <= 0) return 0;
    const unsigned long long milliseconds =
        Divide(static_cast<unsigned long long>(left),
               static_cast<unsigned long long>(ticks_per_millisecond)) +
        1;
    return milliseconds < kNoTimeout ? static_cast<unsigned long>(milliseconds) : kNoTimeout - 1;
  }
};

// What one side's recent waits say about spinning, and so whether its next
// wait spins.  A wait is answered within the spin when its number came at
// most the longest spin (Clock::spin_ticks) after the wait began, whether
// the wait saw it spinning or after it had blocked (a blocked wait that is
// answered that soon says that spinning would have caught it).
//
//   - Answered within the spin: the next wait spins, up to the whole
//     length.
//   - Not answered: after kMissesToBlock such waits in a row the side
//     blocks at once.  (A spin cut shorter after a late answer would miss
//     the next one that comes as late as most do: a host just woken calls
//     again some tens of microseconds later.)
//   - Blocking at once, it still spins the whole length once in a while
//     (a try), in case the other side has become quick again: after 1
//     wait, then 2, 4 and so on up to kLongestTryGap waits, the gap
//     doubling with each try that is not answered.
//
// So a host calling back to back keeps both sides spinning; a module that
// takes a millisecond sends the host's wait for its reply straight to the
// event after a few calls, and a host that calls seldom does the same for
// the helper's wait for the next request.  What a try costs is bounded: one
// longest spin in kLongestTryGap waits.  Plain fields, so that a global one
// needs no constructor.
struct Spin_History {
  enum : unsigned { kMissesToBlock = 4, kLongestTryGap = 256 };

  unsigned misses = 0;     // late waits in a row; kMissesToBlock: blocking at once
  unsigned try_gap = 1;    // waits between two tries, while blocking at once
  unsigned until_try = 0;  // waits blocked at once before the next try

  // The next wait's spin in ticks: longest, or 0 to block at once.
  long long Spin_Ticks(long long longest) const {
    return misses < kMissesToBlock || until_try == 0 ? longest : 0;
  }

  void Learn(bool answered_within_spin) {
    if (answered_within_spin) {
      misses = 0;
      try_gap = 1;
      until_try = 0;
    } else if (misses < kMissesToBlock) {
      if (++misses == kMissesToBlock) until_try = try_gap;
    } else if (until_try > 0) {
      --until_try;
    } else {
      if (try_gap < kLongestTryGap) try_gap *= 2;
      until_try = try_gap;
    }
  }
};

template <typename System>
struct Hand_Off {
  using Event = typename System::Event;
  using Process = typename System::Process;

  // Sets *number to value for the other side, and wakes it if it sleeps.
  static void Publish(unsigned* number, unsigned value, const unsigned* peer_sleeping,
                      Event peer_event) {
    System::Store(number, value);
    if (System::Load(peer_sleeping) != 0) System::Set(peer_event);
  }

  // Waits until *number is expected: spinning first as history says (no
  // history: not at all), then blocked on event (with *sleeping set) or on
  // peer, the other side's process, ending.  kPeerEnded only when the
  // number did not come before it ended; kTimedOut after timeout_ms
  // (kNoTimeout: never).  The history learns from each wait that arrives.
  static Wait_Result Wait_For(const Clock& clock, Spin_History* history, const unsigned* number,
                              unsigned expected, unsigned* sleeping, Event event, Process peer,
                              unsigned long timeout_ms) {
    const long long spin = history != nullptr ? history->Spin_Ticks(clock.spin_ticks) : 0;
    // The clock is read only every kSpinsPerClockRead looks, the first
    // time after that many: a number that comes at once costs no read.
    long long start = 0;
    bool started = false;
    for (unsigned looks = 1; spin > 0; ++looks) {
      if (System::Load(number) == expected) {
        history->Learn(true);
        return Wait_Result::kArrived;
      }
      if (looks % System::kSpinsPerClockRead == 0) {
        const long long now = System::Now();
        if (!started) {
          start = now;
          started = true;
        } else if (now - start >= spin) {
          break;
        }
      }
      System::Pause();
    }
    if (!started) start = System::Now();
    const Wait_Result result =
        Block_For(clock, number, expected, sleeping, event, peer, timeout_ms,
                  start + clock.ticks_per_millisecond * static_cast<long long>(timeout_ms));
    if (history != nullptr && result == Wait_Result::kArrived)
      history->Learn(System::Now() - start <= clock.spin_ticks);
    return result;
  }

 private:
  static Wait_Result Block_For(const Clock& clock, const unsigned* number, unsigned expected,
                               unsigned* sleeping, Event event, Process peer,
                               unsigned long timeout_ms, long long deadline) {
    while (System::Load(number) != expected) {
      System::Store(sleeping, 1);
      Woken woken = Woken::kEvent;
      if (System::Load(number) != expected)
        woken = System::Block(
            event, peer,
            timeout_ms == kNoTimeout ? kNoTimeout : clock.Until(deadline, System::Now()));
      System::Store(sleeping, 0);
      if (System::Load(number) == expected) break;
      if (woken == Woken::kPeerEnded) return Wait_Result::kPeerEnded;
      if (woken == Woken::kTimedOut && clock.Until(deadline, System::Now()) == 0)
        return Wait_Result::kTimedOut;
      // A failed wait (the handles are the channel's own, so it cannot be
      // theirs) must not turn into a busy loop: it ends the wait as a peer
      // that is gone would.
      if (woken == Woken::kFailed) return Wait_Result::kPeerEnded;
    }
    return Wait_Result::kArrived;
  }
};

}  // namespace nfcinit_bridge

#endif
