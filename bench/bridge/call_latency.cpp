// The time of one call of each operation, as a host makes them back to
// back: nfcinit.dll in this 32-bit process, or built 64-bit, nfcinit64.dll
// through its helper, whatever ANTINTERFACE.DLL stands beside it (the
// no-op antenna, or the simulated module with NFCINIT_SIM=delay=1).  Each
// operation is called `warm-up` times untimed, then `calls` times, each
// timed alone.  Prints one line per operation:
//   OPERATION P50_US P99_US
//   call_latency CALLS [WARM_UP]
// Exits 1 if nfcinit.dll does not load or a call returns -1.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "latency.h"
#include "nfcinit.h"
#include "nfcinit_loader.h"

namespace {

Nfcinit_Dll dll;
unsigned char data[] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};  // "hello", as the session sends
unsigned char out[255];

// The session's calls (cli/session.cpp), one per operation.
int Call(int operation) {
  switch (operation) {
    case 0:
      return dll.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    case 1:
      return dll.Target(0, out);
    case 2:
      return dll.DEP_REQ(0, 0, 0, 0, sizeof data, data);
    case 3:
      return dll.DSL_REQ(0);
    case 4:
      return dll.WUP_REQ(0);
    default:
      return dll.RLS_REQ(0, 0, 0);
  }
}

const char* const kNames[] = {"Find_Target", "Target", "DEP_REQ", "DSL_REQ", "WUP_REQ", "RLS_REQ"};

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int warm_up = argc > 2 ? std::atoi(argv[2]) : 100;
  const int error = Nfcinit_Load(&dll, nullptr);
  if (error != NFCINIT_LOAD_OK) {
    std::fprintf(stderr, "call_latency: %s: %s\n", Nfcinit_Load_Error_Text(error), dll.path);
    return 1;
  }
  int failures = 0;
  std::vector<double> times(static_cast<size_t>(calls));
  for (int operation = 0; operation < 6; ++operation) {
    for (int i = 0; i < warm_up; ++i) failures += Call(operation) == NFCINIT_FAILED;
    for (double& time : times) {
      const double start = Now_Microseconds();
      failures += Call(operation) == NFCINIT_FAILED;
      time = Now_Microseconds() - start;
    }
    const Percentiles figures = Of(times);
    std::printf("%s %.2f %.2f\n", kNames[operation], figures.p50, figures.p99);
  }
  if (failures != 0) std::fprintf(stderr, "call_latency: %d calls returned -1\n", failures);
  Nfcinit_Unload(&dll);
  return failures == 0 ? 0 : 1;
}
