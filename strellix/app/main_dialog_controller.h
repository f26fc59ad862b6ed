// What the main dialog does, without the window: the handlers of its commands, spin buttons
// and timers, its initialisation and its close, over the dialog model.
//
// The Win32 dialog owns one controller for the life of its window and forwards to it, on the
// window thread:
//   - OnCommand(id, code, source) for every WM_COMMAND except OK and Cancel, after copying
//     the state the operator changed into the model (the check state of a clicked box, the
//     text of an edit typed into); the controller runs the handler and then writes the
//     command's journal entry, unless the dialog is still initialising;
//   - OnSpinDelta for UDN_DELTAPOS of the two spin buttons, OnTimer for timers 1 to 5, and
//     OnNotification for the commands and application messages it takes from the model;
//   - Close() once the operator has confirmed the close question.
// The controller sets and kills timers 1 to 5 through the RunControlHost the window gives it.
//
// Construction opens the process-wide event journal (strellix.log in the working directory,
// which run control also writes; without it the program runs without a journal);
// destruction writes its "stopped" line and closes it.
//
// Thread safety: window thread only, except QueueColour (any thread).
#ifndef STRELLIX_APP_MAIN_DIALOG_CONTROLLER_H_
#define STRELLIX_APP_MAIN_DIALOG_CONTROLLER_H_

#include <string>

#include "strellix/app/run_view.h"
#include "strellix/engine/run_control.h"
#include "strellix/ui/bound_int_edit.h"

namespace strellix {

class DialogModel;
class EventJournal;
struct RunContext;
struct Notification;

// The window's timers besides those of run control (run_timer): the delayed commits of what
// the operator typed into the rate and the threshold edits,
namespace edit_timer {
constexpr int kRateCommit = 2;
constexpr int kThresholdCommit = 3;
constexpr uint32_t kCommitDelayMs = 500;
}  // namespace edit_timer
// and the rows of the results' per-second series while the orders are cancelled after max
// mode, when the worker, busy with the kills, takes none itself.
namespace series_timer {
constexpr int kCancellation = 5;
constexpr uint32_t kPeriodMs = 100;
}  // namespace series_timer

// How the orders-queue field 1054 is coloured.
enum class OrdersQueueColour {
    kDefault,    // max mode is off: the system's colours
    kSearching,  // max mode searches for the highest rate: green
    kHolding,    // the queue reached its limit, max mode holds the rate found: pink
};

class MainDialogController {
public:
    // Works on `run` and its dialog model; the caller keeps `run` and `host` alive longer
    // than the controller.
    MainDialogController(RunContext& run, RunControlHost& host);
    ~MainDialogController();
    MainDialogController(const MainDialogController&) = delete;
    MainDialogController& operator=(const MainDialogController&) = delete;

    // The window's initialisation: the four edits show their values, the first settings
    // load (its result is ignored), the journal's "started" line, then the model as the
    // window opens (main_window_state.h). The dialog stays "initialising" until
    // EndInitialising, so that the notifications the window raises meanwhile are not
    // journaled.
    void Initialise();
    void EndInitialising() { initialising_ = false; }
    bool Initialising() const { return initialising_; }
    // The window title from the settings (AppTitle, code page 1251); empty: keep the caption.
    std::string Title() const;

    // Who changed an edit: the operator typed, or the program set the text (the window
    // mirroring the model: a spin step, a clamped value, the rate of max mode).
    enum class EditSource { kOperator, kProgram };
    // An edit change of the rate or the threshold (re)starts its commit timer only when the
    // operator typed: a text the program set shows a value it has already stored, and
    // committing it later would clamp the rates max mode tries above the edit's limit and
    // could put back a rate the worker has since raised.
    void OnCommand(int id, int code, EditSource source = EditSource::kOperator);
    void OnSpinDelta(int spinId, int delta);
    void OnTimer(int id);
    void OnNotification(const Notification& notification);

    // The operator confirmed the close: a value typed into the rate or the threshold edit
    // less than half a second ago is taken as its timer would take it, a run still active is
    // stopped (command 1005, with its journal entry) and one that ended by itself gets the
    // same end, the settings are saved and a statistics report is appended.
    void Close();

    OrdersQueueColour QueueColour() const;
    bool Running() const { return control_.Running(); }
    RunControl& runControl() { return control_; }

private:
    void OnButton(int id);
    // A run has ended (Stop, or by itself): with write-results=1 its results files.
    void RunEnded();
    // results.json, results.csv and report.html, from one reading of the run's figures taken
    // after the replies in flight came (at most kRepliesWaitMs).
    void WriteResults();
    void OnNewOrderOrKillBox(int id);
    // The statistics report of timer 1, the button and the close; never two at once (a
    // report's message box lets the timer fire again).
    void WriteReport();
    // Timer 2 or 3: the edit's text becomes its value (clamped), the timer stops.
    void CommitEdit(int timerId);
    // Commands 1058 and 1059 around the cancellation after max mode start and stop timer 5,
    // which adds the series rows of those seconds; a run's end stops it too.
    void FollowCancellation(const Notification& notification);
    void EndCancellationSeries();

    RunContext& run_;
    DialogModel& model_;
    RunControlHost& host_;
    EventJournal& journal_;
    RunView view_;  // before control_: the figures are shown until the worker has ended
    RunControl control_;
    BoundIntEdit maxRateCycleEdit_;
    BoundIntEdit maxRateEdit_;
    BoundIntEdit rateEdit_;
    BoundIntEdit thresholdEdit_;
    bool initialising_ = true;
    bool writingReport_ = false;
    bool maxUsed_ = false;             // MAX was on during the current run (for the results files)
    bool rateCommitDue_ = false;       // timer 2 runs
    bool thresholdCommitDue_ = false;  // timer 3 runs
    bool cancelling_ = false;          // timer 5 runs: the orders are cancelled after max mode
};

}  // namespace strellix

#endif  // STRELLIX_APP_MAIN_DIALOG_CONTROLLER_H_
