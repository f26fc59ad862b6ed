#include "strellix/engine/send_schedule.h"

#include <gtest/gtest.h>

namespace strellix {
namespace {

TEST(SendScheduleTest, SlicesFollowTheirDueTimesAndSendsShareTheSlice) {
    SendSchedule schedule(200000);
    schedule.BeginSlice(1000, 4);
    EXPECT_EQ(schedule.IntendedUs(0), 1000);
    EXPECT_EQ(schedule.IntendedUs(3), 151000);
    // A slice that begins late is still due 200 ms after the previous one: its sends are late.
    schedule.BeginSlice(260000, 3);
    EXPECT_EQ(schedule.SliceDueUs(), 201000);
    EXPECT_EQ(schedule.IntendedUs(1), 201000 + 66666);
    // After a slice without sends the schedule starts again from now.
    schedule.Break();
    schedule.BeginSlice(900000, 0);
    EXPECT_EQ(schedule.IntendedUs(5), 900000);
}

}  // namespace
}  // namespace strellix
