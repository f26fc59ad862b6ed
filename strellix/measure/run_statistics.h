// RunStatistics: the run clock, the send-time table, the three response-time statistics and
// the counters of a run, and the operations of the sending loop, the two terminal callbacks
// and run control on them; the readers of its figures (the window's view, the reports).
//
// Locks (order in locks.h): timingLock guards the run clock, the send-time table and the
// three ResponseStat records. The counters are atomics and need no lock. The statistics
// write no log: the sender writes a send's transaction-text line itself (TransactionLog).
//
// Figures: the statistics know no window. Every operation publishes the figures it changed
// (run_figures.h: the counters below, the speed, the three statistics' shown times) and calls
// the notice of their group; a front end listens to the notices and makes the texts when it
// reads them. The times of a reply or a placement are published before timingLock is released,
// so concurrent callbacks cannot leave an older average on show after a newer one.
//
// Thread safety: every member may be called from any thread; the notes on each say which
// thread calls it in the program.
#ifndef STRELLIX_MEASURE_RUN_STATISTICS_H_
#define STRELLIX_MEASURE_RUN_STATISTICS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "strellix/measure/locks.h"
#include "strellix/measure/response_stat.h"
#include "strellix/measure/run_figures.h"
#include "strellix/measure/run_reading.h"
#include "strellix/measure/run_results.h"
#include "strellix/measure/send_time_details.h"
#include "strellix/measure/send_time_table.h"
#include "strellix/measure/stopwatch.h"

namespace strellix {

// What RecordReply did with a reply.
enum class ReplyOutcome {
    kIgnored,    // id 0 or at/above the table's capacity: counted in receivedCount only
    kPlaced,     // carried an order number: placedCount, and placedStat when its send time is known
    kKillReply,  // no order number, reply code 3: no statistic changes
    kError,      // no order number, other reply code: errorCount, and errorStat when timed
};

class RunStatistics {
public:
    // `runClock` defaults to a stopwatch on the performance counter; `budget` (when given) is
    // charged with the send-time tables; `now` gives the run's start and end times (null:
    // the local time without a shift). The caller keeps the budget alive.
    explicit RunStatistics(Stopwatch runClock = Stopwatch(), MemoryBudget* budget = nullptr,
                           MomentSource now = nullptr);
    RunStatistics(const RunStatistics&) = delete;
    RunStatistics& operator=(const RunStatistics&) = delete;

    // --- run control (window thread, while no run is active) ---

    // Start: ResetFigures, the first id of the run = `nextTransId`, and the results emptied.
    // With `calcOrdersStat` every send time is forgotten (and its memory freed); without it
    // only the pages of ids below `nextTransId` are freed, since no reply or order event of
    // those ids is measured in this run. During the run a send time is given back (by whole
    // pages) once its reply is measured and its order can add no placement time: it placed
    // none, its first new-order event was measured, it was killed or filled, or the run has
    // no order statistics.
    void ResetForRun(uint32_t nextTransId, bool calcOrdersStat) STRELLIX_EXCLUDES(timingLock_);
    // The figures a run starts from: the three statistics to their initial values, the send,
    // receive, placed, error and late-send counters to 0 (so every figure of the run reads
    // empty until its first value). Start calls it first, before anything that may fail.
    void ResetFigures() STRELLIX_EXCLUDES(timingLock_);

    // MAX checked: maxRateCycle = 0.
    void ResetMaxRateCycle();

    // --- sending loop (worker thread) ---

    // Worker start: the run clock is reset and started, under timingLock.
    void StartRunClock() STRELLIX_EXCLUDES(timingLock_);

    // The run clock is never stopped once started: every reading (sends, replies, order
    // events) is the time since StartRunClock, whatever was written to a log meanwhile.

    // `intendedUs` of StampSend when the send had no intended time.
    static constexpr int64_t kNoIntendedTime = -1;
    struct SendStamp {
        uint32_t transId = 0;
        int64_t runClockMs = 0;  // run-clock milliseconds when the send began (truncated)
        int64_t runClockUs = 0;  // the same reading in microseconds (truncated)
    };
    // Right before the send call of `transId`: under timingLock, the run clock's reading is
    // stored as the send time of `transId` (when below the capacity; a later stamp of the same
    // id replaces it). A reply or an order event handled before RecordSend is therefore
    // measured from its own send too. For the results (RunResults), the send's microseconds
    // and its lateness against `intendedUs` (run-clock microseconds) are kept too, and a late
    // send is counted.
    SendStamp StampSend(uint32_t transId, int64_t intendedUs = kNoIntendedTime)
        STRELLIX_EXCLUDES(timingLock_);

    struct SendRecord {
        int64_t runClockMs;  // run-clock milliseconds of this send (truncated)
        int32_t sentCount;   // sentCount after this send
        int64_t runClockUs;  // run-clock microseconds of this send (truncated)
    };
    // Right after the send call of `stamp` returned, whatever its result (and after the
    // sender wrote the send's transaction-text line, if it writes one: the run clock goes on
    // meanwhile): sentCount += 1, and the speed figure (the count and the run-clock ms of the
    // stamp, SpeedText) is published. A send costs no formatting; a reader makes the text from
    // the latest send.
    SendRecord RecordSend(const SendStamp& stamp);
    // StampSend and RecordSend at once, for a send whose callbacks cannot come in between.
    SendRecord RecordSend(uint32_t transId, int64_t intendedUs = kNoIntendedTime)
        STRELLIX_EXCLUDES(timingLock_);

    // A send that waited for room in the orders queue (max-orders-queue): lateSendCount += 1.
    void RecordLateSend() { lateSendCount.fetch_add(1, std::memory_order_relaxed); }

    // A rate step in max mode raised the target rate to `rate`: maxRateCycle and maxRate grow
    // to it where they are below.
    void RaiseMaxRates(int32_t rate);

    // The end of a sending cycle: the rate it achieved (transactions a second).
    void PublishLastSecondRate(int32_t rate);

    // --- transaction reply callback (terminal library threads) ---

    // The id below which replies and order events belong to earlier runs.
    uint32_t FirstRunTransId() const { return firstRunTransId.load(std::memory_order_acquire); }

    // A reply that passed the first-id filter: receivedCount += 1, and, for
    // 0 < transId < capacity, its response time (now - send time) goes to placedStat (order
    // number not 0; placedCount) or errorStat (order number 0 and reply code other than 3;
    // errorCount). When no send
    // time is stored for the id (a kill sent at the end of max mode stores none) the reply is
    // counted but adds no response time.
    ReplyOutcome RecordReply(uint32_t transId, uint64_t orderNum, int32_t retCode)
        STRELLIX_EXCLUDES(timingLock_);

    // --- order callback (terminal library threads) ---

    // A new-order event with order statistics on: when 0 < transId < capacity and the send
    // time of transId is stored and not yet used for a placement, adds now - send time to
    // placementStat. Returns whether it added one; each send adds
    // at most one placement time.
    bool RecordPlacement(uint32_t transId, uint64_t orderNum) STRELLIX_EXCLUDES(timingLock_);

    // The order placed by `transId` was killed or filled: it adds no placement time any more,
    // so its send time is kept only until its reply (send_time_table.h).
    void RecordOrderEnd(uint32_t transId) STRELLIX_EXCLUDES(timingLock_);

    // --- readers (any thread) ---

    // The run clock now, in milliseconds rounded to the nearest.
    int64_t NowMs() STRELLIX_EXCLUDES(timingLock_);
    // The run clock now, in whole microseconds.
    int64_t NowUs() STRELLIX_EXCLUDES(timingLock_);
    // The histograms, counts and series of the run for the results files. Each response
    // time added to a ResponseStat above is recorded there too, in microseconds, from the
    // same clock readings.
    RunResults& Results() { return results_; }
    const RunResults& Results() const { return results_; }
    StatisticsSnapshot Snapshot() const STRELLIX_EXCLUDES(timingLock_);
    // Every figure of the run, copied at once under timingLock (run_reading.h); its
    // outstanding and waitedMs are left 0 for the caller.
    RunReading Read() const STRELLIX_EXCLUDES(timingLock_);
    // The stored send time of `id`; false when none.
    bool SendTimeOf(uint32_t id, int32_t* sendMs) const STRELLIX_EXCLUDES(timingLock_);
    size_t SendTimePagesInUse() const STRELLIX_EXCLUDES(timingLock_);

    // --- figures (any thread; run_figures.h) ---

    // The notices of the figures' groups. Set their listeners before other threads run.
    RunFigureNotices& Notices() { return notices_; }
    // The count and the run-clock ms of the latest send, for SpeedText.
    std::pair<int64_t, int64_t> Speed() const { return speed_.Read(); }
    // The shown times of the three statistics, as last published.
    const ShownStat& PlacedTimes() const { return placedShown_; }
    const ShownStat& ErrorTimes() const { return errorShown_; }
    const ShownStat& PlacementTimes() const { return placementShown_; }
    // The rate of the last sending cycle; kNoFigure before the first cycle of the program.
    int64_t LastSecondRate() const { return lastSecondRate_.load(std::memory_order_seq_cst); }

    // The counters. Written only through the operations above; read freely.
    std::atomic<uint32_t> firstRunTransId{0};
    std::atomic<int32_t> sentCount{0};      // send calls of this run, the cancellation's kills too
    std::atomic<int32_t> receivedCount{0};  // replies of this run
    std::atomic<int32_t> placedCount{0};    // replies that placed an order
    std::atomic<int32_t> errorCount{0};     // replies with an error
    std::atomic<int32_t> maxRateCycle{0};   // highest rate of the current max-mode cycle
    std::atomic<int32_t> maxRate{0};        // highest max-mode rate, never reset
    std::atomic<int32_t> lateSendCount{0};  // sends that waited for room in the orders queue

private:
    int64_t NowMsLocked() STRELLIX_REQUIRES(timingLock_);
    void ResetFiguresLocked() STRELLIX_REQUIRES(timingLock_);
    // Tells every notice of the run's counters and times (after a reset).
    void AnnounceRunFigures();
    void KeepSendDetailsLocked(const SendStamp& stamp, int64_t intendedUs)
        STRELLIX_REQUIRES(timingLock_);
    void RecordTimeLocked(TimeKind kind, uint32_t transId, int32_t sendMs)
        STRELLIX_REQUIRES(timingLock_);

    mutable Mutex timingLock_{LockLevel::kTiming};
    Stopwatch runClock_ STRELLIX_GUARDED_BY(timingLock_);
    // The latest reading of NowMsLocked, in microseconds: the results take their times from it.
    double lastReadingUs_ STRELLIX_GUARDED_BY(timingLock_) = 0;
    SendTimeTable sendTimes_ STRELLIX_GUARDED_BY(timingLock_);
    ResponseStat placedStat_ STRELLIX_GUARDED_BY(timingLock_);
    ResponseStat errorStat_ STRELLIX_GUARDED_BY(timingLock_);
    ResponseStat placementStat_ STRELLIX_GUARDED_BY(timingLock_);
    SendTimeDetails sendDetails_ STRELLIX_GUARDED_BY(timingLock_);
    RunResults results_;
    RunFigureNotices notices_;
    // The count and the run-clock ms of the latest send (the sending thread publishes it).
    FigurePair speed_;
    // Published under timingLock, after each change of the statistic behind it.
    ShownStat placedShown_;
    ShownStat errorShown_;
    ShownStat placementShown_;
    std::atomic<int64_t> lastSecondRate_{kNoFigure};
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_RUN_STATISTICS_H_
