// A 64-bit host that keeps changing pace, through nfcinit64.dll and the
// paced antenna (paced_antenna.cpp), so that the hand-off's spin keeps
// being answered, missed, given up and tried again on both sides: stretches
// of calls back to back, with the module slow (around the longest spin and
// past it, up to a Sleep of 2 ms), with the host slow to call again (the
// same), and all of it mixed call by call.  Each call's status is its own
// number, so a reply that went to the wrong call shows; a wake-up that is
// lost shows as a call that takes seconds (the host's wait ends at its
// time-out and finds the reply there) or fails after the bridge's 10 s
// (the helper's wait has none).
//   bridge_stress CALLS [SEED]
// Prints what it ran and every call that did not get its own reply within
// kSlowestCallMs; exits 0 when every call did, 1 otherwise, 3 when
// nfcinit64.dll did not load.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "nfcinit_loader.h"

namespace {

// No call here takes more than 2 ms in the module; a call that takes this
// long waited for a wake-up, and the machine's load does not explain it.
constexpr double kSlowestCallMs = 1000;

Nfcinit_Dll dll;

double Now_Ms() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

unsigned Next(unsigned* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

// A pace in microseconds: none, around the bridge's longest spin (100 us),
// or a Sleep of 1 or 2 ms.
unsigned Pace(unsigned* state) {
  switch (Next(state) % 4) {
    case 0:
      return 0;
    case 1:
    case 2:
      return 20 + Next(state) % 230;
    default:
      return 1000 * (1 + Next(state) % 2);
  }
}

void Take(unsigned microseconds) {
  if (microseconds >= 1000) {
    Sleep(microseconds / 1000);
    return;
  }
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const long long ticks = frequency.QuadPart * microseconds / 1000000;
  do QueryPerformanceCounter(&now);
  while (now.QuadPart - start.QuadPart < ticks);
}

enum Stretch { kBackToBack, kSlowModule, kSlowHost, kMixed, kStretches };
const char* const kStretchNames[] = {"back to back", "with the module slow", "with the host slow",
                                     "mixed call by call"};

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 3000;
  unsigned state = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 26;
  if (state == 0) state = 1;
  const unsigned seed = state;
  const int error = Nfcinit_Load(&dll, nullptr);
  if (error != NFCINIT_LOAD_OK) {
    std::printf("%s: %s\n", Nfcinit_Load_Error_Text(error), dll.path);
    return 3;
  }
  int counts[kStretches] = {};
  int failures = 0;
  Stretch stretch = kBackToBack;
  int left = 0;
  for (int call = 0; call < calls; ++call) {
    if (left == 0) {
      stretch = static_cast<Stretch>(Next(&state) % kStretches);
      left = 1 + static_cast<int>(Next(&state) % 40);
    }
    --left;
    ++counts[stretch];
    unsigned module = 0;
    unsigned host = 0;
    if (stretch == kSlowModule || stretch == kMixed) module = Pace(&state);
    if (stretch == kSlowHost || stretch == kMixed) host = Pace(&state);
    Take(host);
    const int status = call & 0xFF;
    const int handle = static_cast<int>(module << 8) | status;
    int result;
    const double start = Now_Ms();
    switch (call % 3) {
      case 0:
        result = dll.DSL_REQ(handle);
        break;
      case 1:
        result = dll.WUP_REQ(handle);
        break;
      default:
        result = dll.RLS_REQ(handle, 0, 0);
        break;
    }
    const double took = Now_Ms() - start;
    if (result != status || took > kSlowestCallMs) {
      if (++failures <= 10)
        std::printf("call %d (%s, module %u us, host %u us): %d in %.0f ms, not %d (%s)\n", call,
                    kStretchNames[stretch], module, host, result, took, status, dll.Bridge_Error());
    }
  }
  Nfcinit_Unload(&dll);
  std::printf("%d calls from seed %u:", calls, seed);
  for (int kind = 0; kind < kStretches; ++kind)
    std::printf("%s %d %s", kind == 0 ? "" : ",", counts[kind], kStretchNames[kind]);
  if (failures == 0)
    std::printf("; every call got its own reply in time\n");
  else
    std::printf("; %d did not get their own reply in time\n", failures);
  return failures == 0 ? 0 : 1;
}
