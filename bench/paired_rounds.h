// How both time benchmarks of the library (natively, operations_bench.cpp,
// and of nfcinit.dll under Wine, wine/dll_bench.cpp) time each row, an
// operation at a data size, against its baseline (workload.h): in rounds.
// In each round every row runs one batch of calls of its operation and one
// of its baseline, next to each other (which first, at random), the rows
// in random order; so a busy spell of a shared machine, or the processor's
// clock moving, reaches both sides of a ratio alike.  A row's figures are
// the medians over the rounds of its two times per call and of their
// ratio, with the lowest and the highest ratio.
//
// Targets: DEP_REQ with 208 data bytes within 1.3 times its baseline, every
// operation at every size within 2 times; the median ratio counts.
#ifndef NFCINIT_BENCH_PAIRED_ROUNDS_H
#define NFCINIT_BENCH_PAIRED_ROUNDS_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "workload.h"

constexpr double kDepReq208Target = 1.3;
constexpr double kEveryTarget = 2.0;

struct Row {
  Operation op;
  int data_bytes;
};

// Every operation at each of its sizes, in the tables' order.
inline std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (int op = 0; op < kOperations; ++op)
    for (const int size : kDataSizes) {
      const auto operation = static_cast<Operation>(op);
      if (size == 0 || Has_Data(operation))
        rows.push_back({operation, Data_Bytes(operation, size)});
    }
  return rows;
}

inline double Target_Of(const Row& row) {
  return row.op == kDepReq && row.data_bytes == 208 ? kDepReq208Target : kEveryTarget;
}

struct Row_Rounds {
  std::vector<double> operation_ns;
  std::vector<double> baseline_ns;
  std::vector<double> ratios;
};

inline double Median_Of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// xorshift: the order only needs to be mixed, not unpredictable.
inline unsigned Next_Random(unsigned* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

// Runs the rounds.  batch(row, baseline, calls) makes calls calls of the
// row's operation (or of its baseline) and returns how many did not give
// 0; now() is the time in nanoseconds.  Adds the failures to *failures.
template <typename Batch, typename Now>
std::vector<Row_Rounds> Run_Rounds(const std::vector<Row>& rows, int rounds, int calls, Batch batch,
                                   Now now, int* failures) {
  std::vector<Row_Rounds> figures(rows.size());
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  unsigned state = static_cast<unsigned>(now()) | 1u;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[Next_Random(&state) % i]);
    for (const size_t index : order) {
      const Row& row = rows[index];
      Set_Up(row.op, row.data_bytes);
      double times[2] = {0, 0};
      const bool baseline_first = Next_Random(&state) % 2 == 0;
      for (int side = 0; side < 2; ++side) {
        const bool baseline = (side == 0) == baseline_first;
        const double start = now();
        *failures += batch(row, baseline, calls);
        times[baseline ? 1 : 0] = (now() - start) / calls;
      }
      figures[index].operation_ns.push_back(times[0]);
      figures[index].baseline_ns.push_back(times[1]);
      figures[index].ratios.push_back(times[0] / times[1]);
    }
  }
  return figures;
}

// The Markdown table, with the targets, and a line that says whether all
// were met or which were missed; what names the benchmark ("native time",
// "nfcinit.dll under Wine") and operation_heading the operation's column.
inline void Print_Rounds(const char* what, const char* operation_heading,
                         const std::vector<Row>& rows, const std::vector<Row_Rounds>& figures,
                         int rounds, int calls) {
  std::printf("| operation | data bytes | %s | baseline ns | ratio | lowest-highest | target |\n",
              operation_heading);
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  std::string missed;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double ratio = Median_Of(figures[i].ratios);
    const auto [low, high] =
        std::minmax_element(figures[i].ratios.begin(), figures[i].ratios.end());
    const double target = Target_Of(row);
    const bool met = ratio <= target;
    std::printf("| %s | %d | %.1f | %.1f | %.2f | %.2f-%.2f | <= %.1f %s |\n",
                kOperationNames[row.op], row.data_bytes, Median_Of(figures[i].operation_ns),
                Median_Of(figures[i].baseline_ns), ratio, *low, *high, target,
                met ? "met" : "MISSED");
    if (!met) {
      char text[96];
      std::snprintf(text, sizeof text, "%s%s/%d at %.2f (target %.1f)", missed.empty() ? "" : ", ",
                    kOperationNames[row.op], row.data_bytes, ratio, target);
      missed += text;
    }
  }
  std::printf(
      "\n%s: %s\n", what,
      missed.empty() ? "every time target met" : ("time targets MISSED: " + missed).c_str());
  std::printf(
      "(median of %d rounds of %d calls a batch, each operation's batch beside its "
      "baseline's, in random order)\n",
      rounds, calls);
}

#endif
