#include "strellix/engine/run_control.h"

#include <cstdio>
#include <functional>
#include <system_error>
#include <utility>

#include "strellix/engine/engine_texts.h"
#include "strellix/engine/max_mode.h"
#include "strellix/engine/run_context.h"
#include "strellix/engine/run_lines.h"
#include "strellix/engine/run_reports.h"
#include "strellix/engine/run_session.h"
#include "strellix/engine/sending_loop.h"
#include "strellix/measure/event_journal.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/reply_handler.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

// Counts below 1 are taken as 1, so a zero or negative setting never gives a zero period: 0
// minutes gives 60000 ms, 5 minutes 300000 ms.
uint32_t TimerPeriod(int32_t count, uint32_t unitMs) {
    return static_cast<uint32_t>(count < 1 ? 1 : count) * unitMs;
}

// A free function on the engine state and settings, so that the journal's closures can call it
// without a RunControl.
std::string NormalRanges(const EngineState& engine, const SettingsBlock& s) {
    return NormalRangesReport(engine.maxMode.RunEvents(), s.appTitle,
                              s.normalRangeShiftLeft.load(std::memory_order_relaxed),
                              s.normalRangeShiftRight.load(std::memory_order_relaxed));
}

std::string MaxRanges(const EngineState& engine, const SettingsBlock& settings) {
    return MaxRangesReport(engine.maxMode.RunEvents(), settings.appTitle);
}

}  // namespace

RunControl::RunControl(RunContext& run) : RunControl(run, Options()) {}

RunControl::RunControl(RunContext& run, Options options)
    : run_(run),
      options_(options),
      engine_(std::make_shared<EngineState>(run.settings, run.model, run.journal)) {}

RunControl::~RunControl() {
    if (session_) {
        session_->Stop();
        run_.model.CancelMessageBoxes();
    }
    // Needed even when the run has already ended by itself: destroying a std::thread that is still
    // joinable terminates the program.
    EndWorker(options_.stopWaitMs);
}

void RunControl::SetTimer(int id, uint32_t periodMs) {
    if (options_.host != nullptr) options_.host->SetTimer(id, periodMs);
}

void RunControl::KillTimer(int id) {
    if (options_.host != nullptr) options_.host->KillTimer(id);
}

void RunControl::EndWorker(int waitMs) {
    // Not joinable means that no worker was started or that it was already joined or detached.
    // Before the first Start session_ is null, so this test must come before it is used.
    if (!worker_.joinable()) return;
    if (session_->WaitFinished(waitMs)) {
        worker_.join();
        return;
    }
    // The worker is inside a terminal library call that has not returned. It owns what it
    // uses (session, sender, engine state) through shared pointers, and IfCurrent keeps it
    // from changing anything shared once it returns.
    session_->Abandon();
    // The worker may have finished between the end of the wait and Abandon. It can then be joined
    // as usual and is neither counted nor reported as abandoned.
    if (session_->Finished()) {
        worker_.join();
        return;
    }
    // Lets go of the thread, since giving worker_ a new thread in Start, or destroying it, while
    // it is joinable would terminate the program.
    worker_.detach();
    ++abandonedWorkers_;
    char text[512];
    std::snprintf(text, sizeof text, engine_texts::kWorkerAbandonedFormat, waitMs);
    Notification box;
    box.kind = Notification::Kind::kMessageBox;
    box.messageBox.text = text;
    box.messageBox.caption = engine_texts::kErrorCaption;
    box.messageBox.icon = MessageBoxIcon::kError;
    box.messageBox.buttons = MessageBoxButtons::kOk;
    run_.model.Post(box);
}

bool RunControl::Start() {
    if (Running()) return false;
    // A run that ended by itself before its notification was handled: its Stop lines and
    // first-trans-id come first.
    EndRunEndedByItself();
    EndWorker(options_.stopWaitMs);  // a worker whose run ended by itself

    DialogModel& model = run_.model;
    SettingsBlock& settings = run_.settings;
    TransactionLog& log = run_.log;
    TerminalLink& link = run_.link;
    RunStatistics& stats = run_.statistics;

    if (!log.Open()) {
        MessageBoxRequest box;
        box.text = engine_texts::kCannotOpenTransactionsLog;
        box.caption = engine_texts::kErrorCaptionRussian;
        box.icon = MessageBoxIcon::kError;
        box.buttons = MessageBoxButtons::kOk;
        box.ownedByMainWindow = true;
        model.ShowMessageBox(box);
        return false;
    }
    engine_->stepper.Restart();
    link.UnsubscribeOrders();
    // The run's figures read empty from here on, even when Start fails below.
    stats.ResetFigures();
    if (!RefreshSettings(settings, model, link, *run_.senders.Current())) {
        ResetRunButtons();
        return false;
    }
    // The increment table just read: the Start line reports the increment it gives (the
    // new sender below is empty until the worker's first reload).
    engine_->increments.Set(run_.senders.Current()->rateIncrements);
    std::shared_ptr<TransSender> sender = run_.senders.Replace();

    const bool calcOrdersStat = settings.calcOrdersStat.load(std::memory_order_relaxed);
    stats.ResetForRun(settings.nextTransId.load(std::memory_order_relaxed), calcOrdersStat);
    if (calcOrdersStat) link.StartOrders(&OrderReplyCallback, &run_.replies);
    SetTimer(run_timer::kStatReport,
             TimerPeriod(settings.statLogTimeout.load(std::memory_order_relaxed), 60000));

    RunLineValues values;
    values.transId = settings.nextTransId.load(std::memory_order_relaxed);
    values.maxIncrement =
        engine_->increments.IncrementFor(settings.transPerSecond.load(std::memory_order_relaxed));
    log.WriteStamped(StartLine(settings, values));
    runOpen_ = true;
    engine_->maxMode.ClearRunEvents();
    engine_->maxMode.SaveRunEvent(kRunStarted);

    session_ = std::make_shared<RunSession>(std::move(sender));
    // The running state is shown before the worker exists: a worker whose run ends at its
    // first send sets the idle state, which must come last.
    model.SetEnabled(control_id::kCalcOrdersStat, false);
    model.SetEnabled(control_id::kStart, false);
    model.SetEnabled(control_id::kStop, true);
    model.SetEnabled(control_id::kMax, true);
    model.SetEnabled(control_id::kPause, true);
    try {
        worker_ = std::thread(SendThreadProc, std::ref(run_), session_, engine_);
    } catch (const std::system_error&) {
        // No worker: the run is not active, but the buttons show a running state until Stop.
        model.SetEnabled(control_id::kCalcOrdersStat, true);
        session_->Stop();
        session_->Finish(std::string());
        return false;
    }
    return true;
}

bool RunControl::Stop() {
    DialogModel& model = run_.model;
    SettingsBlock& settings = run_.settings;
    TransactionLog& log = run_.log;
    RunStatistics& stats = run_.statistics;

    // The log is closed below, so pressing Stop again writes no second Stop line.
    if (log.IsOpen()) {
        RunLineValues values;
        // The worker may still be sending here, so this number can be lower than the
        // first-trans-id that SaveRunEnd writes once the worker has ended.
        values.transId = settings.nextTransId.load(std::memory_order_relaxed);
        values.maxIncrement = engine_->increments.IncrementFor(
            settings.transPerSecond.load(std::memory_order_relaxed));
        values.lastMaxRate = stats.maxRateCycle.load(std::memory_order_relaxed);
        values.maxRate = stats.maxRate.load(std::memory_order_relaxed);
        log.WriteStamped(StopLine(settings, values));
    }
    // transactions.log is the log of one run: closed by every Stop, also after a run that
    // ended by itself, so that no later reply or event line lands in it outside a run.
    log.Close();
    if (Running()) {
        // The run flag drops before the message boxes are cancelled, so a worker released from a
        // box finds the run already over.
        session_->Stop();
        model.CancelMessageBoxes();
    }
    EndWorker(options_.stopWaitMs);
    model.SetEnabled(control_id::kCalcOrdersStat, true);
    KillTimer(run_timer::kStatReport);

    ResetRunButtons();
    // A run stopped during a pause gets its two switches back; otherwise both would stay false in
    // the settings after the pause is gone.
    if (paused_) {
        paused_ = false;
        settings.sendNewOrder.store(savedSendNewOrder_, std::memory_order_relaxed);
        settings.killOrders.store(savedKillOrders_, std::memory_order_relaxed);
    }
    model.SetChecked(control_id::kPause, false);
    KillTimer(run_timer::kMaxStatus);
    // Ending max mode brings back the rate from before it, so this must precede SaveRunEnd. A run
    // begun at 100 and raised to 500 by max mode then saves 100, not 500.
    if (engine_->maxMode.End(0, false)) engine_->stepper.ResetAppliedSteps();
    engine_->maxMode.SaveRunEvent(kRunStopped);
    // Read before it is cleared, so only the first Stop after a Start line returns true.
    const bool endedRun = runOpen_;
    runOpen_ = false;
    SaveRunEnd(settings);
    return endedRun;
}

bool RunControl::OnRunEnded(uint64_t serial) {
    // A notice can arrive late. After a Stop runOpen_ is false, and after another Start the serial
    // differs; in both cases it is dropped, so no run is ended twice or by its predecessor's
    // notice.
    if (!runOpen_ || !session_ || session_->Serial() != serial) return false;
    // Posted as one of the worker's last acts: it ends at once.
    session_->WaitFinished(options_.stopWaitMs);
    return EndRunEndedByItself();
}

bool RunControl::EndRunEndedByItself() {
    if (!runOpen_ || Running()) return false;
    Stop();
    // No button was pressed, so the front end writes no Stop entry for this end, and it is written
    // here instead.
    run_.journal.WriteJournalEntry(control_id::kStop, notification_code::kClicked);
    return true;
}

void RunControl::OnMaxClicked() {
    DialogModel& model = run_.model;
    SettingsBlock& settings = run_.settings;
    if (model.Checked(control_id::kMax)) {
        // Max mode and pause exclude each other: each handler disables the other's button, and
        // ToggleMax and TogglePause refuse a disabled one.
        model.SetEnabled(control_id::kPause, false);
        run_.statistics.ResetMaxRateCycle();
        run_.journal.ResetMaxOrdersQueue();
        bool ok = false;
        // The rate edit comes first, as it may hold a number not yet in the settings. If it cannot
        // be read as a number, the rate in force is kept as the one to return to.
        int32_t rate = model.Number(control_id::kTransPerSecond, &ok);
        if (!ok) rate = settings.transPerSecond.load(std::memory_order_relaxed);
        engine_->maxMode.SwitchOn(rate);
        SetTimer(run_timer::kMaxStatus,
                 TimerPeriod(settings.maxStatLogTimeout.load(std::memory_order_relaxed), 1000));
    } else {
        model.SetEnabled(control_id::kPause, true);
        KillTimer(run_timer::kMaxStatus);
        // The steps counted in max mode's intervals would hold back normal stepping.
        if (engine_->maxMode.End(0, true)) engine_->stepper.ResetAppliedSteps();
    }
}

void RunControl::OnPauseClicked() {
    DialogModel& model = run_.model;
    SettingsBlock& settings = run_.settings;
    if (model.Checked(control_id::kPause)) {
        // Saves only on the first call of a pause. A repeated call would otherwise save the false
        // values stored below, and ending the pause would leave both switches off.
        if (!paused_) {
            paused_ = true;
            savedSendNewOrder_ = settings.sendNewOrder.load(std::memory_order_relaxed);
            savedKillOrders_ = settings.killOrders.load(std::memory_order_relaxed);
        }
        settings.sendNewOrder.store(false, std::memory_order_relaxed);
        settings.killOrders.store(false, std::memory_order_relaxed);
        model.SetEnabled(control_id::kMax, false);
    } else {
        // Without a pause in effect the saved fields hold their initial false or the values of an
        // older pause, so they must not be stored.
        if (paused_) {
            paused_ = false;
            settings.sendNewOrder.store(savedSendNewOrder_, std::memory_order_relaxed);
            settings.killOrders.store(savedKillOrders_, std::memory_order_relaxed);
        }
        model.SetEnabled(control_id::kMax, true);
    }
}

bool RunControl::ToggleMax() {
    DialogModel& model = run_.model;
    if (!model.Enabled(control_id::kMax)) return false;
    // The box is flipped first because OnMaxClicked reads it to choose between switching on and
    // ending.
    model.SetChecked(control_id::kMax, !model.Checked(control_id::kMax));
    OnMaxClicked();
    return true;
}

bool RunControl::TogglePause() {
    DialogModel& model = run_.model;
    if (!model.Enabled(control_id::kPause)) return false;
    model.SetChecked(control_id::kPause, !model.Checked(control_id::kPause));
    OnPauseClicked();
    return true;
}

// The qualified name selects the free function that works on the model; the bare name would find
// this member, which takes no argument.
void RunControl::ResetRunButtons() { strellix::ResetRunButtons(run_.model); }

// The timer runs until Stop kills it, even if the worker has already ended by itself; false then
// tells the front end to append no report.
bool RunControl::OnStatReportTimer() { return Running(); }

bool RunControl::OnMaxStatusTimer() {
    if (engine_->maxMode.On()) return true;
    // Max mode ended on the worker (hold complete), which cannot reach the window's timers.
    KillTimer(run_timer::kMaxStatus);
    return false;
}

bool RunControl::Running() const { return session_ && session_->IsActive(); }

// The text belongs to the session, so it is the new session made in Start that clears it. A Start
// that fails earlier leaves the old text readable.
std::string RunControl::LastRunError() const {
    return session_ ? session_->Error() : std::string();
}

// Callable from any thread because engine_ is set in the constructor and never replaced, unlike
// session_, which Start replaces.
bool RunControl::MaxModeOn() const { return engine_->maxMode.On(); }

bool RunControl::MaxSearching() const { return engine_->maxMode.Searching(); }

std::string RunControl::NormalRangesReport() const { return NormalRanges(*engine_, run_.settings); }

std::string RunControl::MaxRangesReport() const { return MaxRanges(*engine_, run_.settings); }

std::string RunControl::CapacityReport() const { return engine_->maxMode.CapacityReportText(); }

JournalSources RunControl::MakeJournalSources() const {
    std::shared_ptr<EngineState> engine = engine_;
    const SettingsBlock* settings = &run_.settings;
    JournalSources sources;
    sources.maxSearching = [engine] { return engine->maxMode.Searching(); };
    sources.normalRangesReport = [engine, settings] { return NormalRanges(*engine, *settings); };
    sources.maxRangesReport = [engine, settings] { return MaxRanges(*engine, *settings); };
    sources.capacityReport = [engine] { return engine->maxMode.CapacityReportText(); };
    const OrderRegistry* registry = &run_.registry;
    sources.ordersQueue = [registry] { return registry->ShownQueue(); };
    const RunStatistics* stats = &run_.statistics;
    // As the dialog's number fields read: no figure yet, or a negative one, is 0.
    sources.lastSecondRate = [stats] {
        const int64_t rate = stats->LastSecondRate();
        return rate == kNoFigure || static_cast<int32_t>(rate) < 0 ? 0u
                                                                   : static_cast<uint32_t>(rate);
    };
    sources.maxRateCycle = [stats] {
        return static_cast<uint32_t>(stats->maxRateCycle.load(std::memory_order_relaxed));
    };
    sources.maxRate = [stats] {
        return static_cast<uint32_t>(stats->maxRate.load(std::memory_order_relaxed));
    };
    return sources;
}

// The const applies to the pointer only: callers can change the state they get.
MaxModeState& RunControl::maxMode() const { return engine_->maxMode; }

}  // namespace strellix
