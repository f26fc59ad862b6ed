// Lets work through at a fixed rate per second, measured on a steady clock.
#ifndef TALVOLINK_RATE_PACER_H_
#define TALVOLINK_RATE_PACER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace talvolink {

// A budget that grows by `perSecond` items a second and holds at most a short burst (20 ms
// worth, at least one item), so that an idle spell does not save up a flood. The caller asks
// how many items may go at a moment and sleeps until NextAllowed() when work is left; items
// are taken in slices rather than one sleep per item, so high rates cost no more wake-ups
// than low ones. Used by one thread only.
class RatePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The shortest sleep between two slices while work is waiting.
    static constexpr std::chrono::milliseconds kSlice{1};

    // perSecond 0 means no limit. The budget starts full.
    explicit RatePacer(std::uint32_t perSecond);

    // How many of `waiting` items may go at `now`; they are taken from the budget.
    std::size_t Take(Clock::time_point now, std::size_t waiting);

    // When the next item may go, given that Take() at `now` left work waiting. Never earlier
    // than now + kSlice unless an item may go at once.
    Clock::time_point NextAllowed(Clock::time_point now) const;

private:
    double perSecond_;
    double burst_;
    double budget_;
    Clock::time_point last_;
    bool started_ = false;
};

}  // namespace talvolink

#endif  // TALVOLINK_RATE_PACER_H_
