// Max mode: the search for the highest rate the terminal keeps up with, and the run events
// from which the journal's Stop entry lists the time ranges of normal and of max mode.
//
// States: off (On() false); searching (On() and Searching()): the sending loop raises the rate
// step by step; holding (On(), not Searching()): the orders queue reached max-limit percent of
// the rate, the rate found is held for max-duration seconds, then max mode ends.
//
// Locks: rateLock (rank kRate in strellix/measure/locks.h) guards every change of the state,
// the rate samples and the run events. It is never held while the order registry is read (the
// caller reads the queue first), and the dialog model and the journal, which never wait for
// the window, and the transaction log (logLock, a later rank) are the only things called
// while it is held.
//
// Thread safety: every member may be called from any thread; the notes say which thread calls
// it in the program. On(), Searching() and RateBeforeMax() are lock-free reads.
#ifndef STRELLIX_ENGINE_MAX_MODE_H_
#define STRELLIX_ENGINE_MAX_MODE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "strellix/engine/run_reports.h"
#include "strellix/measure/locks.h"
#include "strellix/measure/stopwatch.h"

namespace strellix {
class TransSender;
struct SettingsBlock;

class DialogModel;
class EventJournal;

// The increment of a max-mode rate step at `rate`: the increment of the table entry with the
// greatest rate not above `rate` (so the last entry's above every rate of the table); the
// first entry's when `rate` is below every rate of the table; 0 for an empty table.
int32_t IncrementForRate(const std::map<int32_t, int32_t>& table, int32_t rate);
int32_t IncrementForRate(const TransSender& sender, int32_t rate);

class MaxModeState {
public:
    // Writes the rates it sets to `settings` (trans-per-second) and `model`, and its warnings
    // to `journal`; `holdClock` times the hold phase (tests pass a stopwatch on a fake
    // counter). The caller keeps the three objects alive.
    MaxModeState(SettingsBlock& settings, DialogModel& model, EventJournal& journal,
                 Stopwatch holdClock = Stopwatch());
    MaxModeState(const MaxModeState&) = delete;
    MaxModeState& operator=(const MaxModeState&) = delete;

    // --- window thread ---

    // MAX checked: the rate samples are emptied, `rateBeforeMax` is kept for the end, the
    // search starts (held time 0) and run event 1 is recorded. Returns the number of this
    // max mode (every SwitchOn gets a new one).
    uint64_t SwitchOn(int32_t rateBeforeMax) STRELLIX_EXCLUDES(rateLock_);

    // EndMaxMode. When max mode is on, and `generation` is 0 or still the number of the max
    // mode in force: trans-per-second = the rate before max mode, shown in control 1026; MAX
    // unchecked; Pause enabled when `enablePause` (only while a run is active); searching
    // again; held time 0; run event 3. Returns whether it ended max mode (false: it was off,
    // or another max mode has begun since).
    bool End(uint64_t generation, bool enablePause) STRELLIX_EXCLUDES(rateLock_);

    // --- sending loop (worker) ---

    struct CheckResult {
        bool limitReached = false;  // queue >= rate * max-limit / 100
        bool stepAllowed = false;   // a rate step may follow in this cycle
        bool holdComplete = false;  // the hold lasted max-duration: the caller ends max mode
        uint64_t generation = 0;    // the max mode the result is about
        // Set when this check ended the search and the capacity report named a rate: the
        // rate now held (trans-per-second and control 1026 already show it).
        std::optional<int32_t> rateToHold;
    };
    // The check at the start of a cycle, with the orders queue `queue` read by the caller.
    // While searching, a queue that reached the limit ends the search: status line (still
    // "not reached"), holding starts, status line again and the capacity report go to the
    // journal, and the rate the report names becomes trans-per-second (control 1026) for the
    // hold. While holding, adds the
    // time since the previous check to the held time. The first check of a search with a
    // max-limit of 20% or less posts a warning to the journal: the queue is measured right
    // after a burst of a fifth of the rate, so such a limit is reached at once.
    // `now` is the state at the check (the queue, the replies so far, the run clock) that
    // closes the last sample's cycle for the capacity report.
    CheckResult Check(size_t queue, int32_t rate, int32_t maxLimitPercent,
                      int32_t maxDurationSeconds, std::optional<BurstPoint> now = std::nullopt)
        STRELLIX_EXCLUDES(rateLock_);

    // A rate step of the search in max mode `generation` (a CheckResult's): trans-per-second
    // = `rate`, then `beforeShown` (the transaction log's line), then control 1026 shows the
    // rate, all under rateLock, so that an End on the window thread comes wholly before or
    // after it. Returns false, and changes nothing, when that max mode has ended meanwhile
    // (MAX unchecked): the rate from before max mode stands.
    bool ApplyStep(uint64_t generation, int32_t rate, const std::function<void()>& beforeShown)
        STRELLIX_EXCLUDES(rateLock_);

    // Appends a sample (queue, rate, the current shifted time, the queue before the cycle's
    // first burst) while searching.
    void RecordRateSample(uint32_t queue, int32_t rate,
                          std::optional<BurstPoint> beforeBurst = std::nullopt)
        STRELLIX_EXCLUDES(rateLock_);

    // --- run events (window thread and worker) ---

    // Appends a run event with `code` and the current shifted time.
    void SaveRunEvent(int32_t code) STRELLIX_EXCLUDES(rateLock_);
    void ClearRunEvents() STRELLIX_EXCLUDES(rateLock_);

    // --- readers (any thread) ---

    bool On() const { return on_.load(std::memory_order_acquire); }
    bool Searching() const { return searching_.load(std::memory_order_acquire); }
    int32_t RateBeforeMax() const { return rateBeforeMax_.load(std::memory_order_relaxed); }
    int32_t HeldSeconds() const STRELLIX_EXCLUDES(rateLock_);
    std::vector<RateSample> RateSamples() const STRELLIX_EXCLUDES(rateLock_);
    std::vector<RunEvent> RunEvents() const STRELLIX_EXCLUDES(rateLock_);
    // The capacity report of the current samples (empty with fewer than two).
    std::string CapacityReportText() const STRELLIX_EXCLUDES(rateLock_);

private:
    DialogModel& Model() const { return model_; }
    EventJournal& Journal() const { return journal_; }
    // The time stamps of samples and run events.
    LocalMoment Now() const;

    SettingsBlock& settings_;
    DialogModel& model_;
    EventJournal& journal_;
    std::atomic<bool> on_{false};
    std::atomic<bool> searching_{true};
    std::atomic<int32_t> rateBeforeMax_{0};

    mutable Mutex rateLock_{LockLevel::kRate};
    uint64_t generation_ STRELLIX_GUARDED_BY(rateLock_) = 0;
    uint64_t limitWarnedGeneration_ STRELLIX_GUARDED_BY(rateLock_) = 0;
    Stopwatch holdClock_ STRELLIX_GUARDED_BY(rateLock_);
    int32_t heldSeconds_ STRELLIX_GUARDED_BY(rateLock_) = 0;
    std::vector<RateSample> samples_ STRELLIX_GUARDED_BY(rateLock_);
    std::optional<BurstPoint> searchEnd_ STRELLIX_GUARDED_BY(rateLock_);
    std::vector<RunEvent> events_ STRELLIX_GUARDED_BY(rateLock_);
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_MAX_MODE_H_
