#include "strellix/engine/run_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace strellix {
namespace {

RunEvent Event(int32_t code, int hour, int minute, int second) {
    RunEvent e;
    e.code = code;
    e.time.seconds = hour * 3600 + minute * 60 + second;
    return e;
}

const char kCapacityPrefix[] =
    "Maximum capacity has been found. \"Search interval\" and \"TRANS NUMBER PER SECOND\" are:\t";

// The samples of a search against a terminal that answers `capacity` transactions a second
// once it is behind (and up to `idleCapacity` while it starts every burst idle), with
// `inFlight` transactions on their way before every burst: the search starts at `start` and
// steps by `step` each cycle; `cycles` samples.
std::vector<RateSample> Search(int32_t capacity, int32_t idleCapacity, int32_t start, int32_t step,
                               int cycles, uint32_t inFlight = 10) {
    std::vector<RateSample> samples;
    int64_t backlog = 0, received = 0;
    for (int k = 0; k < cycles; ++k) {
        RateSample s;
        s.rate = start + step * k;
        s.time = k == 0 ? "10:00:01" : "10:00:09";
        s.beforeBurst = BurstPoint{static_cast<uint32_t>(backlog) + inFlight, received, 1000.0 * k};
        const int64_t answerable = backlog == 0 ? idleCapacity : capacity;
        const int64_t answered = std::min<int64_t>(backlog + s.rate, answerable);
        backlog += s.rate - answered;
        received += answered;
        s.queue = static_cast<uint32_t>(backlog + s.rate / 5);
        samples.push_back(s);
    }
    return samples;
}

TEST(CapacityFoundTest, NamesTheHighestRateThatKeptPaceButNoMoreThanTheTerminalAnswered) {
    struct Case {
        const char* what;
        std::vector<RateSample> samples;
        int32_t expected;
    };
    const Case cases[] = {
        {"steps of 10 up to a capacity of 500", Search(500, 500, 300, 10, 30), 500},
        {"steps of 2% of a capacity of 3000", Search(3000, 3000, 1500, 60, 35), 3000},
        {"kept pace with 540 from idle, answers 500 when behind", Search(500, 540, 400, 10, 25),
         500},
        {"no cycle kept pace: what the terminal answered", Search(1000, 1000, 1250, 750, 3), 1000},
        {"the capacity lies between two steps", Search(1030, 1030, 500, 100, 10), 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(CapacityFound(c.samples), c.expected) << c.what;
}

TEST(CapacityFoundTest, JudgesEachCycleByTheQueueBeforeItsBurstAndTheNext) {
    RateSample a, b;
    a.rate = 1000;
    a.beforeBurst = BurstPoint{100, 0, 0};
    b.beforeBurst = BurstPoint{100, 1000, 1000};
    // A larger last burst adds a fifth of the step to the queue without any backlog; 1% of
    // the rate and 2 more are timing noise.
    b.beforeBurst->queue = 100 + 50 / 5 + 10 + 2;
    EXPECT_TRUE(KeptPace(a, b, 950));
    b.beforeBurst->queue += 1;
    EXPECT_FALSE(KeptPace(a, b, 950));
    EXPECT_FALSE(KeptPace(a, b, 1000));  // no step: only the noise margin
    b.beforeBurst.reset();               // the next cycle was paused: not judged
    EXPECT_FALSE(KeptPace(a, b, 950));
    EXPECT_FALSE(ReplyRate(a, b));
    b.beforeBurst = BurstPoint{0, 450, 500};
    EXPECT_DOUBLE_EQ(*ReplyRate(a, b), 900.0);
}

TEST(CapacityFoundTest, TheEndOfTheSearchClosesTheLastCycle) {
    // Every judged cycle but the one before the last kept pace; the last cycle, closed by the
    // end of the search, did not either: the two reply rates limit the capacity.
    std::vector<RateSample> samples = Search(5000, 5000, 500, 100, 6);
    EXPECT_EQ(CapacityFound(samples), 900);
    const BurstPoint end{800, samples.back().beforeBurst->received + 600,
                         samples.back().beforeBurst->ms + 800};
    // A single cycle behind may be a stall: the rates that kept pace win.
    EXPECT_EQ(CapacityFound(samples, end), 900);
    // The cycle of 900 fell behind too (750 a second), and the last one answered 700.
    samples[5].beforeBurst->queue += 300;
    samples[5].beforeBurst->received -= 150;
    const BurstPoint laterEnd{900, samples[5].beforeBurst->received + 560, 5800};
    EXPECT_EQ(CapacityFound(samples, laterEnd), 725);  // the median; 800 kept pace
    // Without any queue before a burst nothing is judged: the first sample's rate.
    for (RateSample& s : samples) s.beforeBurst.reset();
    EXPECT_EQ(CapacityFound(samples), 500);
}

TEST(CapacityReportTest, KeepsTheJournalLineAndNamesTheCapacityFound) {
    const std::vector<RateSample> samples = Search(500, 500, 300, 10, 30);
    EXPECT_EQ(CapacityReport(samples), kCapacityPrefix + std::string("10:00:01-10:00:09\t500"));
    EXPECT_EQ(CapacityReport(Search(500, 500, 300, 10, 1)), "");  // fewer than two samples
    EXPECT_EQ(CapacityReport({}), "");
}

TEST(RangesReportTest, ListsNormalAndMaxRangesWithTheShiftsAfterMaxMode) {
    const std::vector<RunEvent> events = {
        Event(kRunStarted, 10, 0, 0),
        Event(kMaxModeOn, 10, 5, 0),
        Event(kMaxModeEnded, 10, 7, 0),
        Event(kRunStopped, 10, 20, 0),
    };
    EXPECT_EQ(NormalRangesReport(events, "Strellix", 11, -11),
              "[Strellix] ; normal-mode ranges:\n"
              "Range_1 = 10:00:00-10:05:00\n"
              "Range_2 = 10:07:11-10:19:49\n");
    EXPECT_EQ(MaxRangesReport(events, "Strellix"),
              "[Strellix] ; max-mode ranges:\n"
              "Range_1 = 10:05:00-10:07:00\n");
}

TEST(RangesReportTest, ANormalRangeShorterThanTheShiftsCollapsesToItsEnd) {
    const std::vector<RunEvent> events = {
        Event(kRunStarted, 10, 0, 0),   Event(kMaxModeOn, 10, 1, 0),
        Event(kMaxModeEnded, 10, 7, 0), Event(kMaxModeOn, 10, 7, 15),
        Event(kMaxModeEnded, 10, 9, 0), Event(kRunStopped, 10, 9, 30),
    };
    EXPECT_EQ(NormalRangesReport(events, "T", 11, -11),
              "[T] ; normal-mode ranges:\n"
              "Range_1 = 10:00:00-10:01:00\n"
              "Range_2 = 10:07:04-10:07:04\n"
              "Range_3 = 10:09:11-10:09:19\n");
    EXPECT_EQ(MaxRangesReport(events, "T"),
              "[T] ; max-mode ranges:\n"
              "Range_1 = 10:01:00-10:07:00\n"
              "Range_2 = 10:07:15-10:09:00\n");
}

TEST(RangesReportTest, IncompleteRunsGiveOnlyTheFinishedRanges) {
    // A run still going (no Stop yet), and max mode still on at the end.
    const std::vector<RunEvent> running = {Event(kRunStarted, 9, 0, 0),
                                           Event(kMaxModeOn, 9, 0, 30)};
    EXPECT_EQ(NormalRangesReport(running, "T", 11, -11),
              "[T] ; normal-mode ranges:\nRange_1 = 09:00:00-09:00:30\n");
    EXPECT_EQ(MaxRangesReport(running, "T"), "[T] ; max-mode ranges:\n");
    EXPECT_EQ(NormalRangesReport({}, "T", 11, -11), "[T] ; normal-mode ranges:\n");
    EXPECT_EQ(MaxRangesReport({Event(kRunStarted, 9, 0, 0), Event(kRunStopped, 9, 1, 0)}, "T"),
              "[T] ; max-mode ranges:\n");
}

}  // namespace
}  // namespace strellix
