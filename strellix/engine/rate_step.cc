/*
 * Splits a second's rate into bursts and decides from the run time when the rate moves by one
 * increment. Restart zeroes the run time and the applied steps together, so Step compares two
 * counts with the same starting point.
 */
#include "strellix/engine/rate_step.h"

#include <utility>

namespace strellix {

std::array<uint32_t, kSlicesPerCycle> SlicePlan(int32_t rate) {
    std::array<uint32_t, kSlicesPerCycle> plan{};
    if (rate <= 0) return plan;
    const uint32_t r = static_cast<uint32_t>(rate);
    if (r < static_cast<uint32_t>(kSlicesPerCycle)) {
        plan[0] = r;
        return plan;
    }
    const uint32_t slices = kSlicesPerCycle;
    for (uint32_t s = 0; s < slices; ++s) {
        plan[s] = r / slices + (s < r % slices ? 1 : 0);
    }
    return plan;
}

RateStepper::RateStepper(Stopwatch clock) : clock_(std::move(clock)) {}

void RateStepper::Restart() {
    clock_.Reset();
    appliedSteps_.store(0, std::memory_order_relaxed);
    clock_.Start();
}

std::optional<int32_t> RateStepper::Step(int32_t rate, int32_t increment, int32_t interval) {
    // Stopping and restarting brings the lap now running into the total read below.
    clock_.Stop();
    clock_.Start();
    if (interval == 0) return std::nullopt;
    const int64_t steps = static_cast<int64_t>(clock_.Total(TimeUnit::Seconds)) / interval;
    if (steps <= appliedSteps_.load(std::memory_order_relaxed)) return std::nullopt;
    // Stores the intervals passed, not the steps returned: after 11 s at interval 5 it holds 2, so
    // no catch-up step follows.
    appliedSteps_.store(steps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(steps),
                        std::memory_order_relaxed);
    int64_t next = static_cast<int64_t>(rate) + increment;
    if (next < 0) next = 0;
    if (next > INT32_MAX) next = INT32_MAX;
    return static_cast<int32_t>(next);
}

}  // namespace strellix
