// One process's share of the bridge benchmark (bridge_bench runs it): the
// six operations of nfcinit.dll in this 32-bit process, or, built 64-bit,
// of nfcinit64.dll through its helper, against whatever ANTINTERFACE.DLL
// stands beside it (the no-op antenna, or the simulated module with
// NFCINIT_SIM=delay=N).  The arguments are a word that tells this process
// from any other (its processor time is found by it), then phases, run in
// turn, each printing its lines:
//   latency CALLS BATCH         per operation, warmed up, then CALLS calls
//                               timed alone and CALLS in batches of BATCH:
//                               "latency OPERATION P50_US P99_US"
//   processor CALLS GAP_MS WARM the session's operations in turn: WARM of
//                               them, then CALLS, GAP_MS apart (0: back to
//                               back), the second lot measured:
//                               "processor CALLS WALL_US HOST_NS HELPER_NS SERVER_NS"
//   idle MS                     no call for MS ms, from 100 ms after the
//                               last: "idle MS HOST_NS HELPER_NS SERVER_NS"
// HOST_NS is this process's processor time, HELPER_NS its helper's (in a
// 32-bit host, -1), SERVER_NS the wineserver's, each less what reading it
// costs (processor_time.h); -1 where it cannot be read.
//   call_bench RUN PHASE...
// Exits 1 if nfcinit.dll does not load or a call returns -1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "latency.h"
#include "nfcinit.h"
#include "nfcinit_loader.h"
#include "processor_time.h"

namespace {

Nfcinit_Dll dll;
unsigned char data[] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};  // "hello", as the session sends
unsigned char out[255];
int failures;

// The session's calls (cli/session.cpp), one per operation.
void Call(int operation) {
  int result;
  switch (operation) {
    case 0:
      result = dll.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
      break;
    case 1:
      result = dll.Target(0, out);
      break;
    case 2:
      result = dll.DEP_REQ(0, 0, 0, 0, sizeof data, data);
      break;
    case 3:
      result = dll.DSL_REQ(0);
      break;
    case 4:
      result = dll.WUP_REQ(0);
      break;
    default:
      result = dll.RLS_REQ(0, 0, 0);
      break;
  }
  failures += result == NFCINIT_FAILED;
}

const char* const kNames[] = {"Find_Target", "Target", "DEP_REQ", "DSL_REQ", "WUP_REQ", "RLS_REQ"};

void Print_Spent(const processor_time::Meter& meter, const std::vector<long long>& before,
                 const std::vector<long long>& after) {
  const std::vector<long long> spent = meter.Spent(before, after);
  std::printf(" %lld %lld %lld\n", spent[0], spent[1], spent[2]);
}

// The helper of this process: nfcinit-bridge32.exe beside it (none in a
// 32-bit host).
std::string Helper_Path() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length);
  return text.substr(0, text.find_last_of("\\/") + 1) + "nfcinit-bridge32.exe";
}

int Number(char** argv, int at) { return std::max(0, std::atoi(argv[at])); }

}  // namespace

int main(int argc, char** argv) {
  const int error = Nfcinit_Load(&dll, nullptr);
  if (error != NFCINIT_LOAD_OK) {
    std::fprintf(stderr, "call_bench: %s: %s\n", Nfcinit_Load_Error_Text(error), dll.path);
    return 1;
  }
  if (argc < 2) return 1;
  Call(0);  // starts the helper of a 64-bit host
  const processor_time::Meter meter({processor_time::Find({argv[1]}, 1),
                                     sizeof(void*) == 8 ? processor_time::Find({Helper_Path()}) : 0,
                                     processor_time::Wineserver()});
  for (int at = 2; at < argc; ++at) {
    if (std::strcmp(argv[at], "latency") == 0 && at + 2 < argc) {
      const int calls = std::max(1, Number(argv, at + 1));
      const int batch = std::max(1, Number(argv, at + 2));
      at += 2;
      // A tenth of a second of calls first, so that the first operation
      // does not pay for the processor's climb to full speed.
      for (const double end = Now_Microseconds() + 1e5; Now_Microseconds() < end;) Call(0);
      for (int operation = 0; operation < 6; ++operation) {
        for (int i = 0; i < calls / 10 + 10; ++i) Call(operation);
        const Latency latency = Measure([&] { Call(operation); }, calls, batch);
        std::printf("latency %s %.3f %.2f\n", kNames[operation], latency.p50, latency.p99);
      }
    } else if (std::strcmp(argv[at], "processor") == 0 && at + 3 < argc) {
      const int calls = std::max(1, Number(argv, at + 1));
      const int gap = Number(argv, at + 2);
      const int warm = Number(argv, at + 3);
      at += 3;
      // The warm-up goes at no more than 2 ms a call: the spin histories
      // learn from whether a wait was longer than the spin, not by how much.
      for (int i = 0; i < warm; ++i) {
        Call(i % 6);
        if (gap > 0) Sleep(gap < 2 ? gap : 2);
      }
      const std::vector<long long> before = meter.Read();
      const double start = Now_Microseconds();
      for (int i = 0; i < calls; ++i) {
        Call(i % 6);
        if (gap > 0) Sleep(gap);
      }
      const double wall = Now_Microseconds() - start;
      const std::vector<long long> after = meter.Read();
      std::printf("processor %d %.0f", calls, wall);
      Print_Spent(meter, before, after);
    } else if (std::strcmp(argv[at], "idle") == 0 && at + 1 < argc) {
      const int milliseconds = Number(argv, ++at);
      Sleep(100);
      const std::vector<long long> before = meter.Read();
      Sleep(milliseconds);
      const std::vector<long long> after = meter.Read();
      std::printf("idle %d", milliseconds);
      Print_Spent(meter, before, after);
    } else {
      std::fprintf(stderr, "call_bench: no such phase: %s\n", argv[at]);
      return 1;
    }
    std::fflush(stdout);
  }
  if (failures != 0) std::fprintf(stderr, "call_bench: %d calls returned -1\n", failures);
  Nfcinit_Unload(&dll);
  return failures == 0 ? 0 : 1;
}
