/*
 * Sorts times into log-linear buckets and works out percentiles, differences and merges from the
 * bucket counts. Recording threads update the atomic counters of LatencyHistogram; Snapshot copies
 * them into a plain HistogramCounts, which Since and Percentile then read without atomics.
 * BucketLow undoes BucketOf at a bucket's lower edge, so the two must change together. An empty
 * histogram keeps min_ at UINT64_MAX and max_ at 0, so plain comparisons settle the extremes for a
 * first value or a merge.
 */
#include "strellix/measure/latency_histogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace strellix {

namespace {

int HighBit(uint64_t v) {
    int bit = 63;
    while (bit > 0 && (v >> bit) == 0) --bit;
    return bit;
}

}  // namespace

HistogramCounts::HistogramCounts() : buckets_(kBucketCount, 0) {}

int HistogramCounts::BucketOf(uint64_t us) {
    if (us < kSubCount) return static_cast<int>(us);
    // From 128 up the exponent is at least 7, so the shift below is never negative. For 1000 the
    // exponent is 9: 1000 >> 2 is 250, less 128 leaves sub 122, and the bucket is 128 + 2 * 128 +
    // 122 = 506.
    const int exponent = HighBit(us);
    if (exponent > kTopExponent) return kBucketCount - 1;
    const uint64_t sub = (us >> (exponent - kSubBits)) - kSubCount;
    return static_cast<int>(kSubCount + (exponent - kSubBits) * kSubCount + sub);
}

// Bucket 506 gives octave 378 / 128 = 2 and sub 506 % 128 = 122, hence (128 + 122) << 2 = 1000.
// The remainder needs no offset because the one-value buckets also number kSubCount.
uint64_t HistogramCounts::BucketLow(int bucket) {
    if (bucket < static_cast<int>(kSubCount)) return static_cast<uint64_t>(bucket);
    const int octave = (bucket - static_cast<int>(kSubCount)) / static_cast<int>(kSubCount);
    const uint64_t sub = static_cast<uint64_t>(bucket) % kSubCount;
    return (kSubCount + sub) << octave;
}

uint64_t HistogramCounts::BucketValue(int bucket) {
    if (bucket < static_cast<int>(kSubCount)) return static_cast<uint64_t>(bucket);
    const int octave = (bucket - static_cast<int>(kSubCount)) / static_cast<int>(kSubCount);
    return BucketLow(bucket) + ((uint64_t{1} << octave) >> 1);
}

uint64_t HistogramCounts::BucketHigh(int bucket) {
    return bucket + 1 < kBucketCount ? BucketLow(bucket + 1) - 1 : UINT64_MAX;
}

bool HistogramCounts::FromParts(std::vector<uint64_t> buckets, uint64_t sum, uint64_t min,
                                uint64_t max, HistogramCounts& out, std::string& error) {
    if (buckets.size() != static_cast<size_t>(kBucketCount)) {
        error = "the histogram has " + std::to_string(buckets.size()) + " buckets, not " +
                std::to_string(kBucketCount);
        return false;
    }
    // Built in a local, so rejected parts leave `out` as it was.
    HistogramCounts h;
    int first = -1, last = -1;
    for (int i = 0; i < kBucketCount; ++i) {
        if (buckets[i] == 0) continue;
        if (h.count_ + buckets[i] < h.count_) {
            error = "the histogram's counts overflow";
            return false;
        }
        h.count_ += buckets[i];
        if (first < 0) first = i;
        last = i;
    }
    // An empty histogram must come with zeros, but min_ keeps its UINT64_MAX default: a stored 0
    // would win every later Merge.
    if (first < 0) {
        if (sum != 0 || min != 0 || max != 0) {
            error = "an empty histogram with values";
            return false;
        }
    } else {
        if (min < BucketLow(first) || min > BucketHigh(first) || max < BucketLow(last) ||
            max > BucketHigh(last)) {
            error = "the histogram's min or max lies outside its outermost buckets";
            return false;
        }
        h.min_ = min;
        h.max_ = max;
        h.sum_ = sum;
    }
    h.buckets_ = std::move(buckets);
    out = std::move(h);
    return true;
}

void HistogramCounts::Add(uint64_t us) {
    ++buckets_[BucketOf(us)];
    ++count_;
    sum_ += us;
    min_ = std::min(min_, us);
    max_ = std::max(max_, us);
}

void HistogramCounts::Merge(const HistogramCounts& other) {
    for (int i = 0; i < kBucketCount; ++i) buckets_[i] += other.buckets_[i];
    count_ += other.count_;
    sum_ += other.sum_;
    min_ = std::min(min_, other.min_);
    max_ = std::max(max_, other.max_);
}

HistogramCounts HistogramCounts::Since(const HistogramCounts& earlier) const {
    HistogramCounts d;
    int first = -1, last = -1;
    for (int i = 0; i < kBucketCount; ++i) {
        // A copy taken while recording may see a bucket ahead of the total; never below 0.
        d.buckets_[i] = buckets_[i] > earlier.buckets_[i] ? buckets_[i] - earlier.buckets_[i] : 0;
        if (d.buckets_[i] == 0) continue;
        d.count_ += d.buckets_[i];
        if (first < 0) first = i;
        last = i;
    }
    d.sum_ = sum_ > earlier.sum_ ? sum_ - earlier.sum_ : 0;
    if (first >= 0) {
        // The interval's exact extremes are unknown, so bucket edges stand in, tightened by the
        // extremes of the whole recording. The last bucket has no upper edge, which leaves max_
        // alone.
        d.min_ = std::max(BucketLow(first), Min());
        d.max_ = last + 1 < kBucketCount ? std::min(BucketLow(last + 1) - 1, max_) : max_;
    }
    return d;
}

uint64_t HistogramCounts::Percentile(double percent) const {
    if (count_ == 0) return 0;
    percent = std::clamp(percent, 0.0, 100.0);
    uint64_t rank = static_cast<uint64_t>(std::ceil(percent / 100.0 * static_cast<double>(count_)));
    rank = std::clamp<uint64_t>(rank, 1, count_);
    uint64_t seen = 0;
    for (int i = 0; i < kBucketCount; ++i) {
        seen += buckets_[i];
        // A snapshot taken during recording can count a value whose min or max is not stored yet,
        // leaving max_ below Min(). std::clamp needs its bounds in order, so the upper one is
        // raised to at least Min().
        if (seen >= rank) return std::clamp(BucketValue(i), Min(), std::max(Min(), max_));
    }
    return max_;
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (int i = 0; i < HistogramCounts::kBucketCount; ++i) {
        const uint64_t n = other.buckets_[i].load(std::memory_order_relaxed);
        if (n != 0) buckets_[i].fetch_add(n, std::memory_order_relaxed);
    }
    sum_.fetch_add(other.sum_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const uint64_t otherMin = other.min_.load(std::memory_order_relaxed);
    uint64_t seen = min_.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once this minimum is stored or another
    // thread has stored one as low. An empty `other` offers UINT64_MAX and changes nothing.
    while (otherMin < seen && !min_.compare_exchange_weak(seen, otherMin)) {
    }
    const uint64_t otherMax = other.max_.load(std::memory_order_relaxed);
    seen = max_.load(std::memory_order_relaxed);
    while (otherMax > seen && !max_.compare_exchange_weak(seen, otherMax)) {
    }
}

HistogramCounts LatencyHistogram::Snapshot() const {
    HistogramCounts s;
    for (int i = 0; i < HistogramCounts::kBucketCount; ++i) {
        s.buckets_[i] = buckets_[i].load(std::memory_order_relaxed);
        // Totalled from the copied buckets, so count and buckets of one copy agree even while
        // Record runs.
        s.count_ += s.buckets_[i];
    }
    s.sum_ = sum_.load(std::memory_order_relaxed);
    s.min_ = min_.load(std::memory_order_relaxed);
    s.max_ = max_.load(std::memory_order_relaxed);
    if (s.count_ == 0) {
        s.min_ = UINT64_MAX;
        s.max_ = 0;
    }
    return s;
}

void LatencyHistogram::Reset() {
    for (auto& bucket : buckets_) bucket.store(0, std::memory_order_relaxed);
    sum_.store(0, std::memory_order_relaxed);
    min_.store(UINT64_MAX, std::memory_order_relaxed);
    max_.store(0, std::memory_order_relaxed);
}

}  // namespace strellix
