// RunStatistics: the run clock, the send-time table, the three response-time statistics and
// the counters of a run, and the operations of the sending loop, the two terminal callbacks,
// run control and the dialog on them.
//
// Locks (order in locks.h): timingLock guards the run clock, the send-time table and the
// three ResponseStat records. The counters are atomics and need no lock. The statistics
// write no log: the sender writes a send's transaction-text line itself (TransactionLog).
//
// Dialog texts: every operation writes its control texts to the dialog model itself. The
// texts of a reply or a placement are written before timingLock is released, so concurrent
// callbacks cannot leave an older average or count on display after a newer one; this is safe
// because the model never waits for the window thread (dialog_model.h).
//
// Thread safety: every member may be called from any thread; the notes on each say which
// thread calls it in the program.
#ifndef STRELLIX_MEASURE_RUN_STATISTICS_H_
#define STRELLIX_MEASURE_RUN_STATISTICS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "strellix/measure/locks.h"
#include "strellix/measure/response_stat.h"
#include "strellix/measure/run_reading.h"
#include "strellix/measure/run_results.h"
#include "strellix/measure/send_time_details.h"
#include "strellix/measure/send_time_table.h"
#include "strellix/measure/stopwatch.h"
#include "strellix/ui/live_text.h"

namespace strellix {

class DialogModel;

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
    // the local time without a shift). The caller keeps the model and the budget alive.
    explicit RunStatistics(DialogModel& model, Stopwatch runClock = Stopwatch(),
                           MemoryBudget* budget = nullptr, MomentSource now = nullptr);
    RunStatistics(const RunStatistics&) = delete;
    RunStatistics& operator=(const RunStatistics&) = delete;

    // --- run control (window thread, while no run is active) ---

    // Start: the three statistics to their initial values, the send, receive, placed and
    // error counters to 0, the first id of the run = `nextTransId`, and the texts of the
    // counter and time controls (1027-1030, 1033, 1035-1038, 1043-1045, 1048, 1049) emptied.
    // With `calcOrdersStat` every send time is forgotten (and its memory freed); without it
    // only the pages of ids below `nextTransId` are freed, since no reply or order event of
    // those ids is measured in this run. During the run a send time is given back (by whole
    // pages) once its reply is measured and its order can add no placement time: it placed
    // none, its first new-order event was measured, it was killed or filled, or the run has
    // no order statistics.
    void ResetForRun(uint32_t nextTransId, bool calcOrdersStat) STRELLIX_EXCLUDES(timingLock_);

    // MAX checked: maxRateCycle = 0, shown in control 1056.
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
    // meanwhile): sentCount += 1 and control 1030 shows the average speed ("%.2lf",
    // sentCount * 1000 / run-clock ms of the stamp, "0.00" before the first millisecond).
    // The speed's text is made only when the control is read (LiveText), from the count and
    // the time of the latest send, so a send costs no formatting; every reading shows exactly
    // what formatting at each send would have shown.
    SendRecord RecordSend(const SendStamp& stamp);
    // StampSend and RecordSend at once, for a send whose callbacks cannot come in between.
    SendRecord RecordSend(uint32_t transId, int64_t intendedUs = kNoIntendedTime)
        STRELLIX_EXCLUDES(timingLock_);

    // A send that waited for room in the orders queue (max-orders-queue): lateSendCount += 1.
    void RecordLateSend() { lateSendCount.fetch_add(1, std::memory_order_relaxed); }

    // A rate step in max mode raised the target rate to `rate`: maxRateCycle and maxRate grow
    // to it where they are below, shown in controls 1056 and 1057.
    void RaiseMaxRates(int32_t rate);

    // --- transaction reply callback (terminal library threads) ---

    // The id below which replies and order events belong to earlier runs.
    uint32_t FirstRunTransId() const { return firstRunTransId.load(std::memory_order_acquire); }

    // A reply that passed the first-id filter: receivedCount += 1 (control 1028), and, for
    // 0 < transId < capacity, its response time (now - send time) goes to placedStat (order
    // number not 0; placedCount, controls 1048, 1029, 1037, 1038) or errorStat (order number
    // 0 and reply code other than 3; errorCount, controls 1049, 1043, 1044, 1045). When no send
    // time is stored for the id (a kill sent at the end of max mode stores none) the reply is
    // counted but adds no response time.
    ReplyOutcome RecordReply(uint32_t transId, uint64_t orderNum, int32_t retCode)
        STRELLIX_EXCLUDES(timingLock_);

    // --- order callback (terminal library threads) ---

    // A new-order event with order statistics on: when 0 < transId < capacity and the send
    // time of transId is stored and not yet used for a placement, adds now - send time to
    // placementStat (controls 1033, 1035, 1036). Returns whether it added one; each send adds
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

    // The counters. Written only through the operations above; read freely.
    std::atomic<uint32_t> firstRunTransId{0};
    std::atomic<int32_t> sentCount{0};      // send calls of this run (control 1027)
    std::atomic<int32_t> receivedCount{0};  // replies of this run (control 1028)
    std::atomic<int32_t> placedCount{0};    // control 1048
    std::atomic<int32_t> errorCount{0};     // control 1049
    std::atomic<int32_t> maxRateCycle{0};   // control 1056
    std::atomic<int32_t> maxRate{0};        // control 1057, never reset
    std::atomic<int32_t> lateSendCount{0};  // sends that waited for room in the orders queue

private:
    DialogModel& Model() const { return model_; }
    int64_t NowMsLocked() STRELLIX_REQUIRES(timingLock_);
    void KeepSendDetailsLocked(const SendStamp& stamp, int64_t intendedUs)
        STRELLIX_REQUIRES(timingLock_);
    void RecordTimeLocked(TimeKind kind, uint32_t transId, int32_t sendMs)
        STRELLIX_REQUIRES(timingLock_);

    DialogModel& model_;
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
    // Control 1030 from the count and the run-clock ms of the latest send (sending thread).
    LiveText speedText_;
    // Controls 1028, 1048 and 1049, published under timingLock.
    LiveText receivedText_ STRELLIX_GUARDED_BY(timingLock_);
    LiveText placedText_ STRELLIX_GUARDED_BY(timingLock_);
    LiveText errorText_ STRELLIX_GUARDED_BY(timingLock_);
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_RUN_STATISTICS_H_
