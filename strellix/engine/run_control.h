// Run control: what the four run buttons of the main window do (Start 1000, Stop 1005, MAX
// 1053, Pause 1055), for every front end (the Win32 dialog, the headless program, tests).
//
// A front end owns one RunControl for the life of its window and calls, on its window thread:
//   - Start() / Stop() for the Start and Stop buttons (Stop also when the window closes
//     during a run);
//   - OnMaxClicked() / OnPauseClicked() after the check box 1053 / 1055 toggled in the dialog
//     model (the Win32 dialog), or ToggleMax() / TogglePause(), which toggle the check box
//     themselves when it is enabled (the headless program);
//   - OnStatReportTimer() when timer 1 fires: true while a run is active, and the front end
//     then appends the statistics report; OnMaxStatusTimer() when timer 4 fires: true while
//     max mode is on, and the front end then writes journal entry 1055 (code 0); when max
//     mode has ended it kills timer 4 and returns false;
//   - OnRunEnded(serial) for the worker's notification app_message::kRunEnded, and
//     EndRunEndedByItself() when the window closes without a run to stop: a run that ended
//     by itself gets the same end as one that was stopped.
// Run control sets and kills timers 1 and 4 through the RunControlHost the front end gives it.
// After each handler the front end writes the command's journal entry as usual (Start, Stop,
// MAX, Pause); the worker writes its own entries (status lines, capacity report, the order
// cancellation, max mode ended) through the event journal's Post functions when they happen.
//
// What the front end keeps in the dialog model (read here and by the settings reload): check
// boxes 1034, 1040 and 1050 (copied into the settings at every reload), 1046 and 1047, and the
// rate edit 1026 (MAX keeps its value as the rate to return to). Run control and the worker
// write the run buttons' enabled states, 1053 and 1055 check states, 1034's enabled state, and
// the fields 1026, 1027, 1030, 1052, 1054, 1056 and 1057.
//
// Stop never kills a thread and never leaves a lock held: it clears the run flag (every pause
// of the worker ends at once), cancels message boxes the worker waits on, and waits for the
// worker, which ends within a slice (well under a second). Only a call into the terminal
// library that does not return can keep it longer: after `stopWaitMs` Stop abandons that
// worker (it keeps what it uses alive and changes no shared state when the call returns),
// posts a message box saying so, and returns.
//
// Thread safety: a RunControl is used on one thread, the window thread, except for the
// queries marked "any thread".
#ifndef STRELLIX_ENGINE_RUN_CONTROL_H_
#define STRELLIX_ENGINE_RUN_CONTROL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace strellix {
struct SettingsBlock;

class DialogModel;
class RunSession;
struct EngineState;
struct RunContext;
struct JournalSources;
class MaxModeState;

// Timers of the main window that run control sets and kills.
namespace run_timer {
constexpr int kStatReport = 1;  // stat-log-timeout minutes: the periodic statistics report
constexpr int kMaxStatus = 4;   // max-stat-log-timeout seconds: max-mode journal snapshots
}  // namespace run_timer

// The front end's window timers. Called on the window thread.
class RunControlHost {
public:
    virtual ~RunControlHost() = default;
    // (Re)starts timer `id` with a period of `periodMs`.
    virtual void SetTimer(int id, uint32_t periodMs) = 0;
    // Stops timer `id` (nothing when it is not running).
    virtual void KillTimer(int id) = 0;
};

class RunControl {
public:
    struct Options {
        RunControlHost* host = nullptr;  // no timers when null
        int stopWaitMs = 5000;           // Stop's wait for the worker before it abandons it
    };

    // Works on `run`, which the caller keeps alive longer than this object.
    explicit RunControl(RunContext& run);
    RunControl(RunContext& run, Options options);
    // Ends a run still active without the Stop lines and files: stops the worker and waits
    // for it as Stop does.
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // --- the run buttons (window thread) ---

    // Start (nothing while a run is active). Opens transactions.log (a failure shows "Не могу
    // открыть для записи файл transactions.log" and changes nothing else), reloads the
    // settings and connects (a failure has shown its message; the buttons return to idle),
    // resets the run statistics, starts the order feed when order statistics are on, writes
    // the Start line, records run event 0 and starts the worker; the buttons go to the running
    // state and 1034 is disabled for the run. Returns whether a worker was started: a run
    // may still end at its first send, before the caller looks at Running().
    bool Start();
    // Stop: writes the Stop line, closes transactions.log, stops the worker (see above), sets
    // the buttons to idle, ends a pause and max mode (the rate from before max mode comes
    // back), records run event 2 and writes first-trans-id and trans-per-second to
    // settings.ini. Also valid when no run is active. Returns whether it ended a run (one that
    // Start began and no Stop has ended yet): false before the first Start and when pressed
    // again.
    bool Stop();
    // MAX toggled: checked switches max mode on (Pause disabled, the rate in control 1026 kept
    // to return to, run event 1, timer 4); unchecked ends it (Pause enabled, timer 4 killed).
    void OnMaxClicked();
    // Pause toggled: checked saves send-new-order and kill-orders and switches both off (the
    // loop then only sleeps) and disables MAX; unchecked restores both and enables MAX.
    void OnPauseClicked();
    // Toggle check box 1053 / 1055 and run the handler above; false (and nothing done) while
    // the button is disabled.
    bool ToggleMax();
    bool TogglePause();
    // Enables Start; disables Stop, MAX and Pause.
    void ResetRunButtons();

    // --- the end of a run that was not stopped (window thread) ---

    // The worker's notification app_message::kRunEnded with the run's `serial`: when that run
    // is still the current one and its end has not been recorded, ends it as EndRunEndedByItself
    // does (waiting first for the worker, which posts this as one of its last acts). Returns
    // whether it did.
    bool OnRunEnded(uint64_t serial);
    // A run whose worker has ended by itself (terminal disconnect, an error, an empty
    // instrument table, no worker thread) and which no Stop has ended yet: does what Stop
    // does (Stop lines, max mode ended with the rate from before it, first-trans-id and
    // trans-per-second written) and writes the journal's Stop entry. Start calls it for the
    // previous run, and a front end when the window closes. Returns whether it did.
    bool EndRunEndedByItself();

    // --- timers (window thread) ---
    bool OnStatReportTimer();
    bool OnMaxStatusTimer();

    // --- state ---

    // runActive: a run is active (false once the worker's loop has ended by itself).
    bool Running() const;
    // The error text of the latest run that ended by itself with one (terminal not
    // connected, reply callback refused); empty otherwise. Cleared by Start.
    std::string LastRunError() const;
    bool Paused() const { return paused_; }
    // Workers that Stop abandoned since this object was made.
    int AbandonedWorkers() const { return abandonedWorkers_; }
    // Any thread: max mode on; still searching (false while holding the rate found).
    bool MaxModeOn() const;
    bool MaxSearching() const;

    // --- reports for the event journal (any thread) ---

    // The Stop entry's blocks, with AppTitle and the normal-range shifts of the settings.
    std::string NormalRangesReport() const;
    std::string MaxRangesReport() const;
    // The capacity report of the current max-mode samples.
    std::string CapacityReport() const;
    // The sources the event journal needs (maxSearching and the three reports), for
    // EventJournal::SetSources. They stay valid after this object is gone, as long as the
    // run context.
    JournalSources MakeJournalSources() const;

    // The engine's state (tests, diagnostics).
    MaxModeState& maxMode() const;

private:
    // Joins a worker that has finished; abandons it after `waitMs` otherwise.
    void EndWorker(int waitMs);
    void SetTimer(int id, uint32_t periodMs);
    void KillTimer(int id);

    RunContext& run_;
    Options options_;
    std::shared_ptr<EngineState> engine_;
    std::shared_ptr<RunSession> session_;
    std::thread worker_;
    bool paused_ = false;
    bool savedSendNewOrder_ = false;
    bool savedKillOrders_ = false;
    int abandonedWorkers_ = 0;
    // Start wrote its Start line and no Stop has ended the run yet.
    bool runOpen_ = false;
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RUN_CONTROL_H_
