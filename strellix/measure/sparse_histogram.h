// The non-empty buckets of a histogram (latency_histogram.h), for keeping one histogram per
// second of a run without the fixed size of a whole one.
//
// Thread safety: a plain value.
#ifndef STRELLIX_MEASURE_SPARSE_HISTOGRAM_H_
#define STRELLIX_MEASURE_SPARSE_HISTOGRAM_H_

#include <cstdint>
#include <vector>

namespace strellix {

class HistogramCounts;

struct BucketCount {
    uint32_t bucket = 0;  // index in the layout of HistogramCounts
    uint64_t count = 0;   // above 0
    bool operator==(const BucketCount&) const = default;
};

class SparseHistogram {
public:
    SparseHistogram() = default;
    // The non-empty buckets of `counts`, in ascending order of bucket.
    static SparseHistogram Of(const HistogramCounts& counts);

    // From buckets in strictly ascending order of bucket with counts above 0.
    explicit SparseHistogram(std::vector<BucketCount> ascending);

    const std::vector<BucketCount>& Buckets() const { return buckets_; }
    uint64_t Count() const { return count_; }
    // Adds `n` to `bucket` (any order; a bucket may come again). The bucket must be below
    // HistogramCounts::kBucketCount.
    void Add(uint32_t bucket, uint64_t n);
    // Adds every count of `other`.
    void Merge(const SparseHistogram& other);
    // The whole histogram: its min and max are the bounds of its outermost buckets, its sum
    // the sum of their reported values.
    HistogramCounts Dense() const;

private:
    std::vector<BucketCount> buckets_;  // ascending, no zero counts
    uint64_t count_ = 0;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_SPARSE_HISTOGRAM_H_
