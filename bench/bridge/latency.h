// The figures of the bridge benchmark: the time of calls (or round trips),
// each timed alone for its p99, and in batches for a p50 finer than the
// clock's 0.1 us steps.
#ifndef NFCINIT_BENCH_BRIDGE_LATENCY_H
#define NFCINIT_BENCH_BRIDGE_LATENCY_H

#include <windows.h>

#include <algorithm>
#include <vector>

inline double Now_Microseconds() {
  static const double ticks_per_microsecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / ticks_per_microsecond;
}

inline double Percentile(std::vector<double> times, int percent) {
  std::sort(times.begin(), times.end());
  return times[times.size() * static_cast<size_t>(percent) / 100];
}

// What one kind of call (or round trip) made back to back took: the p50
// of the mean call of each batch of batch calls (a batch a busy spell of
// the machine hits counts once), and the p99 of calls timed alone.
struct Latency {
  double p50;
  double p99;
};

// Measures call (a function that makes one call) both ways: calls calls
// timed alone, then as many in batches of batch (none when batch is 1:
// the p50 is then of the calls timed alone).
template <typename Function>
Latency Measure(Function call, int calls, int batch) {
  std::vector<double> single(static_cast<size_t>(calls));
  for (double& time : single) {
    const double start = Now_Microseconds();
    call();
    time = Now_Microseconds() - start;
  }
  std::vector<double> means;
  for (int done = 0; batch > 1 && done + batch <= calls; done += batch) {
    const double start = Now_Microseconds();
    for (int i = 0; i < batch; ++i) call();
    means.push_back((Now_Microseconds() - start) / batch);
  }
  return {Percentile(means.empty() ? single : means, 50), Percentile(single, 99)};
}

#endif
