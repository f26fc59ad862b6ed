#include "strellix/measure/run_statistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strellix/measure/run_figures.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/platform/system_clock.h"

namespace strellix {
namespace {

// The figures as the window shows them.
std::string Speed(const RunStatistics& stats) {
    const std::pair<int64_t, int64_t> speed = stats.Speed();
    return SpeedText(speed.first, speed.second);
}
std::string Average(const ShownStat& times) {
    return AverageText(times.count.load(), times.average.load());
}

// The run clock of these tests: one tick is one millisecond, moved by the test.
std::atomic<int64_t> fakeMs{0};
int64_t FakeCounter() { return fakeMs.load(); }

LocalMoment FixedMoment() { return LocalMoment{0, 5}; }

class RunStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove("rs_transactions.log");
        fakeMs = 1000;
        stats_.ResetForRun(1, true);
        stats_.StartRunClock();
    }

    // Sends `transId` after `elapsedMs` more milliseconds.
    RunStatistics::SendRecord SendAfter(int64_t elapsedMs, uint32_t transId) {
        fakeMs += elapsedMs;
        return stats_.RecordSend(transId);
    }

    TransactionLog log_{"rs_transactions.log", "rs_search.log", &FixedMoment};
    RunStatistics stats_{Stopwatch(&FakeCounter, 1000)};
};

TEST_F(RunStatisticsTest, SendRecordsTheRunClockAndShowsTheAverageSpeed) {
    RunStatistics::SendRecord first = stats_.RecordSend(1);  // at 0 ms
    EXPECT_EQ(first.runClockMs, 0);
    EXPECT_EQ(first.sentCount, 1);
    EXPECT_EQ(Speed(stats_), "0.00");
    int32_t ms = -1;
    ASSERT_TRUE(stats_.SendTimeOf(1, &ms));
    EXPECT_EQ(ms, 0);

    SendAfter(250, 2);
    RunStatistics::SendRecord third = SendAfter(50, 3);
    EXPECT_EQ(third.runClockMs, 300);
    EXPECT_EQ(Speed(stats_), "10.00");  // 3 sends in 300 ms
    ASSERT_TRUE(stats_.SendTimeOf(3, &ms));
    EXPECT_EQ(ms, 300);

    // Past the capacity nothing is stored, but the speed is still shown.
    RunStatistics::SendRecord beyond = SendAfter(100, SendTimeTable::kCapacity);
    EXPECT_EQ(beyond.sentCount, 4);
    EXPECT_FALSE(stats_.SendTimeOf(SendTimeTable::kCapacity, &ms));
    EXPECT_EQ(Speed(stats_), "10.00");
}

// A send publishes its figures and tells the notice only when the previous change was taken:
// the listener runs once however many sends come before a reading, the reading then shows the
// latest send exactly, and the next send after a reading is told again.
TEST_F(RunStatisticsTest, SendsAreToldOnceUntilTheFiguresAreRead) {
    int told = 0;
    FigureNotice& sends = stats_.Notices().sends;
    sends.SetListener([&told] { ++told; });
    for (uint32_t transId = 1; transId <= 20000; ++transId) {
        if (transId % 7 == 0) fakeMs += 1;
        stats_.RecordSend(transId);
    }
    EXPECT_EQ(told, 1);
    sends.Taken();
    EXPECT_EQ(Speed(stats_), "7000.35");  // 20,000 sends in 2,857 ms
    EXPECT_EQ(SentText(static_cast<int32_t>(stats_.Speed().first)), "20000");

    fakeMs += 3;
    stats_.RecordSend(20001);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(Speed(stats_), "6993.36");  // 20,001 sends in 2,860 ms

    // Start empties the figures (and tells so); the next run's first send shows its own speed.
    sends.Taken();
    stats_.ResetForRun(30000, true);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(Speed(stats_), "");
    stats_.StartRunClock();
    fakeMs += 500;
    stats_.RecordSend(30000);
    EXPECT_EQ(Speed(stats_), "2.00");
    sends.SetListener(nullptr);
}

TEST_F(RunStatisticsTest, RecordingASendWritesNoLogLine) {
    ASSERT_TRUE(log_.Open());
    SendAfter(10, 1);
    fakeMs += 5;
    const RunStatistics::SendStamp stamp = stats_.StampSend(2);
    ASSERT_TRUE(log_.WriteTransactionText("TRANS_ID=2;"));
    EXPECT_EQ(stats_.RecordSend(stamp).sentCount, 2);
    stats_.RecordSend(3);
    log_.Close();
    std::ifstream in("rs_transactions.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1970/01/01 00:00:00.005 TRANS_ID=2;\n");
    int32_t ms = 0;
    ASSERT_TRUE(stats_.SendTimeOf(2, &ms));
    EXPECT_EQ(ms, 15);
}

// A log whose every line takes 40 ms to write.
LocalMoment SlowMoment() {
    fakeMs += 40;
    return LocalMoment{0, 5};
}

TEST_F(RunStatisticsTest, TheRunClockGoesOnWhileTheTextLineIsWritten) {
    TransactionLog slowLog{"rs_slow.log", "rs_slow_search.log", &SlowMoment};
    RunStatistics stats(Stopwatch(&FakeCounter, 1000));
    ASSERT_TRUE(slowLog.Open());
    stats.ResetForRun(1, true);
    stats.StartRunClock();
    // The sender's order: stamp, send, write the text line, record.
    auto sendLogged = [&](uint32_t transId, const char* text) {
        const RunStatistics::SendStamp stamp = stats.StampSend(transId);
        slowLog.WriteTransactionText(text);
        return stats.RecordSend(stamp);
    };
    sendLogged(1, "TRANS_ID=1;");  // sent at 0, logged until 40
    fakeMs += 10;
    stats.RecordReply(1, 77, 3);
    EXPECT_EQ(sendLogged(2, "TRANS_ID=2;").runClockMs, 50);
    fakeMs += 10;
    stats.RecordReply(2, 0, 4);
    slowLog.Close();
    const StatisticsSnapshot s = stats.Snapshot();
    EXPECT_EQ(s.placedStat.max, 50);  // the 40 ms of the line count
    EXPECT_EQ(s.errorStat.max, 50);
}

TEST_F(RunStatisticsTest, RepliesAndEventsBeforeTheSendRecordAreMeasuredFromTheSend) {
    // The send time is stamped before the send call; the reply and all three events may be
    // handled before the call returns, in any order.
    const RunStatistics::SendStamp stamp = stats_.StampSend(5);
    fakeMs += 7;
    EXPECT_TRUE(stats_.RecordPlacement(5, 900));  // Active
    fakeMs += 2;
    EXPECT_FALSE(stats_.RecordPlacement(5, 900));  // Killed: not a second placement
    EXPECT_EQ(stats_.RecordReply(5, 900, 3), ReplyOutcome::kPlaced);
    fakeMs += 100;
    EXPECT_EQ(stats_.RecordSend(stamp).sentCount, 1);
    EXPECT_FALSE(stats_.RecordPlacement(5, 900));  // Filled, after the record
    const StatisticsSnapshot s = stats_.Snapshot();
    EXPECT_EQ(s.placementStat.count, 1);
    EXPECT_EQ(s.placementStat.max, 7);
    EXPECT_EQ(s.placedStat.count, 1);
    EXPECT_EQ(s.placedStat.max, 9);
    EXPECT_EQ(s.sentCount, 1);
}

TEST_F(RunStatisticsTest, RepliesGoToTheirStatistic) {
    SendAfter(0, 10);
    SendAfter(0, 11);
    SendAfter(0, 12);
    fakeMs += 40;
    struct Case {
        uint32_t transId;
        uint64_t orderNum;
        int32_t retCode;
        ReplyOutcome outcome;
    } cases[] = {
        {10, 5001, 3, ReplyOutcome::kPlaced},  // 40 ms
        {11, 0, 3, ReplyOutcome::kKillReply},
        {12, 0, 2, ReplyOutcome::kError},  // 40 ms
        {0, 5002, 3, ReplyOutcome::kIgnored},
        {SendTimeTable::kCapacity, 5003, 3, ReplyOutcome::kIgnored},
        {UINT32_MAX, 0, 1, ReplyOutcome::kIgnored},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stats_.RecordReply(c.transId, c.orderNum, c.retCode), c.outcome) << c.transId;
    }
    StatisticsSnapshot s = stats_.Snapshot();
    EXPECT_EQ(s.receivedCount, 6);
    EXPECT_EQ(s.placedCount, 1);
    EXPECT_EQ(s.errorCount, 1);
    EXPECT_EQ(s.placedStat.count, 1);
    EXPECT_EQ(s.placedStat.min, 40);
    EXPECT_EQ(s.placedStat.minTransId, 10u);
    EXPECT_EQ(s.placedStat.minOrderNum, 5001u);
    EXPECT_EQ(s.errorStat.count, 1);
    EXPECT_EQ(s.errorStat.max, 40);
    EXPECT_EQ(s.errorStat.maxTransId, 12u);
    EXPECT_EQ(CountText(stats_.receivedCount), "6");
    EXPECT_EQ(CountText(stats_.placedCount), "1");
    EXPECT_EQ(Average(stats_.PlacedTimes()), "00:00.040");
    EXPECT_EQ(MinText(stats_.PlacedTimes().min), "00:00.040");
    EXPECT_EQ(MaxText(stats_.PlacedTimes().max), "00:00.040");
    EXPECT_EQ(CountText(stats_.errorCount), "1");
    EXPECT_EQ(Average(stats_.ErrorTimes()), "00:00.040");
}

TEST_F(RunStatisticsTest, ReplyWithoutAStoredSendTimeIsCountedButNotTimed) {
    // Ids this run never sent.
    fakeMs += 90000;
    EXPECT_EQ(stats_.RecordReply(77, 0, 5), ReplyOutcome::kError);
    EXPECT_EQ(stats_.RecordReply(78, 9, 0), ReplyOutcome::kPlaced);
    StatisticsSnapshot s = stats_.Snapshot();
    EXPECT_EQ(s.errorCount, 1);
    EXPECT_EQ(s.placedCount, 1);
    EXPECT_EQ(s.errorStat.count, 0);
    EXPECT_EQ(s.placedStat.count, 0);
    EXPECT_EQ(Average(stats_.ErrorTimes()), "");
}

TEST_F(RunStatisticsTest, PlacementIsMeasuredOnceAndTheLaterReplyStillFindsItsSendTime) {
    SendAfter(100, 20);
    fakeMs += 30;
    EXPECT_TRUE(stats_.RecordPlacement(20, 900));
    fakeMs += 30;
    EXPECT_FALSE(stats_.RecordPlacement(20, 900));  // a second new-order event
    EXPECT_EQ(stats_.RecordReply(20, 900, 3), ReplyOutcome::kPlaced);
    EXPECT_FALSE(stats_.RecordPlacement(21, 901));  // never sent
    EXPECT_FALSE(stats_.RecordPlacement(0, 1));
    EXPECT_FALSE(stats_.RecordPlacement(SendTimeTable::kCapacity, 1));

    StatisticsSnapshot s = stats_.Snapshot();
    EXPECT_EQ(s.placementStat.count, 1);
    EXPECT_EQ(s.placementStat.max, 30);
    EXPECT_EQ(s.placementStat.maxOrderNum, 900u);
    EXPECT_EQ(s.placedStat.max, 60);  // measured from the send, not from 0
    EXPECT_EQ(Average(stats_.PlacementTimes()), "00:00.030");
    EXPECT_EQ(MinText(stats_.PlacementTimes().min), "00:00.030");
    EXPECT_EQ(MaxText(stats_.PlacementTimes().max), "00:00.030");
}

TEST_F(RunStatisticsTest, NowIsRoundedToTheNearestMillisecond) {
    RunStatistics stats(Stopwatch(&FakeCounter, 10000));  // 0.1 ms ticks
    stats.StartRunClock();
    fakeMs += 14;  // 1.4 ms
    EXPECT_EQ(stats.NowMs(), 1);
    fakeMs += 1;  // 1.5 ms
    EXPECT_EQ(stats.NowMs(), 2);
}

TEST_F(RunStatisticsTest, ResetForRunStartsAFreshRun) {
    SendAfter(5, 30);
    SendAfter(5, SendTimeTable::kPageEntries * 3);
    fakeMs += 5;
    stats_.RecordReply(30, 1, 0);
    stats_.RaiseMaxRates(700);
    stats_.PublishLastSecondRate(12);
    EXPECT_EQ(stats_.SendTimePagesInUse(), 2u);

    // Without order statistics only the pages below the run's first id go.
    stats_.ResetForRun(SendTimeTable::kPageEntries + 1, false);
    EXPECT_EQ(stats_.SendTimePagesInUse(), 1u);
    int32_t ms = 0;
    EXPECT_TRUE(stats_.SendTimeOf(SendTimeTable::kPageEntries * 3, &ms));

    stats_.ResetForRun(500, true);
    EXPECT_EQ(stats_.SendTimePagesInUse(), 0u);
    StatisticsSnapshot s = stats_.Snapshot();
    EXPECT_EQ(s.firstRunTransId, 500u);
    EXPECT_EQ(stats_.FirstRunTransId(), 500u);
    EXPECT_EQ(s.sentCount + s.receivedCount + s.placedCount + s.errorCount, 0);
    EXPECT_EQ(s.placedStat.count, 0);
    EXPECT_EQ(s.placedStat.min, ResponseStat::kInitialMin);
    EXPECT_EQ(s.maxRate, 700);  // never reset
    EXPECT_EQ(Speed(stats_), "");
    EXPECT_EQ(SentText(static_cast<int32_t>(stats_.Speed().first)), "");
    EXPECT_EQ(CountText(stats_.receivedCount), "");
    EXPECT_EQ(Average(stats_.PlacedTimes()), "");
    EXPECT_EQ(MinText(stats_.PlacedTimes().min), "");
    EXPECT_EQ(MaxText(stats_.PlacedTimes().max), "");
    EXPECT_EQ(stats_.LastSecondRate(), 12);  // the last second's rate is kept
    EXPECT_EQ(RateText(stats_.maxRate), "700");
}

TEST_F(RunStatisticsTest, AFinishedSendGivesItsPageBackOnlyAfterItsLastMeasurement) {
    constexpr uint32_t kPage = SendTimeTable::kPageEntries;
    RunStatistics stats(Stopwatch(&FakeCounter, 1000000));  // microsecond ticks
    stats.ResetForRun(kPage - 3, true);
    stats.StartRunClock();
    fakeMs += 1500;
    stats.RecordSend(kPage - 3);  // at 1.500 ms
    stats.RecordSend(kPage - 2);
    stats.RecordSend(kPage - 1);
    stats.RecordSend(kPage);  // the sender leaves the first page
    fakeMs += 10250;
    // The reply first, then the order's first event: both from the send's own microseconds.
    EXPECT_EQ(stats.RecordReply(kPage - 3, 900, 3), ReplyOutcome::kPlaced);
    EXPECT_TRUE(stats.RecordPlacement(kPage - 3, 900));
    // The order's first event first, then the reply.
    fakeMs += 1000;
    EXPECT_TRUE(stats.RecordPlacement(kPage - 2, 901));
    EXPECT_EQ(stats.SendTimePagesInUse(), 2u);
    EXPECT_EQ(stats.RecordReply(kPage - 2, 901, 3), ReplyOutcome::kPlaced);
    EXPECT_EQ(stats.SendTimePagesInUse(), 2u);  // kPage - 1 awaits its reply
    EXPECT_EQ(stats.RecordReply(kPage - 1, 0, 5), ReplyOutcome::kError);
    EXPECT_EQ(stats.SendTimePagesInUse(), 1u);
    int32_t ms = 0;
    EXPECT_FALSE(stats.SendTimeOf(kPage - 3, &ms));
    EXPECT_TRUE(stats.SendTimeOf(kPage, &ms));

    const StatisticsSnapshot s = stats.Snapshot();
    EXPECT_EQ(s.placedStat.count, 2);
    EXPECT_EQ(s.placementStat.count, 2);
    EXPECT_EQ(s.errorStat.count, 1);
    const RunResults& r = stats.Results();
    EXPECT_EQ(r.FromSend(TimeKind::kPlaced).Snapshot().Min(), 10250u);
    EXPECT_EQ(r.FromSend(TimeKind::kPlaced).Snapshot().Max(), 11250u);
    EXPECT_EQ(r.FromSend(TimeKind::kPlacement).Snapshot().Max(), 11250u);
    EXPECT_EQ(r.FromSend(TimeKind::kError).Snapshot().Max(), 11250u);

    // Without order statistics the reply alone finishes a send.
    stats.ResetForRun(2 * kPage - 1, false);
    stats.StartRunClock();
    stats.RecordSend(2 * kPage - 1);
    stats.RecordSend(2 * kPage);
    EXPECT_EQ(stats.RecordReply(2 * kPage - 1, 902, 3), ReplyOutcome::kPlaced);
    EXPECT_EQ(stats.SendTimePagesInUse(), 1u);
}

TEST_F(RunStatisticsTest, MaxRatesOnlyGrowAndEachChangeIsTold) {
    int cycleTold = 0;
    int maxTold = 0;
    RunFigureNotices& n = stats_.Notices();
    // As the window's listeners of these rare figures do: each takes its change at once.
    n.maxRateCycle.SetListener([&] {
        n.maxRateCycle.Taken();
        ++cycleTold;
    });
    n.maxRate.SetListener([&] {
        n.maxRate.Taken();
        ++maxTold;
    });
    stats_.RaiseMaxRates(100);
    stats_.RaiseMaxRates(80);
    EXPECT_EQ(stats_.maxRateCycle.load(), 100);
    EXPECT_EQ(stats_.maxRate.load(), 100);
    EXPECT_EQ(cycleTold, 1);
    EXPECT_EQ(maxTold, 1);
    stats_.ResetMaxRateCycle();
    EXPECT_EQ(stats_.maxRateCycle.load(), 0);
    EXPECT_EQ(cycleTold, 2);
    stats_.RaiseMaxRates(60);
    EXPECT_EQ(stats_.maxRateCycle.load(), 60);
    EXPECT_EQ(stats_.maxRate.load(), 100);
    EXPECT_EQ(cycleTold, 3);
    EXPECT_EQ(maxTold, 1);
    n.maxRateCycle.SetListener(nullptr);
    n.maxRate.SetListener(nullptr);
}

// A worker sending with the text log on, two callback threads replying and placing, and the
// window thread reading snapshots and reopening the log: the counts must add up and the
// dialog must end on the final values. Run under the tsan preset to check the locking.
TEST(RunStatisticsConcurrencyTest, WorkerCallbacksAndWindowTogether) {
    std::remove("rs_hammer.log");
    TransactionLog log("rs_hammer.log", "rs_hammer_search.log", &FixedMoment);
    RunStatistics stats;  // the real performance counter
    ASSERT_TRUE(log.Open());
    stats.ResetForRun(1, true);
    stats.StartRunClock();

    constexpr uint32_t kSends = 3000;
    std::atomic<uint32_t> sent{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (uint32_t t = 1; t <= kSends; ++t) {
            const RunStatistics::SendStamp stamp = stats.StampSend(t);
            log.WriteTransactionText("TRANS_ID=x;");
            stats.RecordSend(stamp);
            sent.store(t, std::memory_order_release);
        }
    });
    auto callback = [&](bool odd) {
        uint32_t next = odd ? 1 : 2;
        while (next <= kSends) {
            if (sent.load(std::memory_order_acquire) < next) {
                std::this_thread::yield();
                continue;
            }
            stats.RecordReply(next, odd ? next : 0, odd ? 0 : 5);
            if (odd) stats.RecordPlacement(next, next);
            log.WriteStamped("reply\n");
            log.WriteReplySearchLine("look for\n");
            next += 2;
        }
    };
    std::thread replies1(callback, true);
    std::thread replies2(callback, false);
    std::thread window([&] {
        while (!done.load()) {
            StatisticsSnapshot s = stats.Snapshot();
            EXPECT_LE(s.placedStat.count, s.placedCount);
            // What a window reads of the figures, without a lock.
            stats.Notices().placed.Taken();
            Average(stats.PlacedTimes());
            Speed(stats);
            log.Close();
            log.Open();
            std::this_thread::yield();
        }
    });
    worker.join();
    replies1.join();
    replies2.join();
    done = true;
    window.join();
    log.Close();

    StatisticsSnapshot s = stats.Snapshot();
    EXPECT_EQ(s.sentCount, static_cast<int32_t>(kSends));
    EXPECT_EQ(s.receivedCount, static_cast<int32_t>(kSends));
    EXPECT_EQ(s.placedCount, static_cast<int32_t>(kSends / 2));
    EXPECT_EQ(s.errorCount, static_cast<int32_t>(kSends / 2));
    EXPECT_EQ(s.placedStat.count, static_cast<int32_t>(kSends / 2));
    EXPECT_EQ(s.placementStat.count, static_cast<int32_t>(kSends / 2));
    EXPECT_GE(s.placedStat.min, 0);
    EXPECT_EQ(SentText(static_cast<int32_t>(stats.Speed().first)), std::to_string(kSends));
    EXPECT_EQ(stats.PlacedTimes().count.load(), static_cast<int32_t>(kSends / 2));
    EXPECT_EQ(stats.PlacementTimes().count.load(), static_cast<int32_t>(kSends / 2));
}

// Sends over three pages of the send-time table while one thread handles the replies and
// another the order events, each as soon as the send is stamped, so that either may come
// first: the pages are given back behind them, and no reply or placement finds its send time
// gone. Run under the tsan preset to check the locking.
TEST(RunStatisticsConcurrencyTest, FinishedSendsGoWhileRepliesAndEventsRace) {
    MemoryBudget budget(uint64_t{1} << 30);
    RunStatistics stats(Stopwatch(), &budget);
    constexpr uint32_t kFirst = SendTimeTable::kPageEntries - 3000;
    constexpr uint32_t kLast = 2 * SendTimeTable::kPageEntries + 3000;
    stats.ResetForRun(kFirst, true);
    stats.StartRunClock();

    // What the terminal does with id t, by t % 4: placed and its first event measured;
    // placed and killed before any new-order event was measured; rejected; a kill done.
    std::atomic<uint32_t> sent{kFirst - 1};
    std::thread worker([&] {
        for (uint32_t t = kFirst; t <= kLast; ++t) {
            stats.RecordSend(t);
            sent.store(t, std::memory_order_release);
        }
    });
    auto follow = [&](auto handle) {
        for (uint32_t t = kFirst; t <= kLast; ++t) {
            while (sent.load(std::memory_order_acquire) < t) std::this_thread::yield();
            handle(t);
        }
    };
    std::thread replies(follow, [&](uint32_t t) {
        const uint32_t kind = t % 4;
        stats.RecordReply(t, kind < 2 ? t : 0, kind == 2 ? 5 : 3);
    });
    std::thread events(follow, [&](uint32_t t) {
        if (t % 4 == 0) {
            stats.RecordPlacement(t, t);
            stats.RecordPlacement(t, t);  // Killed or Filled, mode 0: nothing more
        } else if (t % 4 == 1) {
            stats.RecordOrderEnd(t);
        }
    });
    worker.join();
    replies.join();
    events.join();

    const int32_t n = static_cast<int32_t>(kLast - kFirst + 1);
    const StatisticsSnapshot s = stats.Snapshot();
    EXPECT_EQ(s.placedStat.count, s.placedCount);
    EXPECT_EQ(s.placedCount, (n + 1) / 2);
    EXPECT_EQ(s.placementStat.count, (n + 3) / 4);
    EXPECT_EQ(s.errorStat.count, s.errorCount);
    EXPECT_EQ(stats.Results().FromSend(TimeKind::kPlaced).Snapshot().Count(),
              static_cast<uint64_t>(s.placedCount));
    // Only the sender's own page is left, every send on it finished.
    EXPECT_EQ(stats.SendTimePagesInUse(), 1u);
    EXPECT_EQ(budget.Used(),
              SendTimeTable::kPageBytesHeld + SendTimeDetails::kPageEntries * sizeof(uint32_t));
}

}  // namespace
}  // namespace strellix
