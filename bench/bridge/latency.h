// The figures of the bridge benchmark: the time of each of many single
// calls (or round trips), as p50 and p99.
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

struct Percentiles {
  double p50;
  double p99;
};

inline Percentiles Of(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

#endif
