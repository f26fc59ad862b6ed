#include "talvolink/rate_pacer.h"

#include <algorithm>
#include <cmath>

namespace talvolink {
namespace {

// How long a run of work the budget may save up while idle. Long enough to cover a late
// wake-up (timers on some systems fire several milliseconds late), short enough that the
// processed rate over any tenth of a second stays close to the configured one.
constexpr double kBurstSeconds = 0.02;

}  // namespace

RatePacer::RatePacer(std::uint32_t perSecond)
    : perSecond_(perSecond), burst_(std::max(1.0, perSecond * kBurstSeconds)), budget_(burst_) {}

std::size_t RatePacer::Take(Clock::time_point now, std::size_t waiting) {
    if (perSecond_ == 0) return waiting;
    if (started_ && now > last_) {
        const double elapsed = std::chrono::duration<double>(now - last_).count();
        budget_ = std::min(burst_, budget_ + elapsed * perSecond_);
    }
    if (!started_ || now > last_) last_ = now;
    started_ = true;
    // The small allowance keeps rounding in the sums from holding back an item that is due.
    const double whole = std::floor(budget_ + 1e-9);
    const std::size_t taken =
        whole >= static_cast<double>(waiting) ? waiting : static_cast<std::size_t>(whole);
    budget_ -= static_cast<double>(taken);
    return taken;
}

RatePacer::Clock::time_point RatePacer::NextAllowed(Clock::time_point now) const {
    if (perSecond_ == 0 || budget_ + 1e-9 >= 1.0) return now;
    // Rounded up: a moment truncated to the clock's tick may fall just short of the item, and
    // with the x87 arithmetic of 32-bit x86 builds (80-bit intermediates) it does.
    const auto untilNext = std::chrono::ceil<Clock::duration>(
        std::chrono::duration<double>((1.0 - budget_) / perSecond_));
    return now + std::max<Clock::duration>(untilNext, kSlice);
}

}  // namespace talvolink
