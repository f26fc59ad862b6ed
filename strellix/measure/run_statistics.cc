/*
 * Times a run by subtraction: a send stores the run clock's reading under its id, and a later
 * reply or order event takes that reading away from the clock's present one. The difference goes
 * to one of three statistics, is published for lock-free readers, and is passed on in microseconds
 * to the results while they record. A run needs ResetForRun, then StartRunClock, then a StampSend
 * before each send call with RecordSend after it. Callbacks, sender and readers meet at
 * timingLock_, which keeps the clock, the send times and the statistics in step.
 */
#include "strellix/measure/run_statistics.h"

#include <utility>

#include "strellix/measure/reply_meanings.h"

namespace strellix {

// Read fills the reading's arrays by index up to kTimeKindCount, so a larger count would write
// past their end and a smaller one would leave entries unfilled.
static_assert(kTimeKindCount == kReadingTimeKinds, "a reading holds every kind of time");

namespace {

// A difference of two run-clock readings as the signed 32-bit time a statistic holds.
int32_t ClampToInt32(int64_t ms) {
    // A plain cast could turn a very long time negative: 2147483648 ms is held as 2147483647
    // instead.
    if (ms > INT32_MAX) return INT32_MAX;
    if (ms < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(ms);
}

int32_t ClampToTableTime(int64_t ms) {
    if (ms > SendTimeTable::kMaxTime) return SendTimeTable::kMaxTime;
    if (ms < 0) return 0;
    return static_cast<int32_t>(ms);
}

}  // namespace

// sendTimes_ is declared before sendDetails_ and so is built first: its constructor gets the
// address of an object that does not exist yet and may keep the pointer but not use it.
RunStatistics::RunStatistics(Stopwatch runClock, MemoryBudget* budget, MomentSource now)
    : runClock_(std::move(runClock)),
      sendTimes_(budget, &sendDetails_),
      sendDetails_(budget),
      results_(std::move(now)) {}

// Calls no notice: both callers do so through AnnounceRunFigures once the lock is released.
// maxRateCycle, maxRate and the last second's rate are left as they are.
void RunStatistics::ResetFiguresLocked() {
    placedStat_ = ResponseStat();
    errorStat_ = ResponseStat();
    placementStat_ = ResponseStat();
    placedShown_.Publish(placedStat_);
    errorShown_.Publish(errorStat_);
    placementShown_.Publish(placementStat_);
    receivedCount.store(0, std::memory_order_relaxed);
    sentCount.store(0, std::memory_order_relaxed);
    placedCount.store(0, std::memory_order_relaxed);
    errorCount.store(0, std::memory_order_relaxed);
    lateSendCount.store(0, std::memory_order_relaxed);
    // With a count of 0 the speed text is empty, not "0.00".
    speed_.Publish(0, 0);
}

void RunStatistics::AnnounceRunFigures() {
    notices_.sends.Changed();
    notices_.received.Changed();
    notices_.placed.Changed();
    notices_.errors.Changed();
    notices_.placements.Changed();
}

void RunStatistics::ResetFigures() {
    {
        MutexLock lock(timingLock_);
        ResetFiguresLocked();
    }
    AnnounceRunFigures();
}

void RunStatistics::ResetForRun(uint32_t nextTransId, bool calcOrdersStat) {
    {
        MutexLock lock(timingLock_);
        ResetFiguresLocked();
        if (calcOrdersStat) {
            sendTimes_.Clear();
            sendDetails_.Clear();
        } else {
            // Both tables are indexed by the same ids and must be released alike. Only whole pages
            // go: with a first id of kPageEntries + 1, the page of ids below kPageEntries is freed
            // and an id of kPageEntries * 3 keeps its time.
            sendTimes_.ReleaseBelow(nextTransId);
            sendDetails_.ReleaseBelow(nextTransId);
        }
        sendTimes_.BeginRun(nextTransId, calcOrdersStat);
        results_.Reset();
        // Stored last and with release order, so a callback that reads the new id through
        // FirstRunTransId also sees the resets made before it.
        firstRunTransId.store(nextTransId, std::memory_order_release);
    }
    AnnounceRunFigures();
}

// maxRate stays. After a raise to 100 and this reset, a raise to 60 gives maxRateCycle 60 and
// maxRate 100.
void RunStatistics::ResetMaxRateCycle() {
    maxRateCycle.store(0, std::memory_order_seq_cst);
    notices_.maxRateCycle.Changed();
}

void RunStatistics::PublishLastSecondRate(int32_t rate) {
    lastSecondRate_.store(rate, std::memory_order_seq_cst);
    notices_.lastSecond.Changed();
}

void RunStatistics::StartRunClock() {
    MutexLock lock(timingLock_);
    runClock_.Reset();
    runClock_.Start();
    // Marked under the same hold of the lock, so no send or reply can read the clock between its
    // start and the mark.
    results_.MarkClockStarted();
}

RunStatistics::SendStamp RunStatistics::StampSend(uint32_t transId, int64_t intendedUs) {
    SendStamp stamp;
    stamp.transId = transId;
    MutexLock lock(timingLock_);
    // One reading for both figures, so that the microseconds beyond the millisecond agree.
    stamp.runClockUs = static_cast<int64_t>(runClock_.Elapsed(TimeUnit::Microseconds));
    stamp.runClockMs = stamp.runClockUs / 1000;
    // An id at or above the capacity still gets a stamp, and RecordSend still counts it, but its
    // reply will find no send time.
    if (transId < SendTimeTable::Capacity()) {
        sendTimes_.Store(transId, ClampToTableTime(stamp.runClockMs));
    }
    if (RunResults::Recording()) KeepSendDetailsLocked(stamp, intendedUs);
    return stamp;
}

// Uses the stamp's times and reads no clock, so work done between the two calls does not move the
// send: stamped at 50 ms and recorded at 90 ms, it is reported at 50.
RunStatistics::SendRecord RunStatistics::RecordSend(const SendStamp& stamp) {
    SendRecord record;
    record.runClockMs = stamp.runClockMs;
    record.runClockUs = stamp.runClockUs;
    // Only the sending thread writes sentCount, so the count and the speed are its own.
    record.sentCount = sentCount.fetch_add(1, std::memory_order_relaxed) + 1;
    speed_.Publish(record.sentCount, record.runClockMs);
    notices_.sends.Changed();
    return record;
}

RunStatistics::SendRecord RunStatistics::RecordSend(uint32_t transId, int64_t intendedUs) {
    return RecordSend(StampSend(transId, intendedUs));
}

void RunStatistics::RaiseMaxRates(int32_t rate) {
    if (maxRateCycle.load(std::memory_order_relaxed) < rate) {
        maxRateCycle.store(rate, std::memory_order_seq_cst);
        notices_.maxRateCycle.Changed();
    }
    const int32_t cycle = maxRateCycle.load(std::memory_order_relaxed);
    if (maxRate.load(std::memory_order_relaxed) < cycle) {
        maxRate.store(cycle, std::memory_order_seq_cst);
        notices_.maxRate.Changed();
    }
}

// Adding 0.5 before the cast rounds to the nearest: 1400 us gives 1 and 1500 us gives 2. Send
// times are truncated instead, so rounding cannot put a reply before its send. The unrounded
// reading stays in lastReadingUs_ for RecordTimeLocked, which must run under the same hold of the
// lock.
int64_t RunStatistics::NowMsLocked() {
    lastReadingUs_ = runClock_.Elapsed(TimeUnit::Microseconds);
    return static_cast<int64_t>(lastReadingUs_ / 1000.0 + 0.5);
}

int64_t RunStatistics::NowMs() {
    MutexLock lock(timingLock_);
    return NowMsLocked();
}

// Leaves lastReadingUs_ alone, unlike NowMs.
int64_t RunStatistics::NowUs() {
    MutexLock lock(timingLock_);
    return static_cast<int64_t>(runClock_.Elapsed(TimeUnit::Microseconds));
}

void RunStatistics::KeepSendDetailsLocked(const SendStamp& stamp, int64_t intendedUs) {
    // The part the millisecond table cannot hold: 1500 us with 1 ms leaves 500.
    const int64_t fraction = stamp.runClockUs - stamp.runClockMs * 1000;
    // Comparing before subtracting keeps the unsigned value from wrapping. A send at 12300 us
    // meant for 12000 is 300 late; an early send, or one with kNoIntendedTime, is 0 late.
    const uint64_t lateness = intendedUs >= 0 && stamp.runClockUs > intendedUs
                                  ? static_cast<uint64_t>(stamp.runClockUs - intendedUs)
                                  : 0;
    if (stamp.transId < SendTimeDetails::kCapacity) {
        sendDetails_.Store(stamp.transId, static_cast<uint32_t>(fraction), lateness);
    }
    results_.RecordLateness(lateness);
}

// Called right after NowMsLocked, so the microseconds come from the same reading as the
// milliseconds of the dialog's statistic.
void RunStatistics::RecordTimeLocked(TimeKind kind, uint32_t transId, int32_t sendMs) {
    if (!RunResults::Recording()) return;
    const double nowUs = lastReadingUs_;
    const SendTimeDetails::Entry details = sendDetails_.Get(transId);
    // Rebuilds the send's microseconds from both tables: 1 ms and a fraction of 500 give 1500 us,
    // so a reading of 11750 us is 10250 us from the send. If that send was 300 us late, the time
    // from the intended moment is 10550.
    const double sendUs = static_cast<double>(sendMs) * 1000.0 + details.fractionUs;
    const uint64_t fromSend = nowUs > sendUs ? static_cast<uint64_t>(nowUs - sendUs + 0.5) : 0;
    // From the intended time, which is never later than the real send: a send that went out
    // early (a burst) is measured from when it really went out.
    results_.RecordTime(kind, transId, fromSend, fromSend + details.latenessUs);
}

ReplyOutcome RunStatistics::RecordReply(uint32_t transId, uint64_t orderNum, int32_t retCode) {
    ReplyOutcome outcome = ReplyOutcome::kIgnored;
    MutexLock lock(timingLock_);
    receivedCount.fetch_add(1, std::memory_order_seq_cst);
    // Listeners run here with timingLock_ held, so they must not call a member that takes it.
    notices_.received.Changed();
    const int64_t now = NowMsLocked();
    if (RunResults::Recording()) results_.replyCodes.Add(retCode);
    if (transId > 0 && transId < SendTimeTable::Capacity()) {
        int32_t sendMs = 0;
        // Without a stored time, response would count from the clock's start, which is why it is
        // used only when timed is true.
        const bool timed = sendTimes_.Get(transId, &sendMs);
        const int32_t response = ClampToInt32(now - sendMs);
        // The order number decides before the reply code does: a reply with order number 9 and
        // code 0 is placed.
        if (orderNum != 0) {
            outcome = ReplyOutcome::kPlaced;
            placedCount.fetch_add(1, std::memory_order_seq_cst);
            if (timed) {
                placedStat_.Add(response, transId, orderNum);
                placedShown_.Publish(placedStat_);
                RecordTimeLocked(TimeKind::kPlaced, transId, sendMs);
            }
            notices_.placed.Changed();
        } else if (retCode == kExecutedReplyCode) {
            outcome = ReplyOutcome::kKillReply;
        } else {
            outcome = ReplyOutcome::kError;
            errorCount.fetch_add(1, std::memory_order_seq_cst);
            if (timed) {
                errorStat_.Add(response, transId, orderNum);
                errorShown_.Publish(errorStat_);
                RecordTimeLocked(TimeKind::kError, transId, sendMs);
            }
            notices_.errors.Changed();
        }
        // Must follow the measurements above, since it can give back the page that holds this
        // send's time. The flag tells the table whether an order exists that may still add a
        // placement time.
        sendTimes_.MarkAnswered(transId, orderNum != 0);
    }
    return outcome;
}

bool RunStatistics::RecordPlacement(uint32_t transId, uint64_t orderNum) {
    if (transId == 0 || transId >= SendTimeTable::Capacity()) return false;
    MutexLock lock(timingLock_);
    int32_t sendMs = 0;
    // Succeeds once for a send, so a second event for the same order leaves here before the clock
    // is read.
    if (!sendTimes_.TakeForPlacement(transId, &sendMs)) return false;
    const int32_t placement = ClampToInt32(NowMsLocked() - sendMs);
    placementStat_.Add(placement, transId, orderNum);
    placementShown_.Publish(placementStat_);
    RecordTimeLocked(TimeKind::kPlacement, transId, sendMs);
    // Comes after RecordTimeLocked, which still needs the send's details; if the reply was handled
    // earlier, this can free the page.
    sendTimes_.EndOrder(transId);
    notices_.placements.Changed();
    return true;
}

void RunStatistics::RecordOrderEnd(uint32_t transId) {
    MutexLock lock(timingLock_);
    sendTimes_.EndOrder(transId);
}

// The lock holds off replies, so placedStat.count cannot exceed placedCount here. RecordSend
// counts without the lock, so a reply may already be in receivedCount while its send is not yet in
// sentCount.
StatisticsSnapshot RunStatistics::Snapshot() const {
    StatisticsSnapshot s;
    MutexLock lock(timingLock_);
    s.placedStat = placedStat_;
    s.errorStat = errorStat_;
    s.placementStat = placementStat_;
    s.firstRunTransId = firstRunTransId.load(std::memory_order_relaxed);
    s.sentCount = sentCount.load(std::memory_order_relaxed);
    s.receivedCount = receivedCount.load(std::memory_order_relaxed);
    s.placedCount = placedCount.load(std::memory_order_relaxed);
    s.errorCount = errorCount.load(std::memory_order_relaxed);
    s.maxRateCycle = maxRateCycle.load(std::memory_order_relaxed);
    s.maxRate = maxRate.load(std::memory_order_relaxed);
    return s;
}

// Stamps, replies and order events wait while everything is copied, which keeps the histograms in
// step with the three statistics.
RunReading RunStatistics::Read() const {
    RunReading r;
    MutexLock lock(timingLock_);
    r.counters.placedStat = placedStat_;
    r.counters.errorStat = errorStat_;
    r.counters.placementStat = placementStat_;
    r.counters.firstRunTransId = firstRunTransId.load(std::memory_order_relaxed);
    r.counters.sentCount = sentCount.load(std::memory_order_relaxed);
    r.counters.receivedCount = receivedCount.load(std::memory_order_relaxed);
    r.counters.placedCount = placedCount.load(std::memory_order_relaxed);
    r.counters.errorCount = errorCount.load(std::memory_order_relaxed);
    r.counters.maxRateCycle = maxRateCycle.load(std::memory_order_relaxed);
    r.counters.maxRate = maxRate.load(std::memory_order_relaxed);
    // Counts sends that waited for room in the orders queue, apart from lateSends, which the
    // results derive from the lateness against intended times.
    r.queueWaits = lateSendCount.load(std::memory_order_relaxed);
    r.lateSends = results_.LateSends();
    r.lateness = results_.Lateness().Snapshot();
    r.sendPauses = results_.SendPauses();
    for (int kind = 0; kind < kTimeKindCount; ++kind) {
        r.fromSend[kind] = results_.FromSend(static_cast<TimeKind>(kind)).Snapshot();
        r.fromIntended[kind] = results_.FromIntended(static_cast<TimeKind>(kind)).Snapshot();
    }
    r.rejectedSends = results_.rejectedSends.Counts();
    r.firstRefusal = results_.FirstRefusal();
    r.cancellationSends = results_.CancellationSends();
    for (int kind = 0; kind < kTimeKindCount; ++kind) {
        r.cancellation[kind] = results_.Cancellation(static_cast<TimeKind>(kind)).Snapshot();
    }
    r.replyCodes = results_.replyCodes.Counts();
    r.orderStatuses = results_.orderStatuses.Counts();
    r.orderEvents = results_.OrderEvents();
    r.rows = results_.series.Rows();
    r.start = results_.StartTime();
    r.end = results_.EndTime();
    r.durationUs = results_.DurationUs();
    r.startUtcUs = results_.ClockStartUtcUs();
    r.endUtcUs = results_.EndUtcUs();
    r.sendingUs = results_.SendingUs();
    r.askedSends = results_.AskedSends();
    r.startRate = results_.StartRate();
    return r;
}

// Also false for an id that was sent but whose page has since been given back.
bool RunStatistics::SendTimeOf(uint32_t id, int32_t* sendMs) const {
    MutexLock lock(timingLock_);
    return sendTimes_.Get(id, sendMs);
}

size_t RunStatistics::SendTimePagesInUse() const {
    MutexLock lock(timingLock_);
    return sendTimes_.PagesInUse();
}

}  // namespace strellix
