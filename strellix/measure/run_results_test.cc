#include "strellix/measure/run_results.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"

namespace strellix {
namespace {

// A run clock in microseconds, moved by the test.
std::atomic<int64_t> fakeUs{0};
int64_t FakeCounter() { return fakeUs.load(); }
LocalMoment FixedMoment() { return LocalMoment{0, 5}; }

class RunResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeUs = 0;
        stats_.ResetForRun(1, true);
        stats_.StartRunClock();
    }
    TransactionLog log_{"rr_transactions.log", "rr_search.log", &FixedMoment};
    RunStatistics stats_{Stopwatch(&FakeCounter, 1000000)};
};

TEST_F(RunResultsTest, TimesInMicrosecondsFromTheSendAndFromTheIntendedTime) {
    fakeUs = 1234;
    stats_.RecordSend(1, 1000);  // 234 µs late: not counted as late
    fakeUs = 5000;
    stats_.RecordSend(2, 1500);  // 3.5 ms late
    stats_.RecordSend(3, 9000);  // early (a burst): measured from the real send
    stats_.RecordSend(4);        // no intended time
    fakeUs = 8000;
    stats_.RecordReply(1, 77, 3);  // placed: 6766 µs, 7000 from the intended time
    stats_.RecordReply(2, 0, 5);   // error: 3000 µs, 6500 from the intended time
    EXPECT_TRUE(stats_.RecordPlacement(3, 78));
    stats_.RecordReply(4, 0, 3);  // a kill reply: no time

    const RunResults& r = stats_.Results();
    const StatisticsSnapshot s = stats_.Snapshot();
    const HistogramCounts placed = r.FromSend(TimeKind::kPlaced).Snapshot();
    ASSERT_EQ(placed.Count(), static_cast<uint64_t>(s.placedStat.count));
    EXPECT_EQ(placed.Max(), 6766u);
    EXPECT_EQ(r.FromIntended(TimeKind::kPlaced).Snapshot().Max(), 7000u);
    const HistogramCounts error = r.FromSend(TimeKind::kError).Snapshot();
    ASSERT_EQ(error.Count(), static_cast<uint64_t>(s.errorStat.count));
    EXPECT_EQ(error.Max(), 3000u);
    EXPECT_EQ(r.FromIntended(TimeKind::kError).Snapshot().Max(), 6500u);
    EXPECT_EQ(r.FromSend(TimeKind::kPlacement).Snapshot().Max(), 3000u);
    EXPECT_EQ(r.FromIntended(TimeKind::kPlacement).Snapshot().Max(), 3000u);

    EXPECT_EQ(r.LateSends(), 1);
    EXPECT_EQ(r.Lateness().Snapshot().Max(), 3500u);
    const std::map<int32_t, uint64_t> codes = {{3, 2}, {5, 1}};
    EXPECT_EQ(r.replyCodes.Counts(), codes);

    // Start of the next run forgets it all.
    stats_.ResetForRun(10, true);
    EXPECT_EQ(stats_.Results().FromSend(TimeKind::kPlaced).Snapshot().Count(), 0u);
    EXPECT_EQ(stats_.Results().LateSends(), 0);
    EXPECT_TRUE(stats_.Results().replyCodes.Counts().empty());
}

TEST_F(RunResultsTest, NothingIsRecordedWhileRecordingIsOff) {
    RunResults::SetRecording(false);
    fakeUs = 1000;
    stats_.RecordSend(1, 0);
    fakeUs = 3000;
    stats_.RecordReply(1, 77, 3);
    RunResults::SetRecording(true);
    EXPECT_EQ(stats_.Snapshot().placedStat.count, 1);
    EXPECT_EQ(stats_.Results().FromSend(TimeKind::kPlaced).Snapshot().Count(), 0u);
    EXPECT_EQ(stats_.Results().LateSends(), 0);
}

TEST(RunResultsSendingTest, SendPausesKeepTheLongestAndCountTheLongOnes) {
    RunResults results;
    const struct {
        int64_t pauseUs;
        int64_t atUs;
    } pauses[] = {
        {3, 10},      {1000, 20},    // 1 ms is not over 1 ms
        {1001, 30},   {10000, 40},   // nor 10 ms over 10 ms
        {250000, 50}, {10001, 60},   // the longest, and one more over 10 ms
        {250000, 70}, {100000, 80},  // a tie keeps the first; 100 ms is not over 100 ms
    };
    for (const auto& p : pauses) results.RecordSendPause(p.pauseUs, p.atUs);
    SendPauseFigures f = results.SendPauses();
    EXPECT_EQ(f.longestUs, 250000);
    EXPECT_EQ(f.longestAtUs, 50);
    EXPECT_EQ(f.over1ms, 6);
    EXPECT_EQ(f.over10ms, 4);
    EXPECT_EQ(f.over100ms, 2);
    EXPECT_EQ(f.totalOver1msUs, 1001 + 10000 + 250000 + 10001 + 250000 + 100000);
    results.Reset();
    f = results.SendPauses();
    EXPECT_EQ(f.longestUs + f.longestAtUs + f.over1ms + f.totalOver1msUs, 0);
}

TEST(RunResultsSendingTest, TheTimeToSendRunsFromTheFirstSliceToTheEndOfTheLast) {
    RunResults r;
    r.Reset();
    EXPECT_EQ(r.SendingSoFarUs(), 0);
    // A run that ends before its first slice: the run clock at its end.
    r.MarkEnded(150000);
    EXPECT_EQ(r.SendingUs(), 150000);
    r.Reset();
    // The first slice is due 270 ms into the run (the start-up); 50 slices of 200 ms.
    for (int slice = 0; slice < 50; ++slice) {
        const int64_t due = 270000 + slice * 200000;
        r.NoteSlice(due, due + 200000, 40, 200);
    }
    EXPECT_EQ(r.SendingSoFarUs(), 10000000);
    EXPECT_EQ(r.AskedSends(), 2000);
    EXPECT_EQ(r.StartRate(), 200);
    EXPECT_EQ(r.SendingUs(), 0);  // not ended yet
    r.MarkEnded(10150000);        // Stop in the last slice
    EXPECT_EQ(r.SendingUs(), 10000000);
}

TEST(RunResultsSendingTest, TheCancellationsKillsKeepTheirOwnTimes) {
    RunResults r;
    r.Reset();
    r.RecordTime(TimeKind::kError, 150, 1000, 1000);  // before any cancellation
    r.BeginCancellation(100);
    r.RecordTime(TimeKind::kError, 150, 20000000, 20000000);  // a kill's error reply
    r.RecordTime(TimeKind::kError, 99, 2000, 2000);           // a send of the run
    r.EndCancellation(200, 100);
    r.RecordTime(TimeKind::kError, 199, 21000000, 21000000);  // a late reply to a kill
    r.RecordTime(TimeKind::kError, 200, 3000, 3000);          // the run goes on
    EXPECT_EQ(r.FromSend(TimeKind::kError).Snapshot().Count(), 3u);
    EXPECT_EQ(r.FromSend(TimeKind::kError).Snapshot().Max(), 3000u);
    EXPECT_EQ(r.Cancellation(TimeKind::kError).Snapshot().Count(), 2u);
    EXPECT_EQ(r.CancellationSends(), 100);
    r.Reset();
    EXPECT_FALSE(r.IsCancellationKill(150));
}

TEST(PerSecondSeriesTest, OneRowPerSecondWithTheDifferences) {
    PerSecondSeries series;
    SeriesSample s;
    for (int i = 1; i <= 50; ++i) {
        s.runUs = i * 100000 + 20000;  // every 100 ms, a little after the tenth
        s.asked += 10;
        s.sent += 10;
        s.replies += 9;
        s.errors += i % 10 == 0 ? 1 : 0;
        s.placed.Add(static_cast<uint64_t>(i <= 10 ? 1000 : 2000));
        series.Add(s, false);
    }
    // A last part-second of 0.6 s is a row of its own.
    s.runUs = 5620000;
    s.sent += 5;
    EXPECT_TRUE(series.Add(s, true));

    const std::vector<SeriesRow> rows = series.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_DOUBLE_EQ(rows[0].endS, 1.02);
    EXPECT_EQ(rows[0].sent, 100);
    EXPECT_EQ(rows[0].replies, 90);
    EXPECT_EQ(rows[0].errors, 1);
    EXPECT_EQ(rows[0].placedCount, 10u);
    EXPECT_EQ(rows[0].placedP50Us, 1000u);
    EXPECT_EQ(rows[1].placedP99Us, 2000u);
    EXPECT_NEAR(rows[1].spanS, 1.0, 1e-9);
    EXPECT_EQ(rows[5].sent, 5);
    EXPECT_NEAR(rows[5].spanS, 0.6, 1e-9);
    EXPECT_EQ(rows[5].placedCount, 0u);
    EXPECT_EQ(rows[5].placedP50Us, 0u);

    // Replies after the end: one more row, marked; none when nothing came.
    s.runUs = 5900000;
    EXPECT_FALSE(series.AddAfterEnd(s));
    s.replies += 7;
    EXPECT_TRUE(series.AddAfterEnd(s));
    ASSERT_EQ(series.Rows().size(), 7u);
    EXPECT_EQ(series.Rows().back().replies, 7);
    EXPECT_EQ(series.Rows().back().sent, 0);
    EXPECT_EQ(series.Rows().back().phase, SeriesPhase::kAfterEnd);
    series.Clear();
    EXPECT_TRUE(series.Rows().empty());
}

TEST(PerSecondSeriesTest, AShortLastPartSecondJoinsTheLastRow) {
    PerSecondSeries series;
    SeriesSample s;
    int64_t sent = 0;
    for (int second = 1; second <= 3; ++second) {
        s.runUs = second * 1000000;
        s.asked = 200 * second;
        s.sent = sent += 200;
        s.placed.Add(1000);
        EXPECT_TRUE(series.Add(s, false));
    }
    // Stop 0.3 s into the fourth second: 40 more sends, in the third row.
    s.runUs = 3300000;
    s.asked += 40;
    s.sent = sent += 40;
    s.placed.Add(3000);
    EXPECT_TRUE(series.Add(s, true));
    const std::vector<SeriesRow> rows = series.Rows();
    ASSERT_EQ(rows.size(), 3u);
    int64_t total = 0;
    for (const SeriesRow& row : rows) total += row.sent;
    EXPECT_EQ(total, 640);
    EXPECT_EQ(rows[2].sent, 240);
    EXPECT_NEAR(rows[2].spanS, 1.3, 1e-9);
    EXPECT_DOUBLE_EQ(rows[2].endS, 3.3);
    // The target of a row is what its own slices asked for: no rate from before or after.
    EXPECT_EQ(rows[0].targetRate, 200);
    EXPECT_EQ(rows[2].asked, 240);
    EXPECT_EQ(rows[2].targetRate, 185);
    EXPECT_EQ(rows[2].placedCount, 2u);
}

TEST(PerSecondSeriesTest, BacklogIsTheQueueBeforeTheBurstsAndLateSendsAreCounted) {
    PerSecondSeries series;
    SeriesSample s;
    // Second 1: five bursts of 100 into a queue that drains between them (before each burst
    // it holds 0, 0, 2, 4, 4); the sample after the last burst sees the burst itself.
    for (int64_t queue : {0, 0, 2, 4, 4}) series.NoteQueueBeforeBurst(queue);
    s.runUs = 1000000;
    s.sent = 500;
    s.queue = 104;
    s.lateSends = 3;
    for (uint64_t us : {1500u, 2500u, 9000u}) s.lateness.Add(us);
    EXPECT_TRUE(series.Add(s, false));
    // Second 2: a backlog builds up; nothing went out late.
    for (int64_t queue : {100, 200, 300, 400, 500}) series.NoteQueueBeforeBurst(queue);
    s.runUs = 2000000;
    s.sent = 1000;
    s.queue = 600;
    EXPECT_TRUE(series.Add(s, false));
    // Second 3, without a burst (paused): the queue at its end.
    s.runUs = 3000000;
    s.queue = 250;
    EXPECT_TRUE(series.Add(s, false));
    // Stop 0.2 s later, after one burst: the part-second joins the third row, whose backlog is
    // then that one reading, and one late send of 40 ms.
    series.NoteQueueBeforeBurst(90);
    s.runUs = 3200000;
    s.lateSends = 4;
    s.lateness.Add(40000);
    EXPECT_TRUE(series.Add(s, true));

    const std::vector<SeriesRow> rows = series.Rows();
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        double backlog;
        int64_t queue, late;
        uint64_t lateMaxUs;
    } expected[] = {{2.0, 104, 3, 9000}, {300.0, 600, 0, 0}, {90.0, 250, 1, 40000}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(rows[i].backlog, expected[i].backlog) << i;
        EXPECT_EQ(rows[i].queue, expected[i].queue) << i;
        EXPECT_EQ(rows[i].lateSends, expected[i].late) << i;
        // The bucket's upper bound: within 0.8% above the largest lateness.
        EXPECT_GE(rows[i].lateMaxUs, expected[i].lateMaxUs) << i;
        EXPECT_LE(static_cast<double>(rows[i].lateMaxUs), expected[i].lateMaxUs * 1.008) << i;
        EXPECT_TRUE(rows[i].backlogKnown && rows[i].lateKnown) << i;
    }
    // After the end: no burst, the queue left then.
    s.runUs = 3500000;
    s.replies += 10;
    s.queue = 7;
    EXPECT_TRUE(series.AddAfterEnd(s));
    EXPECT_DOUBLE_EQ(series.Rows().back().backlog, 7.0);
    EXPECT_EQ(series.Rows().back().lateSends, 0);
    // A new run starts without the readings of the last.
    series.Clear();
    s = SeriesSample();
    s.runUs = 1000000;
    s.queue = 5;
    EXPECT_TRUE(series.Add(s, false));
    EXPECT_DOUBLE_EQ(series.Rows().front().backlog, 5.0);
}

}  // namespace
}  // namespace strellix
