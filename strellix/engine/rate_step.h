// The pacing arithmetic of the sending loop: how a cycle's rate is split into five bursts,
// and the stepwise rate increase driven by the run time.
//
// Thread safety: SlicePlan is a pure function. A RateStepper's clock belongs to the worker of
// the run (Restart runs on the window thread before the worker exists); ResetAppliedSteps and
// AppliedSteps may be called from any thread.
#ifndef STRELLIX_ENGINE_RATE_STEP_H_
#define STRELLIX_ENGINE_RATE_STEP_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "strellix/measure/stopwatch.h"

namespace strellix {

// Slices of a cycle and their length.
constexpr int kSlicesPerCycle = 5;
constexpr int32_t kSliceMs = 200;

// The transactions of each slice for the target rate `rate` a second: from 5 on, rate / 5 in
// every slice and one more in the first rate % 5 slices (7: 2, 2, 1, 1, 1); below 5 the whole
// rate in the first slice (3: 3, 0, 0, 0, 0). A negative rate sends nothing.
std::array<uint32_t, kSlicesPerCycle> SlicePlan(int32_t rate);

// The stepwise rate increase: every `interval` seconds of run time the rate grows by an
// increment, applied at the first cycle after the interval ends, at most once a cycle.
class RateStepper {
public:
    // `clock` measures the run time (tests pass a stopwatch on a fake counter).
    explicit RateStepper(Stopwatch clock = Stopwatch());
    RateStepper(const RateStepper&) = delete;
    RateStepper& operator=(const RateStepper&) = delete;

    // Start of a run: run time and applied steps back to 0, the clock running.
    void Restart();
    // Max mode ended: the steps already applied are forgotten, so the next step follows the
    // run time in the units of the interval now in force.
    void ResetAppliedSteps() { appliedSteps_.store(0, std::memory_order_relaxed); }
    int32_t AppliedSteps() const { return appliedSteps_.load(std::memory_order_relaxed); }

    // A cycle's step with `increment` every `interval` seconds (both not 0): when the run time
    // has passed more whole intervals than steps were applied, returns `rate` + `increment`
    // (at least 0, at most INT32_MAX) and counts the steps as applied, however many intervals
    // were passed; otherwise nullopt.
    std::optional<int32_t> Step(int32_t rate, int32_t increment, int32_t interval);

private:
    Stopwatch clock_;
    std::atomic<int32_t> appliedSteps_{0};
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RATE_STEP_H_
