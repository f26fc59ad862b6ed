// The figures a run shows while it goes: published by the statistics (and the order registry)
// as plain atomics, each group with a change notice, and read by whoever shows them.
//
// The hot figures change with every send, reply or order event, while a window reads them a
// few times a second. So a writer only stores its values and calls the group's notice; the
// notice calls its listener (the front end's) only when no change is pending, i.e. once until
// a reader has taken the change. A reader takes it (Taken) before it reads the values, so a
// change after that announces itself again and no change is ever lost. Texts are made only by
// readers: a send or a reply costs a few atomic stores and, mostly, one atomic load more.
//
// The functions at the end give each figure's text as the window, the event journal and
// stat.log show it, so that the three never differ.
//
// Thread safety: Changed may be called from any thread, also with program locks held (the
// listener must not block and must not take program locks; writing the dialog model is fine);
// Taken and the reads from any thread. SetListener only before other threads use the notice.
#ifndef STRELLIX_MEASURE_RUN_FIGURES_H_
#define STRELLIX_MEASURE_RUN_FIGURES_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "strellix/measure/response_stat.h"

namespace strellix {

// "A figure of this group changed", told to one listener once until a reader takes it.
class FigureNotice {
public:
    using Listener = std::function<void()>;

    FigureNotice() = default;
    FigureNotice(const FigureNotice&) = delete;
    FigureNotice& operator=(const FigureNotice&) = delete;

    // Replaces the listener (null: none); the next change is told to it.
    void SetListener(Listener listener) {
        listener_ = std::move(listener);
        pending_.store(false, std::memory_order_seq_cst);
    }

    // After the writer stored the new values (the last of them sequentially consistent).
    void Changed() {
        // Sequentially consistent with a reader's Taken: a reader that took the change after
        // this load sees the values stored before it.
        if (pending_.load(std::memory_order_seq_cst)) return;
        if (!pending_.exchange(true, std::memory_order_seq_cst) && listener_) listener_();
    }

    // Before a reader reads the values of the group.
    void Taken() { pending_.store(false, std::memory_order_seq_cst); }

private:
    std::atomic<bool> pending_{false};
    Listener listener_;
};

// Two values published together by one writer at a time (a sequence lock of atomics, without
// fences, which the thread sanitizer cannot follow): a reader never mixes two writes.
class FigurePair {
public:
    void Publish(int64_t a, int64_t b) {
        const uint32_t before = sequence_.load(std::memory_order_relaxed);
        sequence_.store(before + 1, std::memory_order_relaxed);
        // Release: a reader that sees either value also sees the odd sequence before it.
        a_.store(a, std::memory_order_release);
        b_.store(b, std::memory_order_release);
        sequence_.store(before + 2, std::memory_order_seq_cst);
    }
    std::pair<int64_t, int64_t> Read() const {
        for (;;) {
            const uint32_t before = sequence_.load(std::memory_order_seq_cst);
            const int64_t a = a_.load(std::memory_order_acquire);
            const int64_t b = b_.load(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) {
                return {a, b};
            }
        }
    }

private:
    std::atomic<uint32_t> sequence_{0};
    std::atomic<int64_t> a_{0};
    std::atomic<int64_t> b_{0};
};

// The average, minimum and maximum of a ResponseStat as last published (under timingLock).
struct ShownStat {
    std::atomic<int32_t> count{0};
    std::atomic<int32_t> average{0};
    std::atomic<int32_t> min{ResponseStat::kInitialMin};
    std::atomic<int32_t> max{0};

    void Publish(const ResponseStat& stat) {
        average.store(stat.Average(), std::memory_order_relaxed);
        min.store(stat.min, std::memory_order_relaxed);
        max.store(stat.max, std::memory_order_relaxed);
        count.store(stat.count, std::memory_order_seq_cst);
    }
};

// The notices of a run's figures, one per group of figures that change together.
struct RunFigureNotices {
    FigureNotice sends;         // sentCount and the average speed
    FigureNotice received;      // receivedCount
    FigureNotice placed;        // placedCount and the placed-reply times
    FigureNotice errors;        // errorCount and the error-reply times
    FigureNotice placements;    // the placement times
    FigureNotice lastSecond;    // the achieved rate of the last cycle
    FigureNotice maxRateCycle;  // maxRateCycle
    FigureNotice maxRate;       // maxRate
};

// The value of a figure that has none yet (the last second's rate before the first cycle).
constexpr int64_t kNoFigure = INT64_MIN;

// --- texts of the figures ---

// A count of the run: "" while 0 (before the run's first), else "%u".
std::string CountText(int32_t count);
// The sent count: "" while 0, else "%d".
std::string SentText(int32_t count);
// The average speed of `count` sends by run-clock ms `ms`: "" while no send, else "%.2lf" of
// count * 1000 / ms ("0.00" before the first millisecond).
std::string SpeedText(int64_t count, int64_t ms);
// The three times of a statistic, "mm:ss.mmm" (DurationText), "" while it has none: the average
// once a time was added, the minimum once one was below kInitialMin, the maximum once one was
// above 0.
std::string AverageText(int32_t count, int32_t averageMs);
std::string MinText(int32_t minMs);
std::string MaxText(int32_t maxMs);
// A rate the dialog shows as a number (the max-mode rates): "%u".
std::string RateText(int32_t rate);
// The last second's rate: "" for kNoFigure, else "%d".
std::string LastSecondText(int64_t rate);

}  // namespace strellix

#endif  // STRELLIX_MEASURE_RUN_FIGURES_H_
