/*
 * Checks the shift arithmetic and both text formats on fixed local times, then the live clock
 * source. The fixed cases go through ShiftedMoment and the formatters, so their results don't
 * depend on when or in which time zone they run. The live case can only check differences and text
 * length.
 */
#include "strellix/measure/time_stamp.h"

#include <gtest/gtest.h>

#include "strellix/platform/system_clock.h"

namespace strellix {
namespace {

platform::LocalTime At(int year, int month, int day, int hour, int minute, int second, int ms) {
    platform::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.milliseconds = ms;
    return t;
}

// Each case makes the shift cross a different boundary. From 02-28 22:00, 14 hours reach 12:00 on
// the next day, which is 02-29 in 2024 but 03-01 in 2023. The year 2100 is no leap year although
// it divides by 4, and the 1969 case has a negative count, -3600.
TEST(TimeStampTest, FormatsShiftedTimes) {
    struct Case {
        platform::LocalTime local;
        int shift;
        const char* full;
        const char* shortTime;
    } cases[] = {
        {At(2024, 3, 5, 14, 7, 9, 42), 0, "2024/03/05 14:07:09.042", "14:07:09"},
        {At(2024, 3, 5, 23, 30, 0, 0), 3, "2024/03/06 02:30:00.000", "02:30:00"},
        {At(2024, 2, 28, 22, 0, 0, 999), 14, "2024/02/29 12:00:00.999", "12:00:00"},
        {At(2023, 2, 28, 22, 0, 0, 5), 14, "2023/03/01 12:00:00.005", "12:00:00"},
        {At(2023, 12, 31, 23, 59, 59, 500), 1, "2024/01/01 00:59:59.500", "00:59:59"},
        {At(2024, 1, 1, 5, 0, 0, 0), -12, "2023/12/31 17:00:00.000", "17:00:00"},
        {At(2024, 3, 1, 0, 15, 0, 0), -1, "2024/02/29 23:15:00.000", "23:15:00"},
        {At(1970, 1, 1, 2, 0, 0, 0), -3, "1969/12/31 23:00:00.000", "23:00:00"},
        {At(2100, 2, 28, 23, 0, 0, 0), 2, "2100/03/01 01:00:00.000", "01:00:00"},
    };
    for (const Case& c : cases) {
        const LocalMoment m = ShiftedMoment(c.local, c.shift);
        EXPECT_EQ(FullTimestamp(m).view(), c.full) << c.full;
        EXPECT_EQ(ShortTime(m).view(), c.shortTime) << c.full;
    }
}

TEST(TimeStampTest, MomentsCountSecondsAcrossDays) {
    const LocalMoment a = ShiftedMoment(At(2024, 3, 5, 23, 59, 50, 0), 0);
    const LocalMoment b = ShiftedMoment(At(2024, 3, 6, 0, 0, 1, 0), 0);
    EXPECT_EQ(b.seconds - a.seconds, 11);
    EXPECT_EQ(ShiftedMoment(At(1970, 1, 1, 0, 0, 0, 0), 0).seconds, 0);
    // 23:59:50 plus 11 seconds wraps to one second past midnight, with no calendar work by the
    // caller.
    EXPECT_EQ(ShortTime(LocalMoment{a.seconds + 11, 0}).view(), "00:00:01");
}

TEST(TimeStampTest, TheClockFollowsTheTimeShiftSetting) {
    std::atomic<int32_t> timeShift{0};
    const MomentSource clock = ShiftedClock(timeShift);
    const LocalMoment plain = clock();
    // Changed after the source was made: a source that had copied the value would still give the
    // unshifted time.
    timeShift = 5;
    const LocalMoment shifted = clock();
    const int64_t difference = shifted.seconds - plain.seconds;
    EXPECT_GE(difference, 5 * 3600);
    // The real clock runs on between the two calls, so up to two extra seconds are accepted.
    EXPECT_LE(difference, 5 * 3600 + 2);
    EXPECT_EQ(FullTimestamp(clock()).view().size(),
              std::string_view("2024/03/05 14:07:09.042").size());
}

}  // namespace
}  // namespace strellix
