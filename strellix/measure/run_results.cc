/*
 * Keeps the parts of a run's record that need a lock or several steps: clearing at the start, the
 * first refusal, the start and end moments and the time spent sending. Reset opens a run,
 * MarkClockStarted then moves the UTC origin to the real clock start, and MarkEnded freezes the
 * end values until the next Reset. Counters are relaxed atomics, while the refusal text and the
 * times each have their own mutex.
 */
#include "strellix/measure/run_results.h"

#include <utility>

#include "strellix/platform/civil_time.h"

namespace strellix {

std::atomic<bool> RunResults::recording_{true};

void RunResults::SetRecording(bool on) { recording_.store(on, std::memory_order_relaxed); }

RunResults::RunResults(MomentSource now) : now_(std::move(now)) {}

// Each figure is loaded on its own, so a copy taken during sending can mix two pauses.
SendPauseFigures RunResults::SendPauses() const {
    SendPauseFigures f;
    f.longestUs = sendPauses_.longestUs.load(std::memory_order_relaxed);
    f.longestAtUs = sendPauses_.longestAtUs.load(std::memory_order_relaxed);
    f.over1ms = sendPauses_.over1ms.load(std::memory_order_relaxed);
    f.over10ms = sendPauses_.over10ms.load(std::memory_order_relaxed);
    f.over100ms = sendPauses_.over100ms.load(std::memory_order_relaxed);
    f.totalOver1msUs = sendPauses_.totalOver1msUs.load(std::memory_order_relaxed);
    return f;
}

LocalMoment RunResults::Now() const { return now_ ? now_() : ShiftedNow(0); }

void RunResults::Reset() {
    for (auto& h : fromSend_) h.Reset();
    for (auto& h : fromIntended_) h.Reset();
    lateness_.Reset();
    for (auto& h : cancellation_) h.Reset();
    cancelFromId_.store(0, std::memory_order_relaxed);
    cancelToId_.store(0, std::memory_order_relaxed);
    cancellationSends_.store(0, std::memory_order_relaxed);
    lateSends_.store(0, std::memory_order_relaxed);
    for (std::atomic<int64_t>* figure :
         {&sendPauses_.longestUs, &sendPauses_.longestAtUs, &sendPauses_.over1ms,
          &sendPauses_.over10ms, &sendPauses_.over100ms, &sendPauses_.totalOver1msUs}) {
        figure->store(0, std::memory_order_relaxed);
    }
    orderEvents_.store(0, std::memory_order_relaxed);
    askedSends_.store(0, std::memory_order_relaxed);
    startRate_.store(-1, std::memory_order_relaxed);
    // NoteSlice replaces only -1, so 0 here would keep the first slice's due time from being
    // stored.
    sendingFromUs_.store(-1, std::memory_order_relaxed);
    sendingUntilUs_.store(0, std::memory_order_relaxed);
    rejectedSends.Reset();
    replyCodes.Reset();
    orderStatuses.Reset();
    series.Clear();
    {
        // The inner scope releases this mutex before timesMutex_ is taken, so the two are never
        // held together.
        std::lock_guard<std::mutex> lock(refusalMutex_);
        firstRefusal_.clear();
    }
    std::lock_guard<std::mutex> lock(timesMutex_);
    // now_ runs under timesMutex_ here, so it must not call back into the getters that lock it.
    start_ = Now();
    end_ = start_;
    endRunUs_ = 0;
    ended_ = false;
    clockStartUtcUs_ = platform::UtcNowUs();
    endUtcUs_ = 0;
}

bool RunResults::RecordRefusal(int32_t result, std::string_view message) {
    rejectedSends.Add(result);
    std::lock_guard<std::mutex> lock(refusalMutex_);
    // Stored text always contains ": ", so empty reliably means no refusal yet, even for an empty
    // message.
    if (!firstRefusal_.empty()) return false;
    firstRefusal_ = std::to_string(result) + ": " + std::string(message);
    return true;
}

std::string RunResults::FirstRefusal() const {
    std::lock_guard<std::mutex> lock(refusalMutex_);
    return firstRefusal_;
}

void RunResults::MarkEnded(int64_t runUs) {
    std::lock_guard<std::mutex> lock(timesMutex_);
    if (ended_) return;
    ended_ = true;
    end_ = Now();
    endRunUs_ = runUs;
    endUtcUs_ = platform::UtcNowUs();
}

void RunResults::MarkClockStarted() {
    // Read before locking, so that a wait for the mutex does not shift the origin.
    const int64_t now = platform::UtcNowUs();
    std::lock_guard<std::mutex> lock(timesMutex_);
    clockStartUtcUs_ = now;
}

int64_t RunResults::ClockStartUtcUs() const {
    std::lock_guard<std::mutex> lock(timesMutex_);
    return clockStartUtcUs_;
}

int64_t RunResults::EndUtcUs() const {
    std::lock_guard<std::mutex> lock(timesMutex_);
    return endUtcUs_;
}

int64_t RunResults::DurationUs() const {
    std::lock_guard<std::mutex> lock(timesMutex_);
    return endRunUs_;
}

int64_t RunResults::SendingSoFarUs() const {
    const int64_t from = sendingFromUs_.load(std::memory_order_relaxed);
    const int64_t until = sendingUntilUs_.load(std::memory_order_relaxed);
    // A slice due at 270000 with time until 470000 gives 200000; with none noted, from is -1 and
    // the result 0.
    return from >= 0 && until > from ? until - from : 0;
}

int64_t RunResults::SendingUs() const {
    const int64_t sending = SendingSoFarUs();
    std::lock_guard<std::mutex> lock(timesMutex_);
    if (!ended_) return 0;
    // A run ended at 150000 without any slice falls back to 150000.
    return sending > 0 ? sending : endRunUs_;
}

LocalMoment RunResults::StartTime() const {
    std::lock_guard<std::mutex> lock(timesMutex_);
    return start_;
}

LocalMoment RunResults::EndTime() const {
    std::lock_guard<std::mutex> lock(timesMutex_);
    // Until the run has ended this is the current moment, so repeated calls differ.
    return ended_ ? end_ : Now();
}

bool RunResults::Ended() const {
    std::lock_guard<std::mutex> lock(timesMutex_);
    return ended_;
}

}  // namespace strellix
