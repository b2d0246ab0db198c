// The 32-bit side of the bare hand-off (bridge_bench): answers each of the
// 64-bit side's rounds at once, through the section and events it was
// handed, the same way nfcinit-bridge32.exe is handed its channel.
//   handoff_partner event|slow|spin SECTION TO-PARTNER TO-HOST
// event: waits for TO-PARTNER and sets TO-HOST; slow: the same, but answers
// after Sleep(1), as a module that takes a millisecond; spin: watches the
// round number in the section and writes it back.  Ends when a round is 0.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "handoff_rounds.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  auto handle = [](const char* text) {
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoull(text, nullptr, 10)));
  };
  auto* rounds = static_cast<Handoff_Rounds*>(
      MapViewOfFile(handle(argv[2]), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Handoff_Rounds)));
  if (rounds == nullptr) return 2;
  const HANDLE to_partner = handle(argv[3]);
  const HANDLE to_host = handle(argv[4]);
  if (std::strcmp(argv[1], "spin") == 0) {
    for (unsigned seen = 1;; ++seen) {
      unsigned round;
      while ((round = __atomic_load_n(&rounds->asked, __ATOMIC_ACQUIRE)) != seen && round != 0)
        __builtin_ia32_pause();
      if (round == 0) return 0;
      __atomic_store_n(&rounds->answered, round, __ATOMIC_RELEASE);
    }
  }
  const bool slow = std::strcmp(argv[1], "slow") == 0;
  for (;;) {
    WaitForSingleObject(to_partner, INFINITE);
    const unsigned round = __atomic_load_n(&rounds->asked, __ATOMIC_ACQUIRE);
    if (round == 0) return 0;
    if (slow) Sleep(1);
    __atomic_store_n(&rounds->answered, round, __ATOMIC_RELEASE);
    SetEvent(to_host);
  }
}
