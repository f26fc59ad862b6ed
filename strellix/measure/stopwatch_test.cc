/*
 * Checks lap arithmetic with a counter the test moves by hand, the conversion of ticks with a
 * table of cases, and the real performance counter with a plain start and stop.
 */
#include "strellix/measure/stopwatch.h"

#include <gtest/gtest.h>

namespace strellix {
namespace {

int64_t fakeTicks = 0;
int64_t FakeCounter() { return fakeTicks; }

TEST(StopwatchTest, LapsAccumulateUntilReset) {
    // A start other than 0 shows that only differences between readings count.
    fakeTicks = 5000;
    Stopwatch watch(&FakeCounter, 1000);  // 1 tick = 1 ms
    watch.Start();
    fakeTicks += 250;
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.LastLap(TimeUnit::Milliseconds), 250);
    fakeTicks += 10000;  // not counted: the watch is stopped
    watch.Start();
    fakeTicks += 1500;
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.LastLap(TimeUnit::Seconds), 1.5);
    // 250 + 1500; the 10000 ticks between Stop and the next Start are missing.
    EXPECT_DOUBLE_EQ(watch.Total(TimeUnit::Milliseconds), 1750);
    EXPECT_DOUBLE_EQ(watch.Total(TimeUnit::Microseconds), 1750000);
    watch.Reset();
    EXPECT_EQ(watch.TotalTicks(), 0);
    EXPECT_DOUBLE_EQ(watch.LastLap(TimeUnit::Milliseconds), 1500);  // readings stay
}

TEST(StopwatchTest, ConvertsTicksInEveryUnit) {
    // The unit values 0 and 4 lie just outside the enum on either side and give 0, as does a
    // frequency of 0. In the three-day case the 999 ticks left over become 999 * 1,000,000 /
    // 1,000,000,000 = 0.999 microseconds.
    struct Case {
        int64_t ticks;
        int64_t frequency;
        TimeUnit unit;
        double expected;
    } cases[] = {
        {3, 3, TimeUnit::Seconds, 1.0},
        {1, 3, TimeUnit::Milliseconds, 1000.0 / 3},
        {10000000, 10000000, TimeUnit::Microseconds, 1e6},
        {-2000, 1000, TimeUnit::Milliseconds, -2000},
        {12345, 1000, static_cast<TimeUnit>(0), 0},
        {12345, 1000, static_cast<TimeUnit>(4), 0},
        {12345, 0, TimeUnit::Seconds, 0},
        // Three days of a 1 GHz counter in microseconds: ticks * 1,000,000 would not fit in
        // 64 bits.
        {259200LL * 1000000000LL + 999, 1000000000, TimeUnit::Microseconds, 259200e6 + 0.999},
        // 200 days of a 1 GHz counter in milliseconds.
        {17280000LL * 1000000000LL, 1000000000, TimeUnit::Milliseconds, 17280000e3},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TicksToUnit(c.ticks, c.frequency, c.unit), c.expected)
            << c.ticks << " / " << c.frequency << " unit " << static_cast<int>(c.unit);
    }
}

TEST(StopwatchTest, RealCounterMovesForward) {
    Stopwatch watch;
    EXPECT_GT(watch.Frequency(), 0);
    watch.Start();
    watch.Stop();
    // Two readings in a row may fall on the same tick, so a lap of 0 is accepted.
    EXPECT_GE(watch.LastLap(TimeUnit::Microseconds), 0);
}

}  // namespace
}  // namespace strellix
