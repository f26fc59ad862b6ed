// What a run records for its results files beyond the dialog's figures: histograms of the
// three response times (from the real send and from the intended send time), the lateness of
// late sends, counts by code (rejected sends, replies, order events) and the per-second series.
//
// RunStatistics owns one and feeds the times from the same clock readings as its averages;
// the sending loop and the order callback add the counts and samples.
//
// Thread safety: every member may be used from any thread; recording is lock-free except for
// the per-second series (a mutex taken once a second). Reset is for run control at Start.
#ifndef STRELLIX_MEASURE_RUN_RESULTS_H_
#define STRELLIX_MEASURE_RUN_RESULTS_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "strellix/measure/code_counts.h"
#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/per_second_series.h"
#include "strellix/measure/run_reading.h"
#include "strellix/measure/time_stamp.h"

namespace strellix {

enum class TimeKind : int { kPlaced = 0, kError = 1, kPlacement = 2 };

constexpr int kTimeKindCount = 3;

class RunResults {
public:
    // A send later than this after its intended time counts as late: the timers of the
    // systems the program runs on wake up to a millisecond late.
    static constexpr uint64_t kLateAfterUs = 1000;

    // `now` gives the start and end times (null: the local time without a shift).
    explicit RunResults(MomentSource now = nullptr);
    RunResults(const RunResults&) = delete;
    RunResults& operator=(const RunResults&) = delete;

    // Whether times and samples are recorded at all (on by default). Only the engine
    // benchmark switches it off, to measure what recording costs.
    static void SetRecording(bool on);
    static bool Recording() { return recording_.load(std::memory_order_relaxed); }

    // Start of a run: every histogram, count and row cleared, the start time taken.
    void Reset();
    // End of a run (after Stop): the end time and the run clock `runUs` taken, once per run.
    void MarkEnded(int64_t runUs);
    // The run clock at MarkEnded; 0 before.
    int64_t DurationUs() const;
    // The first send of a slice went out (the sending loop): the slice was due at run-clock
    // `dueUs`, the run had until `untilUs` to send it, and it asks for `asked` sends at the
    // target rate `rate`. The first slice's rate is the rate the run started with.
    void NoteSlice(int64_t dueUs, int64_t untilUs, uint32_t asked, int32_t rate) {
        int64_t noTime = -1;
        sendingFromUs_.compare_exchange_strong(noTime, dueUs, std::memory_order_relaxed);
        sendingUntilUs_.store(untilUs, std::memory_order_relaxed);
        int32_t noRate = -1;
        startRate_.compare_exchange_strong(noRate, rate, std::memory_order_relaxed);
        askedSends_.fetch_add(asked, std::memory_order_relaxed);
    }
    int64_t AskedSends() const { return askedSends_.load(std::memory_order_relaxed); }
    // The rate of the first slice with sends; -1 before.
    int32_t StartRate() const { return startRate_.load(std::memory_order_relaxed); }
    // The time the run had to send: from its first slice with sends to the end of its last
    // one; before the first, or with no slice noted, the run clock at MarkEnded.
    int64_t SendingUs() const;
    // The same while the run goes on: 0 before the first slice with sends.
    int64_t SendingSoFarUs() const;
    // A run of a fixed time (the headless program's --seconds): the sending loop begins no
    // slice once the run has had `us` to send, so that the last slice it began can be sent
    // whole before Stop. 0: no limit (the window's runs). Kept across Reset.
    void LimitSending(int64_t us) { sendingLimitUs_.store(us, std::memory_order_relaxed); }
    bool SendingLimitReached() const {
        const int64_t limit = sendingLimitUs_.load(std::memory_order_relaxed);
        return limit > 0 && SendingSoFarUs() >= limit;
    }
    LocalMoment StartTime() const;
    LocalMoment EndTime() const;
    // The run clock started (RunStatistics::StartRunClock): the UTC time of run-clock 0 taken.
    void MarkClockStarted();
    // UTC microseconds since 1970 at run-clock 0 (at Reset until the clock starts) and at
    // MarkEnded (0 before).
    int64_t ClockStartUtcUs() const;
    int64_t EndUtcUs() const;
    bool Ended() const;

    // A send went out `latenessUs` after its intended time (0: on time or early).
    void RecordLateness(uint64_t latenessUs) {
        if (latenessUs <= kLateAfterUs) return;
        lateSends_.fetch_add(1, std::memory_order_relaxed);
        lateness_.Record(latenessUs);
    }
    // A send of the sending loop went out `pauseUs` after it could have (engine/send_pauses.h)
    // at run-clock `atUs`. Called by the sending thread only.
    void RecordSendPause(int64_t pauseUs, int64_t atUs) {
        if (pauseUs > sendPauses_.longestUs.load(std::memory_order_relaxed)) {
            sendPauses_.longestUs.store(pauseUs, std::memory_order_relaxed);
            sendPauses_.longestAtUs.store(atUs, std::memory_order_relaxed);
        }
        if (pauseUs <= 1000) return;
        sendPauses_.over1ms.fetch_add(1, std::memory_order_relaxed);
        sendPauses_.totalOver1msUs.fetch_add(pauseUs, std::memory_order_relaxed);
        if (pauseUs > 10000) sendPauses_.over10ms.fetch_add(1, std::memory_order_relaxed);
        if (pauseUs > 100000) sendPauses_.over100ms.fetch_add(1, std::memory_order_relaxed);
    }
    SendPauseFigures SendPauses() const;
    // A response time of transaction `transId`: the run's figures, or the cancellation's when
    // it is one of the kills of the cancellation after max mode.
    void RecordTime(TimeKind kind, uint32_t transId, uint64_t fromSendUs, uint64_t fromIntendedUs) {
        if (IsCancellationKill(transId)) {
            cancellation_[static_cast<int>(kind)].Record(fromSendUs);
            return;
        }
        fromSend_[static_cast<int>(kind)].Record(fromSendUs);
        fromIntended_[static_cast<int>(kind)].Record(fromIntendedUs);
    }
    // The cancellation after max mode sends its kills from TRANS_ID `firstId` on (the sending
    // loop, before it); EndCancellation: the first id after them, and how many were sent.
    void BeginCancellation(uint32_t firstId) {
        cancelToId_.store(UINT32_MAX, std::memory_order_relaxed);
        cancelFromId_.store(firstId, std::memory_order_relaxed);
    }
    void EndCancellation(uint32_t endId, int64_t sends) {
        cancelToId_.store(endId, std::memory_order_relaxed);
        cancellationSends_.fetch_add(sends, std::memory_order_relaxed);
    }
    bool IsCancellationKill(uint32_t transId) const {
        return transId >= cancelFromId_.load(std::memory_order_relaxed) &&
               transId < cancelToId_.load(std::memory_order_relaxed);
    }
    int64_t CancellationSends() const { return cancellationSends_.load(std::memory_order_relaxed); }
    // The response times of the cancellation's kills, from their send.
    const LatencyHistogram& Cancellation(TimeKind kind) const {
        return cancellation_[static_cast<int>(kind)];
    }
    // The terminal refused a send with `result` and `message`: counted by result code, and the
    // first refusal's text kept. Returns whether it was the run's first refusal.
    bool RecordRefusal(int32_t result, std::string_view message);
    // The text of the run's first refusal ("" when none): "<result>: <message>".
    std::string FirstRefusal() const;
    void CountOrderEvent(int32_t status) {
        orderEvents_.fetch_add(1, std::memory_order_relaxed);
        orderStatuses.Add(status);
    }

    const LatencyHistogram& FromSend(TimeKind kind) const {
        return fromSend_[static_cast<int>(kind)];
    }
    const LatencyHistogram& FromIntended(TimeKind kind) const {
        return fromIntended_[static_cast<int>(kind)];
    }
    const LatencyHistogram& Lateness() const { return lateness_; }
    int64_t LateSends() const { return lateSends_.load(std::memory_order_relaxed); }
    int64_t OrderEvents() const { return orderEvents_.load(std::memory_order_relaxed); }

    CodeCounts rejectedSends;  // by the library's result code
    CodeCounts replyCodes;     // replies of the run by reply code
    CodeCounts orderStatuses;  // order events of the run by status
    PerSecondSeries series;

private:
    static std::atomic<bool> recording_;
    LatencyHistogram fromSend_[kTimeKindCount];
    LatencyHistogram fromIntended_[kTimeKindCount];
    LatencyHistogram lateness_;
    struct {
        std::atomic<int64_t> longestUs{0};
        std::atomic<int64_t> longestAtUs{0};
        std::atomic<int64_t> over1ms{0};
        std::atomic<int64_t> over10ms{0};
        std::atomic<int64_t> over100ms{0};
        std::atomic<int64_t> totalOver1msUs{0};
    } sendPauses_;
    LatencyHistogram cancellation_[kTimeKindCount];
    std::atomic<uint32_t> cancelFromId_{0};  // with cancelToId_ 0: no cancellation
    std::atomic<uint32_t> cancelToId_{0};
    std::atomic<int64_t> cancellationSends_{0};
    std::atomic<int64_t> lateSends_{0};
    std::atomic<int64_t> orderEvents_{0};
    std::atomic<int64_t> askedSends_{0};
    std::atomic<int32_t> startRate_{-1};
    std::atomic<int64_t> sendingFromUs_{-1};
    std::atomic<int64_t> sendingUntilUs_{0};
    std::atomic<int64_t> sendingLimitUs_{0};
    mutable std::mutex refusalMutex_;  // guards firstRefusal_
    std::string firstRefusal_;
    LocalMoment Now() const;

    const MomentSource now_;
    mutable std::mutex timesMutex_;  // guards the three below
    LocalMoment start_;
    LocalMoment end_;
    int64_t endRunUs_ = 0;
    bool ended_ = false;
    int64_t clockStartUtcUs_ = 0;
    int64_t endUtcUs_ = 0;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_RUN_RESULTS_H_
