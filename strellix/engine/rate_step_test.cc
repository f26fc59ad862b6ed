/*
 * Checks the split of a rate into bursts and the timing of rate steps. The stepper runs on a
 * counter set by hand, so a test names the run time of a cycle and compares the rate that comes
 * back.
 */
#include "strellix/engine/rate_step.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>

namespace strellix {
namespace {

TEST(SlicePlanTest, SplitsTheRateIntoFiveBursts) {
    using Plan = std::array<uint32_t, kSlicesPerCycle>;
    struct Case {
        int32_t rate;
        Plan plan;
    };
    const Case cases[] = {
        {7, {2, 2, 1, 1, 1}},
        {5, {1, 1, 1, 1, 1}},
        {3, {3, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0}},
        {-4, {0, 0, 0, 0, 0}},
        {12, {3, 3, 2, 2, 2}},
        {30000, {6000, 6000, 6000, 6000, 6000}},
    };
    for (const Case& c : cases) EXPECT_EQ(SlicePlan(c.rate), c.plan) << "rate " << c.rate;
}

std::atomic<int64_t> fakeMs{0};
int64_t FakeCounter() { return fakeMs.load(); }

class RateStepperTest : public ::testing::Test {
protected:
    RateStepperTest() {
        // The counter must be back at 0 before Restart, which starts the clock from its current
        // value; otherwise run times would be measured from an earlier test's end.
        fakeMs = 0;
        stepper_.Restart();
    }
    // One cycle at run time `ms`.
    std::optional<int32_t> CycleAt(int64_t ms, int32_t rate, int32_t increment = 10,
                                   int32_t interval = 5) {
        fakeMs = ms;
        return stepper_.Step(rate, increment, interval);
    }
    RateStepper stepper_{Stopwatch(&FakeCounter, 1000)};
};

TEST_F(RateStepperTest, StepsAtTheFirstCycleAfterEachInterval) {
    EXPECT_EQ(CycleAt(1000, 50), std::nullopt);
    EXPECT_EQ(CycleAt(4999, 50), std::nullopt);
    EXPECT_EQ(CycleAt(5000, 50), 60);
    EXPECT_EQ(CycleAt(6000, 60), std::nullopt);
    // The step comes 50 ms late, but the next one is still due at 15 s, because steps are counted
    // from the start of the run.
    EXPECT_EQ(CycleAt(10050, 60), 70);
    EXPECT_EQ(stepper_.AppliedSteps(), 2);
}

TEST_F(RateStepperTest, ACycleThatSpansTwoIntervalsAppliesOneStep) {
    EXPECT_EQ(CycleAt(4000, 50), std::nullopt);
    EXPECT_EQ(CycleAt(11000, 50), 60);  // stalled past 5 s and 10 s: one step, not two
    EXPECT_EQ(CycleAt(12000, 60), std::nullopt);
    EXPECT_EQ(CycleAt(15000, 60), 70);
}

TEST_F(RateStepperTest, TheRateStaysWithinZeroAndTheLargestRate) {
    // 5 - 10 would be -5, which is raised to 0.
    EXPECT_EQ(CycleAt(5000, 5, -10), 0);
    EXPECT_EQ(CycleAt(10000, INT32_MAX - 3, 10), INT32_MAX);
}

TEST_F(RateStepperTest, ForgettingTheAppliedStepsGivesOneStepAtTheNextCycle) {
    EXPECT_EQ(CycleAt(20000, 50, 10, 1), 60);  // 20 steps counted as applied
    stepper_.ResetAppliedSteps();
    EXPECT_EQ(CycleAt(20500, 60, 10, 5), 70);  // 4 intervals of 5 s > 0 applied
    // The step at 20.5 s stored 4 as applied, and 21 / 5 is still 4.
    EXPECT_EQ(CycleAt(21000, 70, 10, 5), std::nullopt);
}

}  // namespace
}  // namespace strellix
