// Times each operation of the shipped nfcinit.dll, called through the
// addresses its export table gives (as a host binds to it), against a
// no-op ANTINTERFACE.DLL, beside the baseline of the native benchmarks
// (bench/workload.h) making the same two calls into ANTINTERFACE.DLL.  The
// ratio is the DLL's own cost.
//
// Each figure is the fastest of several repetitions of a batch of calls;
// the batches of all operations, sizes and baselines run in random order,
// so that a busy spell of the machine hits a few repetitions of many rather
// than every repetition of one.  Prints a Markdown table with the targets
// (DEP_REQ with 208 data bytes within 1.3 times its baseline, every
// operation at every size within 2 times) and one line saying whether all
// were met or which were missed.  Exits 1 only if a call failed.
//   dll_bench [--repetitions N] [--calls N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nfcinit_loader.h"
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

constexpr double kDepReq208Target = 1.3;
constexpr double kEveryTarget = 2.0;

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

struct Row {
  Operation op;
  int data_bytes;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int op = 0; op < kOperations; ++op)
    for (const int size : kDataSizes) {
      const auto operation = static_cast<Operation>(op);
      if (size == 0 || Has_Data(operation))
        rows.push_back({operation, Data_Bytes(operation, size)});
    }
  return rows;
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

int Run_Batch(const Row& row, bool baseline, int calls) {
  return (baseline ? Baseline_Batch : kBatches[row.op])(row.data_bytes, calls);
}

double Now_Ns() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

struct Batch {
  size_t row;
  bool baseline;
};

// xorshift: the order only needs to be mixed, not unpredictable.
unsigned Next_Random(unsigned* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = Argument(argc, argv, "--repetitions", 21);
  const int calls = Argument(argc, argv, "--calls", 50000);
  if (!Load()) return 1;

  const std::vector<Row> rows = Rows();
  std::vector<Batch> batches;
  for (int r = 0; r < repetitions; ++r)
    for (size_t row = 0; row < rows.size(); ++row) {
      batches.push_back({row, true});
      batches.push_back({row, false});
    }
  unsigned state = static_cast<unsigned>(Now_Ns()) | 1u;
  for (size_t i = batches.size(); i > 1; --i)
    std::swap(batches[i - 1], batches[Next_Random(&state) % i]);

  // A third of a second of calls first, so that the first batches do not
  // pay for the processor's climb to full speed.
  Set_Up(kDepReq, 208);
  for (const double end = Now_Ns() + 3e8; Now_Ns() < end;) Run_Batch({kDepReq, 208}, false, 1000);

  std::vector<double> fastest(rows.size() * 2, 1e30);
  int failures = 0;
  for (const Batch& batch : batches) {
    const Row& row = rows[batch.row];
    Set_Up(row.op, row.data_bytes);
    const double start = Now_Ns();
    failures += Run_Batch(row, batch.baseline, calls);
    const double per_call = (Now_Ns() - start) / calls;
    double& best = fastest[batch.row * 2 + (batch.baseline ? 1 : 0)];
    best = std::min(best, per_call);
  }

  std::printf("| operation | data bytes | nfcinit.dll ns | baseline ns | ratio | target |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  std::string missed;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double ratio = fastest[i * 2] / fastest[i * 2 + 1];
    const double target =
        row.op == kDepReq && row.data_bytes == 208 ? kDepReq208Target : kEveryTarget;
    const bool met = ratio <= target;
    std::printf("| %s | %d | %.1f | %.1f | %.2f | <= %.1f %s |\n", kOperationNames[row.op],
                row.data_bytes, fastest[i * 2], fastest[i * 2 + 1], ratio, target,
                met ? "met" : "MISSED");
    if (!met) {
      char text[80];
      std::snprintf(text, sizeof text, "%s%s/%d at %.2f (target %.1f)", missed.empty() ? "" : ", ",
                    kOperationNames[row.op], row.data_bytes, ratio, target);
      missed += text;
    }
  }
  std::printf("\n%s\n", missed.empty()
                            ? "nfcinit.dll under Wine: every time target met"
                            : ("nfcinit.dll under Wine: time targets MISSED: " + missed).c_str());
  std::printf("(fastest of %d repetitions of %d calls each, in random order)\n", repetitions,
              calls);
  if (failures != 0) std::fprintf(stderr, "dll_bench: %d calls did not return 0\n", failures);
  return failures == 0 ? 0 : 1;
}
