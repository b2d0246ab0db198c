#include "latency_histogram.h"

#include <algorithm>
#include <cmath>

namespace {

// Times below 2^12 have a bucket each; each power of two above has 2^11.
constexpr int kExactBits = 12;
constexpr int kSubBits = 11;
constexpr std::uint64_t kExact = std::uint64_t{1} << kExactBits;
constexpr std::uint64_t kSub = std::uint64_t{1} << kSubBits;

int Top_Bit(std::uint64_t value) {
  int bit = 0;
  while ((value >>= 1) != 0) ++bit;
  return bit;
}

std::size_t Bucket_Of(std::uint64_t micros) {
  if (micros < kExact) return static_cast<std::size_t>(micros);
  //   5000 = 1 0011 1000 1000b: top bit 12, shift 1, 2500 - 2048 = 452,
  //   bucket 4096 + 0 * 2048 + 452, which starts at 5000 (2500 << 1).
  const int top = Top_Bit(micros);
  const int shift = top - kSubBits;
  return static_cast<std::size_t>(kExact + static_cast<std::uint64_t>(top - kExactBits) * kSub +
                                  ((micros >> shift) - kSub));
}

std::uint64_t Bucket_Start(std::size_t bucket) {
  if (bucket < kExact) return bucket;
  const std::uint64_t above = bucket - kExact;
  const int top = static_cast<int>(above / kSub) + kExactBits;
  return (kSub + above % kSub) << (top - kSubBits);
}

}  // namespace

void Latency_Histogram::Add(std::uint64_t micros) {
  const std::size_t bucket = Bucket_Of(micros);
  if (bucket >= buckets_.size()) buckets_.resize(bucket + 1, 0);
  ++buckets_[bucket];
  minimum_ = count_ == 0 || micros < minimum_ ? micros : minimum_;
  maximum_ = count_ == 0 || micros > maximum_ ? micros : maximum_;
  ++count_;
}

std::uint64_t Latency_Histogram::Percentile(double percent) const {
  if (count_ == 0) return 0;
  const auto rank = static_cast<std::uint64_t>(
      std::max(1.0, std::ceil(percent / 100.0 * static_cast<double>(count_))));
  // The least and the greatest are known exactly, whatever their buckets.
  if (rank == 1) return minimum_;
  if (rank >= count_) return maximum_;
  std::uint64_t seen = 0;
  for (std::size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    seen += buckets_[bucket];
    if (seen >= rank) {
      const std::uint64_t start = Bucket_Start(bucket);
      return start < minimum_ ? minimum_ : (start > maximum_ ? maximum_ : start);
    }
  }
  return maximum_;
}
