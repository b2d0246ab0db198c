// Times in microseconds counted into buckets, for percentiles in bounded
// memory whatever the number of times: exact below 4096 µs, and above
// within 1/2048 of the time (the lower bound of its bucket is given).
// About 640 KiB for times up to 2^50 µs (35 years).
#ifndef NFCINIT_CLI_TRACE_LATENCY_HISTOGRAM_H
#define NFCINIT_CLI_TRACE_LATENCY_HISTOGRAM_H

#include <cstdint>
#include <vector>

class Latency_Histogram {
 public:
  void Add(std::uint64_t micros);

  std::uint64_t Count() const { return count_; }
  std::uint64_t Minimum() const { return minimum_; }
  std::uint64_t Maximum() const { return maximum_; }

  // The nearest-rank percentile: the smallest time that at least percent
  // of the times do not exceed.  0 when there are none.
  std::uint64_t Percentile(double percent) const;

 private:
  std::vector<std::uint64_t> buckets_;
  std::uint64_t count_ = 0;
  std::uint64_t minimum_ = 0;
  std::uint64_t maximum_ = 0;
};

#endif
