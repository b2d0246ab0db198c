// The 32-bit side of the bare hand-off (bridge_bench): answers each of the
// 64-bit side's rounds, after PACE ms (0: at once, as the no-op antenna;
// 1 or 10 as the simulated module's delay), through the section, events and
// process handle it was handed, as nfcinit-bridge32.exe is handed its
// channel, and in the way KIND says (handoff_rounds.h).  It ends when the
// section says so, or when the other side ends.
//   handoff_partner RUN KIND PACE SECTION TO-PARTNER TO-ASKER ASKER-PROCESS
// (RUN: a word that tells this process from any other: its processor time
// is found by it.)
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "handoff.h"
#include "handoff_rounds.h"

namespace {

HANDLE Handle(const char* text) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoull(text, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) return 2;
  const char* kind = argv[2];
  const DWORD pace = std::strtoul(argv[3], nullptr, 10);
  auto* rounds = static_cast<Handoff_Rounds*>(
      MapViewOfFile(Handle(argv[4]), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Handoff_Rounds)));
  if (rounds == nullptr) return 2;
  const HANDLE to_partner = Handle(argv[5]);
  const HANDLE to_asker = Handle(argv[6]);
  const HANDLE asker = Handle(argv[7]);
  nfcinit_bridge::Clock clock;
  nfcinit_bridge::Set_Up_Clock(&clock);
  nfcinit_bridge::Spin_History history;
  const bool fixed = std::strcmp(kind, "fixed") == 0;
  const bool spin = std::strcmp(kind, "spin") == 0;
  const bool event = std::strcmp(kind, "event") == 0;
  for (unsigned round = 1;; ++round) {
    if (spin) {
      while (__atomic_load_n(&rounds->asked, __ATOMIC_ACQUIRE) != round) {
        if (__atomic_load_n(&rounds->end, __ATOMIC_ACQUIRE) != 0) return 0;
        __builtin_ia32_pause();
      }
    } else if (event) {
      if (WaitForSingleObject(to_partner, INFINITE) != WAIT_OBJECT_0) return 3;
    } else {
      nfcinit_bridge::Spin_History fresh;
      if (nfcinit_bridge::Wait_For(clock, fixed ? &fresh : &history, &rounds->asked, round,
                                   &rounds->partner_sleeping, to_partner, asker,
                                   INFINITE) != nfcinit_bridge::Wait_Result::kArrived)
        return 3;
    }
    if (__atomic_load_n(&rounds->end, __ATOMIC_ACQUIRE) != 0) return 0;
    if (pace > 0) Sleep(pace);
    if (spin) {
      __atomic_store_n(&rounds->answered, round, __ATOMIC_RELEASE);
    } else if (event) {
      __atomic_store_n(&rounds->answered, round, __ATOMIC_RELEASE);
      SetEvent(to_asker);
    } else {
      nfcinit_bridge::Publish(&rounds->answered, round, &rounds->asker_sleeping, to_asker);
    }
  }
}
