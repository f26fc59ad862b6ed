// The sending loop: the worker thread of a run, which sends transactions at the target rate in
// cycles of five 200 ms slices, reloads the settings once a cycle, steps the rate and runs the
// max-mode checks.
//
// A cycle: reload settings.ini (a failure has shown its message and the cycle goes on with
// the table it has); the max-mode check; the rate step; then for each slice: sleep the rest of
// the previous slice (its burst time plus the oversleep of the last sleep), then send the
// slice's share of the rate back to back. Each transaction: a class drawn at random, the kill
// approach's next text under the registry lock, the send, the send record (run clock, optional
// text line, send time, sent count, average speed) and the TRANS_ID advanced after an accepted
// send. At the end of a cycle a max-mode rate sample and the rate of the last second.
//
// Waits: every sleep of the worker is a RunSession pause, so Stop ends it at once; the worker
// never waits for the window (it writes the dialog model and posts notifications; error boxes
// of its own are posted without waiting). It holds no lock while it calls the terminal
// library.
//
// Thread safety: SendThreadProc runs on the worker thread that run control creates for one
// run; nothing else calls these.
#ifndef STRELLIX_ENGINE_SENDING_LOOP_H_
#define STRELLIX_ENGINE_SENDING_LOOP_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "strellix/engine/max_mode.h"
#include "strellix/engine/rate_step.h"

namespace strellix {

class DialogModel;
class EventJournal;
class RunSession;
struct RunContext;

// A copy of the rate-increment table of the running sender, for the window thread's Stop
// line: the sender itself belongs to the worker (strellix/settings/trans_sender.h).
class RateIncrementCopy {
public:
    void Set(const std::map<int32_t, int32_t>& table);
    // IncrementForRate on the copy.
    int32_t IncrementFor(int32_t rate) const;

private:
    mutable std::mutex mutex_;  // guards table_
    std::map<int32_t, int32_t> table_;
};

// The load engine's state that outlives a run: max mode with the run events, the rate
// stepping and the copy of the increment table. Shared by run control and the worker of each
// run (each holds a shared_ptr, so an abandoned worker never outlives it).
struct EngineState {
    EngineState(SettingsBlock& settings, DialogModel& model, EventJournal& journal)
        : maxMode(settings, model, journal) {}

    MaxModeState maxMode;
    RateStepper stepper;
    RateIncrementCopy increments;
};

// Enables Start; disables Stop, MAX and Pause.
void ResetRunButtons(DialogModel& model);

// The loop of one run, on `run`'s state: registers the reply callback with the run's reply
// handler, seeds the worker's random generator, starts the run clock, creates the kill
// approach and runs cycles until the run is stopped or ends by itself. Returns when the run
// is over: `error` is empty after Stop (or an empty instrument table), and holds the
// operator's text when the reply callback could not be registered, the terminal is not
// connected to its server, or the run's tables passed their memory budget (the run
// context's, checked before every send and every slice).
void RunSendingLoop(RunContext& run, RunSession& session, EngineState& engine, std::string& error);

// The worker thread's entry (SendThreadProc): runs the loop for `session`. When the loop
// ended with an error text (and the run was not abandoned), the run buttons return to idle,
// check box 1034 is enabled and a message box without owner ("Error", error icon) is posted
// without waiting for it. Then the run is marked stopped and finished (RunSession::Finish
// with the error text). Does nothing when either pointer is null. `run` is touched only
// while the run is current (RunSession::IfCurrent), so an abandoned worker may outlive it.
void SendThreadProc(RunContext& run, std::shared_ptr<RunSession> session,
                    std::shared_ptr<EngineState> engine);

// Workers in SendThreadProc now, abandoned ones included.
int LiveWorkerCount();

}  // namespace strellix

#endif  // STRELLIX_ENGINE_SENDING_LOOP_H_
