#include "strellix/engine/max_mode.h"

#include <utility>

#include "strellix/measure/event_journal.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

// The share of the rate in one burst: the orders queue right after a burst holds at least it.
constexpr int32_t kBurstPercent = 20;

std::string MaxLimitWarning(int32_t maxLimitPercent) {
    return "Warning: max-limit=" + std::to_string(maxLimitPercent) +
           "% is reached by a single burst: the orders queue is measured right after a burst "
           "of a fifth of the rate, so the search ends at its first check. Set max-limit "
           "above 20.";
}

}  // namespace

int32_t IncrementForRate(const std::map<int32_t, int32_t>& table, int32_t rate) {
    if (table.empty()) return 0;
    auto above = table.upper_bound(rate);
    // Below the smallest rate of the table there is no entry "not above" the rate. Taking no
    // step there would leave the search stuck at that rate for good, since only a step could
    // bring the rate up to the table; the first entry's increment starts it instead.
    if (above == table.begin()) return above->second;
    return std::prev(above)->second;
}

int32_t IncrementForRate(const TransSender& sender, int32_t rate) {
    return IncrementForRate(sender.rateIncrements, rate);
}

MaxModeState::MaxModeState(SettingsBlock& settings, DialogModel& model, EventJournal& journal,
                           Stopwatch holdClock)
    : settings_(settings), model_(model), journal_(journal), holdClock_(std::move(holdClock)) {}

LocalMoment MaxModeState::Now() const {
    return ShiftedNow(settings_.timeShift.load(std::memory_order_relaxed));
}

uint64_t MaxModeState::SwitchOn(int32_t rateBeforeMax) {
    uint64_t generation;
    {
        MutexLock lock(rateLock_);
        samples_.clear();
        searchEnd_.reset();
        heldSeconds_ = 0;
        generation = ++generation_;
        rateBeforeMax_.store(rateBeforeMax, std::memory_order_relaxed);
        searching_.store(true, std::memory_order_release);
        on_.store(true, std::memory_order_release);
    }
    SaveRunEvent(kMaxModeOn);
    return generation;
}

bool MaxModeState::End(uint64_t generation, bool enablePause) {
    {
        MutexLock lock(rateLock_);
        if (!on_.load(std::memory_order_relaxed)) return false;
        if (generation != 0 && generation != generation_) return false;
        const int32_t rate = rateBeforeMax_.load(std::memory_order_relaxed);
        settings_.transPerSecond.store(rate, std::memory_order_relaxed);
        searching_.store(true, std::memory_order_release);
        holdClock_.Stop();
        // A max mode ended early (MAX unchecked, Stop) must not leave held time behind for
        // the next one: every hold phase lasts max-duration.
        heldSeconds_ = 0;
        on_.store(false, std::memory_order_release);
        DialogModel& model = Model();
        model.SetNumber(control_id::kTransPerSecond, static_cast<uint32_t>(rate));
        model.SetChecked(control_id::kMax, false);
        if (enablePause) model.SetEnabled(control_id::kPause, true);
    }
    SaveRunEvent(kMaxModeEnded);
    return true;
}

MaxModeState::CheckResult MaxModeState::Check(size_t queue, int32_t rate, int32_t maxLimitPercent,
                                              int32_t maxDurationSeconds,
                                              std::optional<BurstPoint> now) {
    CheckResult result;
    result.limitReached = static_cast<double>(queue) >=
                          static_cast<double>(rate) * static_cast<double>(maxLimitPercent) / 100.0;
    MutexLock lock(rateLock_);
    const bool on = on_.load(std::memory_order_relaxed);
    result.generation = generation_;
    if (on && searching_.load(std::memory_order_relaxed) && maxLimitPercent <= kBurstPercent &&
        limitWarnedGeneration_ != generation_) {
        limitWarnedGeneration_ = generation_;
        Journal().PostWarning(MaxLimitWarning(maxLimitPercent));
    }
    if (on && result.limitReached && searching_.load(std::memory_order_relaxed)) {
        EventJournal& journal = Journal();
        journal.PostStatusLine();
        searching_.store(false, std::memory_order_release);
        holdClock_.Reset();
        holdClock_.Start();
        heldSeconds_ = 0;
        searchEnd_ = now;
        if (samples_.size() >= 2) {
            // The rate the report names is held: the last rate of the search was already
            // more than the terminal answers. Set before the lines below, which show it.
            const int32_t found = CapacityFound(samples_, searchEnd_);
            result.rateToHold = found;
            settings_.transPerSecond.store(found, std::memory_order_relaxed);
            Model().SetNumber(control_id::kTransPerSecond, static_cast<uint32_t>(found));
        }
        journal.PostStatusLine();
        journal.PostCapacityReport(CapacityReport(samples_, searchEnd_));
    }
    const bool searching = searching_.load(std::memory_order_relaxed);
    result.stepAllowed = !on || (!result.limitReached && searching);
    if (on && !searching) {
        // The held time is the time actually spent holding; adding each cycle's lap cut to
        // whole seconds would lose up to a second a cycle.
        holdClock_.Stop();
        heldSeconds_ = static_cast<int32_t>(holdClock_.Total(TimeUnit::Seconds));
        holdClock_.Start();
        if (heldSeconds_ >= maxDurationSeconds) {
            heldSeconds_ = 0;
            result.holdComplete = true;
        }
    }
    return result;
}

bool MaxModeState::ApplyStep(uint64_t generation, int32_t rate,
                             const std::function<void()>& beforeShown) {
    MutexLock lock(rateLock_);
    if (!on_.load(std::memory_order_relaxed) || generation != generation_) return false;
    settings_.transPerSecond.store(rate, std::memory_order_relaxed);
    if (beforeShown) beforeShown();
    Model().SetNumber(control_id::kTransPerSecond, static_cast<uint32_t>(rate));
    return true;
}

void MaxModeState::RecordRateSample(uint32_t queue, int32_t rate,
                                    std::optional<BurstPoint> beforeBurst) {
    RateSample sample;
    sample.queue = queue;
    sample.rate = rate;
    sample.beforeBurst = beforeBurst;
    sample.time = ShortTime(Now()).c_str();
    MutexLock lock(rateLock_);
    if (on_.load(std::memory_order_relaxed) && searching_.load(std::memory_order_relaxed)) {
        samples_.push_back(std::move(sample));
    }
}

void MaxModeState::SaveRunEvent(int32_t code) {
    RunEvent event;
    event.code = code;
    event.time = Now();
    MutexLock lock(rateLock_);
    events_.push_back(event);
}

void MaxModeState::ClearRunEvents() {
    MutexLock lock(rateLock_);
    events_.clear();
}

int32_t MaxModeState::HeldSeconds() const {
    MutexLock lock(rateLock_);
    return heldSeconds_;
}

std::vector<RateSample> MaxModeState::RateSamples() const {
    MutexLock lock(rateLock_);
    return samples_;
}

std::vector<RunEvent> MaxModeState::RunEvents() const {
    MutexLock lock(rateLock_);
    return events_;
}

std::string MaxModeState::CapacityReportText() const {
    MutexLock lock(rateLock_);
    return CapacityReport(samples_, searchEnd_);
}

}  // namespace strellix
