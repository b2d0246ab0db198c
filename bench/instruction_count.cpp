// A fixed number of calls of each operation and of its baseline, for
// valgrind --tool=callgrind (scripts/bench).  Each batch runs between a
// zeroing of callgrind's counters and a dump named after the batch, so each
// dump holds that batch's instructions only.  Outside valgrind the client
// requests do nothing and the program just runs the calls.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "workload.h"

namespace {

int calls = 1000;

// noinline: the loop and its calls stay as they are in every batch.
template <Operation op>
__attribute__((noinline)) int Operation_Batch(int data_bytes) {
  int failures = 0;
  for (int i = 0; i < calls; ++i) failures += Call_Operation<op>(data_bytes) != 0;
  return failures;
}

__attribute__((noinline)) int Baseline_Batch() {
  int failures = 0;
  for (int i = 0; i < calls; ++i) failures += Baseline() != 0;
  return failures;
}

using Batch = int (*)(int);
const Batch kBatches[kOperations] = {Operation_Batch<kFindTarget>, Operation_Batch<kDepReq>,
                                     Operation_Batch<kRlsReq>,     Operation_Batch<kDslReq>,
                                     Operation_Batch<kWupReq>,     Operation_Batch<kTarget>};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) calls = std::atoi(argv[1]);
  int failures = 0;
  for (int op = 0; op < kOperations; ++op) {
    const auto operation = static_cast<Operation>(op);
    for (int size : kDataSizes) {
      if (size != 0 && !Has_Data(operation)) continue;
      const int data_bytes = Data_Bytes(operation, size);
      const std::string name = std::string(kOperationNames[op]) + "/" + std::to_string(data_bytes);
      const std::string baseline_name = "baseline " + name;
      Set_Up(operation, data_bytes);
      CALLGRIND_ZERO_STATS;
      failures += Baseline_Batch();
      CALLGRIND_DUMP_STATS_AT(baseline_name.c_str());
      CALLGRIND_ZERO_STATS;
      failures += kBatches[op](data_bytes);
      CALLGRIND_DUMP_STATS_AT(name.c_str());
    }
  }
  std::printf("%d calls per batch, %d failed\n", calls, failures);
  return failures == 0 ? 0 : 1;
}
