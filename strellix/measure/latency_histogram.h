// A log-linear histogram of times in whole microseconds, for percentiles of response times.
//
// Layout: values below 128 µs have a bucket each; above, every power of two is split into 128
// equal buckets, so a bucket is never wider than 1/128 (0.78%) of its lower bound and the
// value reported for it (its midpoint) is within 0.4% of every value it holds. The buckets
// reach 2^32 µs (71 minutes); larger values count in the last bucket, and the exact maximum is
// kept beside the buckets. The memory is fixed: kBucketCount counters, about 26 KiB.
//
// Thread safety: Record may be called from any number of threads at once without a lock
// (relaxed atomic increments); Snapshot may run meanwhile and sees each counter at some
// moment of the recording. Reset must not race with Record of values that should count.
#ifndef STRELLIX_MEASURE_LATENCY_HISTOGRAM_H_
#define STRELLIX_MEASURE_LATENCY_HISTOGRAM_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace strellix {

// A plain copy of a histogram's counts: percentiles, merging and differences of two copies.
class HistogramCounts {
public:
    static constexpr int kSubBits = 7;
    static constexpr uint64_t kSubCount = 1u << kSubBits;  // buckets per power of two
    static constexpr int kTopExponent = 31;                // the last power of two split
    static constexpr int kBucketCount =
        static_cast<int>(kSubCount + (kTopExponent - kSubBits + 1) * kSubCount);

    HistogramCounts();

    // The bucket that holds `us`.
    static int BucketOf(uint64_t us);
    // The smallest value of `bucket` and the value reported for it (the midpoint, rounded).
    static uint64_t BucketLow(int bucket);
    static uint64_t BucketValue(int bucket);
    // The largest value `bucket` holds (the last bucket: every larger value too).
    static uint64_t BucketHigh(int bucket);

    // A histogram from stored parts (a results file): `buckets` of kBucketCount counts, the
    // sum of the values and the exact extremes. Returns false with `error` when the parts do
    // not fit together (a count of buckets other than kBucketCount, extremes outside the
    // outermost non-empty buckets, or counts that overflow).
    static bool FromParts(std::vector<uint64_t> buckets, uint64_t sum, uint64_t min, uint64_t max,
                          HistogramCounts& out, std::string& error);

    // Adds one value (tests, merging by hand).
    void Add(uint64_t us);
    // Adds every count of `other`; min and max cover both.
    void Merge(const HistogramCounts& other);
    // The counts added after `earlier` was taken from the same histogram (a histogram of the
    // interval). Its min and max are the bounds of its outermost non-empty buckets.
    HistogramCounts Since(const HistogramCounts& earlier) const;

    uint64_t Count() const { return count_; }
    uint64_t Sum() const { return sum_; }
    uint64_t BucketCount(int bucket) const { return buckets_[bucket]; }
    uint64_t Min() const { return count_ == 0 ? 0 : min_; }
    uint64_t Max() const { return max_; }
    double Mean() const { return count_ == 0 ? 0.0 : static_cast<double>(sum_) / count_; }
    // The value at `percent` (0 to 100) of the values: the reported value of the bucket that
    // holds the value of rank ceil(percent/100 * count) (at least 1), kept within [Min, Max].
    // 0 when the histogram is empty.
    uint64_t Percentile(double percent) const;

private:
    friend class LatencyHistogram;
    std::vector<uint64_t> buckets_;
    uint64_t count_ = 0;
    uint64_t sum_ = 0;
    uint64_t min_ = UINT64_MAX;
    uint64_t max_ = 0;
};

class LatencyHistogram {
public:
    LatencyHistogram() = default;
    LatencyHistogram(const LatencyHistogram&) = delete;
    LatencyHistogram& operator=(const LatencyHistogram&) = delete;

    // Counts one time. Lock-free: an increment of its bucket and of the sum, and a compare
    // loop on min or max only when the value is a new extreme.
    void Record(uint64_t us) {
        buckets_[HistogramCounts::BucketOf(us)].fetch_add(1, std::memory_order_relaxed);
        sum_.fetch_add(us, std::memory_order_relaxed);
        uint64_t seen = min_.load(std::memory_order_relaxed);
        while (us < seen && !min_.compare_exchange_weak(seen, us, std::memory_order_relaxed)) {
        }
        seen = max_.load(std::memory_order_relaxed);
        while (us > seen && !max_.compare_exchange_weak(seen, us, std::memory_order_relaxed)) {
        }
    }

    // Adds the counts of `other` (which may be recorded meanwhile).
    void Merge(const LatencyHistogram& other);
    HistogramCounts Snapshot() const;
    void Reset();

private:
    std::atomic<uint64_t> buckets_[HistogramCounts::kBucketCount] = {};
    std::atomic<uint64_t> sum_{0};
    std::atomic<uint64_t> min_{UINT64_MAX};
    std::atomic<uint64_t> max_{0};
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_LATENCY_HISTOGRAM_H_
