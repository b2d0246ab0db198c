// Times each operation of the shipped nfcinit.dll, called through the
// addresses its export table gives (as a host binds to it), against a
// no-op ANTINTERFACE.DLL, beside the baseline of the native benchmarks
// (bench/workload.h) making the same two calls into ANTINTERFACE.DLL.  The
// ratio is the DLL's own cost.
//
// In rounds of paired batches, as natively (bench/paired_rounds.h):
// prints a Markdown table with the targets (DEP_REQ with 208 data bytes
// within 1.3 times its baseline, every operation at every size within 2
// times) and one line saying whether all were met or which were missed.
// Exits 1 only if a call failed.
//   dll_bench [--rounds N] [--calls N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nfcinit_loader.h"
#include "paired_rounds.h"
#include "workload.h"

// The six operations of nfcinit.dll, as its export table gives them.
struct Dll_Operations {
  static decltype(&::Find_Target) Find_Target;
  static decltype(&::DEP_REQ) DEP_REQ;
  static decltype(&::RLS_REQ) RLS_REQ;
  static decltype(&::DSL_REQ) DSL_REQ;
  static decltype(&::WUP_REQ) WUP_REQ;
  static decltype(&::Target) Target;
};
decltype(&::Find_Target) Dll_Operations::Find_Target;
decltype(&::DEP_REQ) Dll_Operations::DEP_REQ;
decltype(&::RLS_REQ) Dll_Operations::RLS_REQ;
decltype(&::DSL_REQ) Dll_Operations::DSL_REQ;
decltype(&::WUP_REQ) Dll_Operations::WUP_REQ;
decltype(&::Target) Dll_Operations::Target;

Noop_Antenna noop_antenna;

namespace {

template <typename Function>
bool Bind(Function* slot, FARPROC address, const char* name) {
  *slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  if (address == nullptr) std::fprintf(stderr, "dll_bench: no export %s\n", name);
  return address != nullptr;
}

bool Load() {
  const HMODULE module = LoadLibraryA("nfcinit.dll");
  if (module == nullptr) {
    std::fprintf(stderr, "dll_bench: cannot load nfcinit.dll (error %lu)\n", GetLastError());
    return false;
  }
  bool all = true;
#define NFCINIT_BIND(name, decorated, ordinal) \
  all &= Bind(&Dll_Operations::name, GetProcAddress(module, decorated), decorated);
  NFCINIT_EXPORTS(NFCINIT_BIND)
#undef NFCINIT_BIND
  const HMODULE antenna = GetModuleHandleA("ANTINTERFACE.DLL");
  if (antenna == nullptr) {
    std::fprintf(stderr, "dll_bench: nfcinit.dll loaded no ANTINTERFACE.DLL\n");
    return false;
  }
  all &= Bind(&noop_antenna.send, GetProcAddress(antenna, NFCINIT_ANT_SEND_IMPORT), "Ant_Send");
  all &= Bind(&noop_antenna.recv, GetProcAddress(antenna, NFCINIT_ANT_RECV_IMPORT), "Ant_Recv");
  all &= Bind(&noop_antenna.set_reply_length, GetProcAddress(antenna, "Bench_Set_Reply_Length"),
              "Bench_Set_Reply_Length (is ANTINTERFACE.DLL the no-op antenna?)");
  return all;
}

// calls calls of the row's operation through the export table (or of the
// baseline); the number of those that did not return 0.  One loop per
// operation, so that choosing the operation is not timed.
template <Operation op>
__attribute__((noinline)) int Operation_Batch(int data_bytes, int calls) {
  int failures = 0;
  for (int i = 0; i < calls; ++i) failures += Call_Operation<op, Dll_Operations>(data_bytes) != 0;
  return failures;
}

__attribute__((noinline)) int Baseline_Batch(int, int calls) {
  int failures = 0;
  for (int i = 0; i < calls; ++i) failures += Baseline() != 0;
  return failures;
}

using Batch_Function = int (*)(int, int);
const Batch_Function kBatches[kOperations] = {
    Operation_Batch<kFindTarget>, Operation_Batch<kDepReq>, Operation_Batch<kRlsReq>,
    Operation_Batch<kDslReq>,     Operation_Batch<kWupReq>, Operation_Batch<kTarget>};

double Now_Ns() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = Argument(argc, argv, "--rounds", 31);
  const int calls = Argument(argc, argv, "--calls", 50000);
  if (!Load()) return 1;
  const std::vector<Row> rows = Rows();
  auto batch = [](const Row& row, bool baseline, int count) {
    return (baseline ? Baseline_Batch : kBatches[row.op])(row.data_bytes, count);
  };
  // A third of a second of calls first, so that the first batches do not
  // pay for the processor's climb to full speed.
  Set_Up(kDepReq, 208);
  for (const double end = Now_Ns() + 3e8; Now_Ns() < end;) kBatches[kDepReq](208, 1000);
  int failures = 0;
  const std::vector<Row_Rounds> figures = Run_Rounds(rows, rounds, calls, batch, Now_Ns, &failures);
  Print_Rounds("nfcinit.dll under Wine", "nfcinit.dll ns", rows, figures, rounds, calls);
  if (failures != 0) std::fprintf(stderr, "dll_bench: %d calls did not return 0\n", failures);
  return failures == 0 ? 0 : 1;
}
