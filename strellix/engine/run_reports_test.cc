#include "strellix/engine/run_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strellix {
namespace {

RateSample Sample(uint32_t queue, int32_t rate, const char* time) {
    RateSample s;
    s.queue = queue;
    s.rate = rate;
    s.time = time;
    return s;
}

RunEvent Event(int32_t code, int hour, int minute, int second) {
    RunEvent e;
    e.code = code;
    e.time.seconds = hour * 3600 + minute * 60 + second;
    return e;
}

const char kCapacityPrefix[] =
    "Maximum capacity has been found. \"Search interval\" and \"TRANS NUMBER PER SECOND\" are:\t";

TEST(CapacityReportTest, NamesTheRateOfTheLastSampleWhoseQueueShrank) {
    struct Case {
        std::vector<uint32_t> queues;
        int32_t expectedRate;  // -1: empty text
    };
    const Case cases[] = {
        {{5, 3, 8, 12, 20}, 110},  // the queue last shrank at the second sample
        {{1, 2, 3}, 100},          // never shrank: the first sample
        {{4, 4, 4}, 100},          // equal queues are not a shrink
        {{9, 1, 5, 2, 7}, 130},    // shrank at the second and the fourth sample
        {{7}, -1},                 // fewer than two samples: no report
        {{}, -1},
    };
    for (const Case& c : cases) {
        std::vector<RateSample> samples;
        for (size_t i = 0; i < c.queues.size(); ++i) {
            samples.push_back(Sample(c.queues[i], static_cast<int32_t>(100 + 10 * i),
                                     i == 0 ? "10:00:01" : "10:00:09"));
        }
        const std::string expected = c.expectedRate < 0
                                         ? std::string()
                                         : kCapacityPrefix + std::string("10:00:01-10:00:09\t") +
                                               std::to_string(c.expectedRate);
        EXPECT_EQ(CapacityReport(samples), expected) << ::testing::PrintToString(c.queues);
    }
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
