// The native time of each operation against the no-op antenna, beside the
// baseline that only moves the same bytes (workload.h), at 0, 3, 64 and
// 208 data bytes, in rounds of paired batches (paired_rounds.h): a table
// of each operation's time per call, its baseline's, their ratio and its
// targets.  The targets are reported, not enforced (scripts/bench also
// counts instructions, which do not drift).
//   nfcinit_bench [--rounds N] [--calls N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paired_rounds.h"
#include "workload.h"

namespace {

// One loop per operation, so that choosing the operation is not timed;
// noinline, so that each stays the loop it is.
template <Operation op>
__attribute__((noinline)) int Operation_Batch(int data_bytes, int calls) {
  int failures = 0;
  for (int i = 0; i < calls; ++i) failures += Call_Operation<op>(data_bytes) != 0;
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
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = Argument(argc, argv, "--rounds", 31);
  const int calls = Argument(argc, argv, "--calls", 100000);
  const std::vector<Row> rows = Rows();
  auto batch = [](const Row& row, bool baseline, int count) {
    return (baseline ? Baseline_Batch : kBatches[row.op])(row.data_bytes, count);
  };
  // Half a second of calls first, so that the first batches do not pay for
  // the processor's climb to full speed.
  Set_Up(kDepReq, 208);
  for (const double end = Now_Ns() + 5e8; Now_Ns() < end;) kBatches[kDepReq](208, 1000);
  int failures = 0;
  const std::vector<Row_Rounds> figures = Run_Rounds(rows, rounds, calls, batch, Now_Ns, &failures);
  Print_Rounds("native time", "operation ns", rows, figures, rounds, calls);
  if (failures != 0) std::fprintf(stderr, "nfcinit_bench: %d calls did not return 0\n", failures);
  return failures == 0 ? 0 : 1;
}
