/*
 * Checks the duration text against fixed strings and against snprintf, and the running statistic
 * through both its fields and the texts shown for it. The statistic tests each start from a fresh
 * record, covering no times, a single zero and a series with ties.
 */
#include "strellix/measure/response_stat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "strellix/measure/run_figures.h"

namespace strellix {
namespace {

// The average, minimum and maximum as the dialog and stat.log show them.
using Texts = std::vector<std::string>;

// The order is average, minimum, maximum. The count goes along with the average so that an average
// of 0 can be told from no times at all.
Texts Shown(const ResponseStat& stat) {
    return {AverageText(stat.count, stat.Average()), MinText(stat.min), MaxText(stat.max)};
}

TEST(DurationTextTest, FormatsMinutesSecondsMilliseconds) {
    struct Case {
        int32_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00.000"},     {7, "00:00.007"},       {59999, "00:59.999"},
        {60000, "01:00.000"}, {3660000, "61:00.000"}, {86400000, "1440:00.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(DurationText(c.ms).view(), c.text) << c.ms;
}

// The text is written digit by digit where it can be; every value keeps the bytes of the
// format, also around the edges of that path and for negative times.
TEST(DurationTextTest, KeepsTheBytesOfTheFormat) {
    // 5,999,999 is the last value written digit by digit; 6,000,000 and the negative values take
    // the snprintf path.
    std::vector<int32_t> values = {INT32_MIN, -6000000, -60001,  -1000,    -1,
                                   5999999,   6000000,  6000001, INT32_MAX};
    // 997 shares no factor with 60,000, so the steps keep reaching new mixes of seconds and
    // milliseconds.
    for (int32_t ms = 0; ms < 6000000; ms += 997) values.push_back(ms);
    for (int32_t ms = 0; ms < 2000; ++ms) values.push_back(ms);
    for (const int32_t ms : values) {
        char expected[40];
        std::snprintf(expected, sizeof expected, "%02d:%02d.%03d", static_cast<int>(ms / 60000),
                      static_cast<int>((ms / 1000) % 60), static_cast<int>(ms % 1000));
        // Stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(DurationText(ms).view(), expected) << ms;
    }
}

TEST(ResponseStatTest, FirstZeroSampleSetsOnlyTheMinimum) {
    ResponseStat stat;
    stat.Add(0, 17, 900);
    EXPECT_EQ(stat.min, 0);
    EXPECT_EQ(stat.minTransId, 17u);
    EXPECT_EQ(stat.minOrderNum, 900u);
    EXPECT_EQ(stat.max, 0);
    EXPECT_EQ(stat.maxTransId, 0u);
    // The maximum is still at its initial 0, so its text is empty although a time was added.
    EXPECT_EQ(Shown(stat), (Texts{"00:00.000", "00:00.000", ""}));
}

TEST(ResponseStatTest, TracksMinMaxAverageAndKeepsTheEarlierTransactionOnTies) {
    ResponseStat stat;
    struct Step {
        int32_t ms;
        uint32_t transId;
        Texts texts;
    } steps[] = {
        {100, 1, {"00:00.100", "00:00.100", "00:00.100"}},
        {50, 2, {"00:00.075", "00:00.050", "00:00.100"}},
        {50, 3, {"00:00.067", "00:00.050", "00:00.100"}},  // 66.67 rounds up; the tie keeps 2
        {70001, 4, {"00:17.550", "00:00.050", "01:10.001"}},
        {70001, 5, {"00:28.040", "00:00.050", "01:10.001"}},  // 140202 / 5 = 28040.4
    };
    // The steps build on one record, so their order matters: after the fourth, 70,201 / 4 =
    // 17,550.25 shows as "00:17.550".
    for (const Step& s : steps) {
        // Order numbers are ten times the transaction, so a mix-up of the two, or of two steps,
        // would show in the checks below.
        stat.Add(s.ms, s.transId, s.transId * 10ull);
        EXPECT_EQ(Shown(stat), s.texts) << "after transaction " << s.transId;
    }
    EXPECT_EQ(stat.count, 5);
    EXPECT_EQ(stat.min, 50);
    EXPECT_EQ(stat.minTransId, 2u);
    EXPECT_EQ(stat.minOrderNum, 20u);
    EXPECT_EQ(stat.max, 70001);
    EXPECT_EQ(stat.maxTransId, 4u);
    EXPECT_EQ(stat.maxOrderNum, 40u);
    EXPECT_EQ(stat.Average(), 28040);
}

TEST(ResponseStatTest, FreshRecordHasTheInitialValues) {
    ResponseStat stat;
    EXPECT_EQ(stat.min, 86400000);
    EXPECT_EQ(stat.max, 0);
    EXPECT_EQ(stat.Average(), 0);
    // The initial minimum of 24 hours must not appear as a real time.
    EXPECT_EQ(Shown(stat), (Texts{"", "", ""}));
}

}  // namespace
}  // namespace strellix
