#include "talvolink/rate_pacer.h"

#include <gtest/gtest.h>

namespace talvolink {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = RatePacer::Clock;

TEST(RatePacer, WithoutLimitLetsEverythingThrough) {
    RatePacer pacer(0);
    const auto now = Clock::now();
    EXPECT_EQ(pacer.Take(now, 1000000), 1000000u);
    EXPECT_EQ(pacer.NextAllowed(now), now);
}

TEST(RatePacer, KeepsTheRateOverASecondOfSlices) {
    // 100,000 a second taken in 1 ms slices: the budget, not the number of wake-ups, sets
    // how much goes through.
    RatePacer pacer(100000);
    const auto start = Clock::now();
    std::size_t taken = 0;
    for (int ms = 0; ms <= 1000; ++ms) taken += pacer.Take(start + milliseconds(ms), 1000000);
    // One second of budget plus the initial burst of 20 ms.
    EXPECT_NEAR(static_cast<double>(taken), 100000 + 2000, 1);
}

TEST(RatePacer, SavesAtMostAShortBurstWhileIdle) {
    RatePacer pacer(1000);
    const auto start = Clock::now();
    EXPECT_EQ(pacer.Take(start, 1000000), 20u);
    EXPECT_EQ(pacer.Take(start + std::chrono::seconds(60), 1000000), 20u);
    EXPECT_EQ(pacer.Take(start + std::chrono::seconds(60) + milliseconds(5), 1000000), 5u);
}

TEST(RatePacer, LowRatesWaitForTheNextItem) {
    RatePacer pacer(2);  // one item every 500 ms, a burst of one
    const auto start = Clock::now();
    EXPECT_EQ(pacer.Take(start, 10), 1u);
    EXPECT_EQ(pacer.Take(start + milliseconds(100), 10), 0u);
    const auto next = pacer.NextAllowed(start + milliseconds(100));
    EXPECT_GE(next, start + milliseconds(499));
    EXPECT_LE(next, start + milliseconds(501));
    EXPECT_EQ(pacer.Take(next, 10), 1u);
}

TEST(RatePacer, HighRatesSleepAtLeastASlice) {
    RatePacer pacer(1000000);
    const auto start = Clock::now();
    pacer.Take(start, 100000000);
    EXPECT_EQ(pacer.NextAllowed(start), start + RatePacer::kSlice);
    EXPECT_EQ(pacer.Take(start + microseconds(10), 100), 10u);
}

}  // namespace
}  // namespace talvolink
