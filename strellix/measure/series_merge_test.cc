/*
 * Checks the histograms and the merging of series built on them. The histogram tests cover the way
 * from a whole histogram to its sparse form and back, sparse sums, and the refusal of parts that
 * contradict each other. The merge tests build rows with Row, whose figures follow from the number
 * of sends, feed them to a SeriesMerger run by run and compare each merged second with sums worked
 * out by hand.
 */
#include "strellix/measure/series_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/sparse_histogram.h"

namespace strellix {
namespace {

TEST(SparseHistogramTest, KeepsEveryCountOfAWholeHistogram) {
    HistogramCounts whole;
    for (uint64_t us : {0u, 5u, 5u, 130u, 1000u, 1001u, 70000u, 4000000000u}) whole.Add(us);
    whole.Add(UINT64_MAX);  // the last bucket
    const SparseHistogram sparse = SparseHistogram::Of(whole);
    EXPECT_EQ(sparse.Count(), whole.Count());
    EXPECT_EQ(sparse.Buckets().size(), 7u);  // 5 twice; 1000 and 1001 share a bucket
    const HistogramCounts back = sparse.Dense();
    // Walks the empty buckets too, so a count that came back in the wrong place would show up.
    for (int b = 0; b < HistogramCounts::kBucketCount; ++b) {
        ASSERT_EQ(back.BucketCount(b), whole.BucketCount(b)) << b;
    }
    // Dense takes its min and max from bucket bounds, not from the exact times added above; the
    // percentiles must come out the same all the same.
    for (double p : {1.0, 25.0, 50.0, 75.0, 99.0}) {
        EXPECT_EQ(back.Percentile(p), whole.Percentile(p)) << p;
    }
}

TEST(SparseHistogramTest, AddAndMergeInAnyOrder) {
    SparseHistogram a, b;
    a.Add(10, 1);
    a.Add(300, 2);
    // Has to be inserted between 10 and 300, since the buckets stay in ascending order.
    a.Add(20, 3);  // before the last one
    a.Add(10, 4);  // again
    a.Add(7, 0);   // nothing
    b.Add(20, 5);
    b.Add(3000, 6);
    a.Merge(b);
    // Bucket 10 holds 1 + 4 and bucket 20 holds 3 + 5. Bucket 7 is absent because adding 0 must
    // not leave an entry with a zero count.
    const std::vector<BucketCount> expected = {{10, 5}, {20, 8}, {300, 2}, {3000, 6}};
    EXPECT_EQ(a.Buckets(), expected);
    // 5 + 8 + 2 + 6: the total kept beside the buckets has to follow both Add and Merge.
    EXPECT_EQ(a.Count(), 21u);
}

TEST(LatencyHistogramTest, FromPartsRefusesPartsThatDoNotFit) {
    std::vector<uint64_t> buckets(HistogramCounts::kBucketCount, 0);
    buckets[HistogramCounts::BucketOf(1000)] = 2;
    // The smallest time that shares a bucket with 1000. One less lies in the bucket below, which
    // is empty here, so it cannot be the min of these counts.
    const int low = static_cast<int>(HistogramCounts::BucketLow(HistogramCounts::BucketOf(1000)));
    // Each case after the first breaks one rule: a min below or a max above the filled bucket, a
    // wrong number of buckets, a sum without any counts, and a total too large for 64 bits. In the
    // last, each bucket holds 2^63, so two of them already wrap to 0.
    const struct {
        std::vector<uint64_t> buckets;
        uint64_t sum, min, max;
        const char* error;  // "" : fits
    } cases[] = {
        {buckets, 2000, 1000, 1001, ""},
        {buckets, 2000, static_cast<uint64_t>(low) - 1, 1001, "outside its outermost buckets"},
        {buckets, 2000, 1000, 5000, "outside its outermost buckets"},
        {std::vector<uint64_t>(10, 0), 0, 0, 0, "buckets, not"},
        {std::vector<uint64_t>(HistogramCounts::kBucketCount, 0), 5, 0, 0, "empty histogram"},
        {std::vector<uint64_t>(HistogramCounts::kBucketCount, UINT64_MAX / 2 + 1), 0, 0, 0,
         "overflow"},
    };
    for (const auto& c : cases) {
        HistogramCounts out;
        std::string error;
        const bool fits = HistogramCounts::FromParts(c.buckets, c.sum, c.min, c.max, out, error);
        EXPECT_EQ(fits, std::string(c.error).empty()) << c.error;
        if (fits) {
            EXPECT_EQ(out.Count(), 2u);
            EXPECT_EQ(out.Sum(), 2000u);
            EXPECT_EQ(out.Min(), 1000u);
        } else {
            // Looks for a part of the message only, so the rest of its wording may change.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// Derives the figures from `sent` so that sums can be checked by hand: 100 sends give a backlog of
// 10, 10 late sends and a latest send of 1000 us. The queue is 1 in each row, so a merged queue
// counts the rows that met. The known flags keep their defaults.
SeriesRow Row(double endS, int64_t sent, SeriesPhase phase, std::vector<uint64_t> placedUs) {
    SeriesRow r;
    r.endS = endS;
    r.spanS = 1;
    r.asked = sent;
    r.targetRate = static_cast<int32_t>(sent);
    r.sent = sent;
    r.replies = sent;
    r.queue = 1;
    r.backlog = static_cast<double>(sent) / 10;
    r.lateSends = sent / 10;
    r.lateMaxUs = static_cast<uint64_t>(sent) * 10;
    r.phase = phase;
    HistogramCounts placed;
    for (uint64_t us : placedUs) placed.Add(us);
    r.placed = SparseHistogram::Of(placed);
    r.placedCount = placed.Count();
    return r;
}

TEST(SeriesMergeTest, RowsMeetInTheWallClockSecondOfTheirMiddle) {
    constexpr int64_t kSecond = 1000000;
    const int64_t t0 = 1'800'000'000 * kSecond;
    // Run a starts 0.2 s into second t0, run b 0.9 s into it: b's first row (t0+0.9..t0+1.9)
    // has its middle in the next second, beside a's second row.
    const std::vector<SeriesRow> a = {Row(1, 10, SeriesPhase::kRun, {1000, 1000}),
                                      Row(2, 20, SeriesPhase::kRun, {1000, 1000, 1000, 1000}),
                                      Row(3, 30, SeriesPhase::kHold, {1000})};
    const std::vector<SeriesRow> b = {Row(1, 100, SeriesPhase::kRun, {9000, 9000, 9000, 9000}),
                                      Row(2, 200, SeriesPhase::kRun, {50000})};
    SeriesMerger merger;
    // Run a's middles lie at 0.7, 1.7 and 2.7 s after t0 and run b's at 1.4 and 2.4 s, so the
    // second rows of both runs do not meet: a's second meets b's first, and a's third meets b's
    // second.
    merger.Add(t0 + kSecond / 5, a);
    merger.Add(t0 + 9 * kSecond / 10, b);
    // With run a's start as origin, second t0 ends at 1 - 0.2 = 0.8 s.
    const std::vector<SeriesRow> merged = merger.Rows(t0 + kSecond / 5);
    ASSERT_EQ(merged.size(), 3u);
    // Percentiles are reported as the value of a bucket, so an expected time has to pass through
    // the same rounding.
    const auto v = [](uint64_t us) {
        return HistogramCounts::BucketValue(HistogramCounts::BucketOf(us));
    };
    // The third second joins one time of 1 ms with one of 50 ms, so the median is the lower and
    // p99 the higher; its rows are kHold and kRun, hence kMixed.
    const struct {
        double endS;
        int64_t sent;
        uint64_t placed, p50, p99;
        SeriesPhase phase;
    } expected[] = {
        {0.8, 10, 2, v(1000), v(1000), SeriesPhase::kRun},
        // 4 times of 1 ms and 4 of 9 ms: the median is a 1 ms time, p99 a 9 ms one.
        {1.8, 120, 8, v(1000), v(9000), SeriesPhase::kRun},
        {2.8, 230, 2, v(1000), v(50000), SeriesPhase::kMixed},
    };
    for (size_t i = 0; i < merged.size(); ++i) {
        const SeriesRow& m = merged[i];
        EXPECT_NEAR(m.endS, expected[i].endS, 1e-9) << i;
        EXPECT_EQ(m.spanS, 1.0);
        EXPECT_EQ(m.sent, expected[i].sent) << i;
        EXPECT_EQ(m.replies, expected[i].sent) << i;
        EXPECT_EQ(m.targetRate, expected[i].sent) << i;
        EXPECT_EQ(m.placedCount, expected[i].placed) << i;
        EXPECT_EQ(m.placedP50Us, expected[i].p50) << i;
        EXPECT_EQ(m.placedP99Us, expected[i].p99) << i;
        EXPECT_EQ(m.phase, expected[i].phase) << i;
    }
    EXPECT_EQ(merged[1].queue, 2);
    // Backlogs and late sends add up; the most delayed send is the most delayed of either run.
    const struct {
        double backlog;
        int64_t late;
        uint64_t lateMaxUs;
    } figures[] = {{1, 1, 100}, {12, 12, 1000}, {23, 23, 2000}};
    for (size_t i = 0; i < merged.size(); ++i) {
        EXPECT_DOUBLE_EQ(merged[i].backlog, figures[i].backlog) << i;
        EXPECT_EQ(merged[i].lateSends, figures[i].late) << i;
        EXPECT_EQ(merged[i].lateMaxUs, figures[i].lateMaxUs) << i;
        EXPECT_TRUE(merged[i].backlogKnown && merged[i].lateKnown) << i;
    }
}

TEST(SeriesMergeTest, ASecondWithARowOfAnEarlierVersionDoesNotKnowItsNewFigures) {
    constexpr int64_t kSecond = 1000000;
    const int64_t t0 = 1'800'000'000 * kSecond;
    SeriesRow old = Row(1, 10, SeriesPhase::kRun, {});
    // One row that lacks the figures is enough to make the sum of its second unknown.
    old.backlogKnown = old.lateKnown = false;
    old.lateSends = 0;
    old.lateMaxUs = 0;
    SeriesMerger merger;
    // The second row has no partner in the other run, which shows that the loss of knowledge stays
    // within one second.
    merger.Add(t0, {Row(1, 50, SeriesPhase::kRun, {}), Row(2, 50, SeriesPhase::kRun, {})});
    merger.Add(t0, {old});
    const std::vector<SeriesRow> merged = merger.Rows(t0);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_FALSE(merged[0].backlogKnown);
    EXPECT_FALSE(merged[0].lateKnown);
    // The plain counts are still added, 50 + 10, whatever the flags say.
    EXPECT_EQ(merged[0].sent, 60);
    EXPECT_TRUE(merged[1].backlogKnown && merged[1].lateKnown);
    EXPECT_EQ(merged[1].lateSends, 5);
}

}  // namespace
}  // namespace strellix
