// Each operation against the no-op antenna, next to the baseline that only
// moves the same bytes (workload.h), at 0, 3, 64 and 208 data bytes.  After
// the usual report, a table gives each operation's time as a ratio to its
// baseline's, and whether it meets its target:
//   DEP_REQ with 208 data bytes within 1.3 times the baseline,
//   every operation at every size within 2 times it.
// The time of each is the fastest of 10 repetitions: on a shared machine
// other work only ever adds time.  The targets are reported, not enforced
// (scripts/bench also counts instructions, which do not drift).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "workload.h"

namespace {

constexpr double kDepReq208Target = 1.3;
constexpr double kEveryTarget = 2.0;
constexpr int kRepetitions = 10;

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

std::string Name(Operation op, int size) {
  return std::string(kOperationNames[op]) + "/" + std::to_string(Data_Bytes(op, size));
}

template <Operation op>
void Operation_Bench(benchmark::State& state, int data_bytes) {
  Set_Up(op, data_bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Call_Operation<op>(data_bytes));
  if (Call_Operation<op>(data_bytes) != 0) state.SkipWithError("the operation did not succeed");
}

void Baseline_Bench(benchmark::State& state, Operation op, int data_bytes) {
  Set_Up(op, data_bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Baseline());
}

using Bench_Function = void (*)(benchmark::State&, int);
const Bench_Function kOperationBenches[kOperations] = {
    Operation_Bench<kFindTarget>, Operation_Bench<kDepReq>, Operation_Bench<kRlsReq>,
    Operation_Bench<kDslReq>,     Operation_Bench<kWupReq>, Operation_Bench<kTarget>};

// Passes every run on to the console and keeps the fastest by name.
class Fastest_Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> fastest;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "fastest")
        fastest[run.run_name.function_name] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

struct Row {
  Operation op;
  int size;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int op = 0; op < kOperations; ++op)
    for (int size : kDataSizes)
      if (size == 0 || Has_Data(static_cast<Operation>(op)))
        rows.push_back({static_cast<Operation>(op), size});
  return rows;
}

// Markdown, so that it can go into docs/performance.md as it stands.
bool Print_Ratios(const Fastest_Reporter& reporter) {
  std::string missed;
  std::printf("\n| operation | data bytes | operation ns | baseline ns | ratio | target |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  for (const Row& row : Rows()) {
    const std::string name = Name(row.op, row.size);
    const auto op = reporter.fastest.find(name);
    const auto base = reporter.fastest.find("baseline " + name);
    if (op == reporter.fastest.end() || base == reporter.fastest.end()) continue;
    const double ratio = op->second / base->second;
    const double target = row.op == kDepReq && row.size == 208 ? kDepReq208Target : kEveryTarget;
    const bool met = ratio <= target;
    if (!met) {
      char text[80];
      std::snprintf(text, sizeof text, "%s%s at %.2f (target %.1f)", missed.empty() ? "" : ", ",
                    name.c_str(), ratio, target);
      missed += text;
    }
    std::printf("| %s | %d | %.1f | %.1f | %.2f | <= %.1f %s |\n", kOperationNames[row.op],
                Data_Bytes(row.op, row.size), op->second, base->second, ratio, target,
                met ? "met" : "MISSED");
  }
  std::printf("\n%s\n", missed.empty() ? "native time: every target met"
                                       : ("native time: targets MISSED: " + missed).c_str());
  return missed.empty();
}

// Half a second of calls first, so that the first pair measured does not
// pay for the processor's climb to full speed.
void Warm_Up() {
  Set_Up(kDepReq, 208);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < end)
    for (int i = 0; i < 1000; ++i)
      benchmark::DoNotOptimize(Call_Operation<kDepReq>(208) + Baseline());
}

}  // namespace

int main(int argc, char** argv) {
  for (const Row& row : Rows()) {
    const int data_bytes = Data_Bytes(row.op, row.size);
    const std::string name = Name(row.op, row.size);
    // Each operation right after its own baseline, so both see the same
    // state of the machine.
    for (benchmark::internal::Benchmark* bench :
         {benchmark::RegisterBenchmark(("baseline " + name).c_str(), Baseline_Bench, row.op,
                                       data_bytes),
          benchmark::RegisterBenchmark(name.c_str(), kOperationBenches[row.op], data_bytes)})
      bench->Repetitions(kRepetitions)
          ->MinTime(0.1)
          ->ComputeStatistics("fastest", Fastest)
          ->ReportAggregatesOnly(true);
  }
  // Repetitions of all benchmarks interleaved in random order, so that a
  // busy spell of the machine hits a few repetitions of many benchmarks
  // rather than every repetition of one.  A flag given later wins.
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  Warm_Up();
  Fastest_Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Print_Ratios(reporter);
  return 0;
}
