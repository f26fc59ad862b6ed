/*
 * Keeps a histogram as a sorted list of its non-empty buckets together with a running total, and
 * expands it again on request. Add and Merge preserve the ascending order and also depend on it,
 * one for its binary search and the other for walking two lists side by side. Dense takes its
 * limits from the first and last entries, so it needs the same order.
 */
#include "strellix/measure/sparse_histogram.h"

#include <algorithm>
#include <string>
#include <utility>

#include "strellix/measure/latency_histogram.h"

namespace strellix {

SparseHistogram SparseHistogram::Of(const HistogramCounts& counts) {
    SparseHistogram s;
    for (int i = 0; i < HistogramCounts::kBucketCount; ++i) {
        const uint64_t n = counts.BucketCount(i);
        // An entry with a zero count would break the class's rule and could shift the outermost
        // buckets that Dense relies on.
        if (n == 0) continue;
        s.buckets_.push_back({static_cast<uint32_t>(i), n});
        s.count_ += n;
    }
    return s;
}

// Only the total is worked out here; order and non-zero counts are up to the caller.
SparseHistogram::SparseHistogram(std::vector<BucketCount> ascending)
    : buckets_(std::move(ascending)) {
    for (const BucketCount& b : buckets_) count_ += b.count;
}

void SparseHistogram::Add(uint32_t bucket, uint64_t n) {
    if (n == 0) return;
    count_ += n;
    // Buckets mostly come in ascending order: the search starts from the back.
    if (buckets_.empty() || buckets_.back().bucket < bucket) {
        buckets_.push_back({bucket, n});
        return;
    }
    // Adding bucket 20 to {10, 300} finds 300, the first entry not below 20, and inserts in front
    // of it.
    const auto at =
        std::lower_bound(buckets_.begin(), buckets_.end(), bucket,
                         [](const BucketCount& b, uint32_t wanted) { return b.bucket < wanted; });
    if (at != buckets_.end() && at->bucket == bucket) {
        at->count += n;
    } else {
        buckets_.insert(at, {bucket, n});
    }
}

void SparseHistogram::Merge(const SparseHistogram& other) {
    if (other.buckets_.empty()) return;
    if (buckets_.empty()) {
        *this = other;
        return;
    }
    // The total is complete from here on, so neither way out below touches it again.
    count_ += other.count_;
    // Histograms of the same kind mostly share their buckets: the counts are added where they
    // are until a bucket of `other` is missing here, and only then is a new vector made.
    auto a = buckets_.begin();
    auto b = other.buckets_.begin();
    for (; b != other.buckets_.end(); ++b) {
        while (a != buckets_.end() && a->bucket < b->bucket) ++a;
        // On leaving, everything before a already has its counts from `other`, and b is the first
        // bucket still to be placed.
        if (a == buckets_.end() || a->bucket != b->bucket) break;
        a->count += b->count;
    }
    if (b == other.buckets_.end()) return;
    std::vector<BucketCount> merged;
    merged.reserve(buckets_.size() + static_cast<size_t>(other.buckets_.end() - b));
    // The finished part is copied as it is; adding it from `other` again would count it twice.
    merged.assign(buckets_.begin(), a);
    while (a != buckets_.end() || b != other.buckets_.end()) {
        if (b == other.buckets_.end() || (a != buckets_.end() && a->bucket < b->bucket)) {
            merged.push_back(*a++);
        } else if (a == buckets_.end() || b->bucket < a->bucket) {
            merged.push_back(*b++);
        } else {
            // Both iterators are valid here and the buckets equal, since the branches above take
            // the cases where one list has ended.
            merged.push_back({a->bucket, a->count + b->count});
            ++a;
            ++b;
        }
    }
    buckets_ = std::move(merged);
}

HistogramCounts SparseHistogram::Dense() const {
    // front() and back() below need at least one entry.
    if (buckets_.empty()) return HistogramCounts();
    std::vector<uint64_t> dense(HistogramCounts::kBucketCount, 0);
    uint64_t sum = 0;
    for (const BucketCount& b : buckets_) {
        const int bucket = static_cast<int>(b.bucket);
        dense[bucket] = b.count;
        // The exact times are gone, so each count is weighted with the value its bucket reports.
        sum += b.count * HistogramCounts::BucketValue(bucket);
    }
    const int first = static_cast<int>(buckets_.front().bucket);
    const int last = static_cast<int>(buckets_.back().bucket);
    HistogramCounts out;
    std::string error;
    HistogramCounts::FromParts(std::move(dense), sum, HistogramCounts::BucketLow(first),
                               HistogramCounts::BucketHigh(last), out, error);
    return out;
}

}  // namespace strellix
