/*
 * Checks the histogram's bucket error, percentiles, merging, interval differences and concurrent
 * recording. Most checks record into a LatencyHistogram and judge the Snapshot, with tolerances
 * where a bucket's midpoint is reported and exact equality for counts and recorded extremes.
 */
#include "strellix/measure/latency_histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace strellix {
namespace {

TEST(LatencyHistogramTest, EveryValueFromOneMicrosecondToAnHourIsWithinOnePercent) {
    // Geometric steps cover every octave; the odd factor lands on varied buckets.
    for (double v = 1; v <= 3600e6; v *= 1.0137) {
        // Starting at 1 keeps the division by `us` below defined, and the upper limit stays under
        // 2^32, where buckets still have bounded width. Zero and UINT64_MAX are therefore checked
        // after the loop.
        const uint64_t us = static_cast<uint64_t>(v);
        const int bucket = HistogramCounts::BucketOf(us);
        ASSERT_LE(HistogramCounts::BucketLow(bucket), us) << us;
        const double reported = static_cast<double>(HistogramCounts::BucketValue(bucket));
        ASSERT_LE(std::fabs(reported - us) / us, 0.01) << us;
    }
    EXPECT_EQ(HistogramCounts::BucketOf(0), 0);
    EXPECT_EQ(HistogramCounts::BucketOf(UINT64_MAX), HistogramCounts::kBucketCount - 1);
}

TEST(LatencyHistogramTest, PercentilesOfAKnownSpread) {
    LatencyHistogram h;
    for (uint64_t us = 1; us <= 10000; ++us) h.Record(us * 100);  // 100 µs .. 1 s
    const HistogramCounts c = h.Snapshot();
    EXPECT_EQ(c.Count(), 10000u);
    EXPECT_EQ(c.Min(), 100u);
    EXPECT_EQ(c.Max(), 1000000u);
    EXPECT_NEAR(c.Mean(), 500050.0, 0.5);
    const struct {
        double percent;
        double expected;
    } cases[] = {{50, 500000}, {90, 900000}, {99, 990000}, {99.9, 999000}, {100, 1000000}};
    for (const auto& k : cases) {
        // At 50 percent the rank is 5000 and the value 500000, whose bucket starts at 499712 and
        // is 2048 wide; the reported 500736 is 0.15% off. At 100 percent the midpoint 1001472 is
        // cut to the maximum.
        EXPECT_NEAR(static_cast<double>(c.Percentile(k.percent)), k.expected, k.expected * 0.01)
            << k.percent;
    }
    EXPECT_EQ(c.Percentile(0), 100u);  // never below the minimum
}

TEST(LatencyHistogramTest, EmptyAndSingleValue) {
    LatencyHistogram h;
    HistogramCounts c = h.Snapshot();
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_EQ(c.Percentile(99), 0u);
    EXPECT_EQ(c.Min(), 0u);
    // 12345 falls in the bucket from 12288 to 12351 with midpoint 12320, so only the clamp to the
    // extremes returns the value itself.
    h.Record(12345);
    c = h.Snapshot();
    // One value: every percentile is that value, not its bucket's midpoint.
    EXPECT_EQ(c.Percentile(50), 12345u);
    EXPECT_EQ(c.Percentile(99.9), 12345u);
    h.Reset();
    EXPECT_EQ(h.Snapshot().Count(), 0u);
}

TEST(LatencyHistogramTest, MergeAndSinceAreTheSumAndTheDifference) {
    LatencyHistogram a, b;
    for (uint64_t v = 1; v <= 1000; ++v) a.Record(v);
    const HistogramCounts before = a.Snapshot();
    for (uint64_t v = 5000; v < 6000; ++v) a.Record(v);
    const HistogramCounts interval = a.Snapshot().Since(before);
    EXPECT_EQ(interval.Count(), 1000u);
    // The interval's minimum is a bucket edge: 5000 lies in the bucket that starts at 4992.
    EXPECT_GE(interval.Min(), 4990u);
    EXPECT_NEAR(static_cast<double>(interval.Percentile(50)), 5500, 55);

    b.Record(7);
    b.Record(2000000);
    a.Merge(b);
    const HistogramCounts merged = a.Snapshot();
    EXPECT_EQ(merged.Count(), 2002u);
    EXPECT_EQ(merged.Max(), 2000000u);

    HistogramCounts x, y;
    x.Add(10);
    y.Add(20);
    x.Merge(y);
    EXPECT_EQ(x.Count(), 2u);
    EXPECT_EQ(x.Min(), 10u);
    EXPECT_EQ(x.Max(), 20u);
}

TEST(LatencyHistogramTest, ConcurrentRecordingLosesNothing) {
    LatencyHistogram h;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&h, t] {
            for (uint64_t i = 0; i < 20000; ++i) h.Record(i * 7 + static_cast<uint64_t>(t));
        });
    }
    // Snapshots while recording see partial counts but never more than was recorded.
    for (int i = 0; i < 20; ++i) EXPECT_LE(h.Snapshot().Count(), 80000u);
    // The snapshot checks use EXPECT, so a failure still reaches these joins; returning early
    // would destroy joinable threads and terminate the program. Joining also makes every relaxed
    // increment visible to the final snapshot.
    for (auto& thread : threads) thread.join();
    const HistogramCounts c = h.Snapshot();
    EXPECT_EQ(c.Count(), 80000u);
    EXPECT_EQ(c.Min(), 0u);
    EXPECT_EQ(c.Max(), 19999u * 7 + 3);
}

}  // namespace
}  // namespace strellix
