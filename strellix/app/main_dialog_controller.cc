#include "strellix/app/main_dialog_controller.h"

#include <atomic>

#include "strellix/app/main_window_state.h"
#include "strellix/app/results_data.h"
#include "strellix/app/results_writer.h"
#include "strellix/engine/results_sampling.h"
#include "strellix/engine/run_context.h"
#include "strellix/measure/event_journal.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/stat_report.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_warnings.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

namespace c = control_id;

// Highest rate a max-mode cycle or the program can show.
constexpr int32_t kMaxShownRate = 300000;

// The option a plain option check box stores; nullptr for other ids.
std::atomic<bool>* OptionOfBox(int id, SettingsBlock& s) {
    // The boxes for new orders and for killing orders are not here, because their changes are also
    // logged; OnNewOrderOrKillBox handles them.
    switch (id) {
        case c::kCalcOrdersStat:
            return &s.calcOrdersStat;
        case c::kWriteLog:
            return &s.writeLog;
        case c::kWriteToErrorLog:
            return &s.writeToErrorLog;
        case c::kWriteTransactionsToLog:
            return &s.writeTransactionsToLog;
        case c::kWriteOrdersToLog:
            return &s.writeOrdersToLog;
        default:
            return nullptr;
    }
}

}  // namespace

MainDialogController::MainDialogController(RunContext& run, RunControlHost& host)
    : run_(run),
      model_(run.model),
      host_(host),
      journal_(run.journal),
      view_(run),
      control_(run, RunControl::Options{&host, 5000}),
      maxRateCycleEdit_(c::kMaxRateCycle, 0, kMaxShownRate, run.statistics.maxRateCycle),
      maxRateEdit_(c::kMaxRate, 0, kMaxShownRate, run.statistics.maxRate),
      rateEdit_(c::kTransPerSecond, kMinTransPerSecond, kMaxTransPerSecond,
                run.settings.transPerSecond),
      thresholdEdit_(c::kTransThreshold, kMinTransThreshold, kMaxTransThreshold,
                     run.settings.transThreshold) {
    journal_.Open();
    journal_.SetSources(control_.MakeJournalSources());
}

MainDialogController::~MainDialogController() {
    // The entry needs the journal still open, so it comes before Close.
    journal_.WriteJournalStopped();
    journal_.Close();
}

void MainDialogController::Initialise() {
    for (BoundIntEdit* edit : {&maxRateCycleEdit_, &maxRateEdit_, &rateEdit_, &thresholdEdit_}) {
        edit->Attach(model_);
    }
    std::string error;
    LoadSettings(true, run_.settings, run_.link, *run_.senders.Current(), error);
    journal_.WriteJournalStarted();
    // The warnings of the first load follow the "started" line; later ones come as they are
    // found (the worker's reloads too).
    EventJournal& journal = journal_;
    // The sink stays in the settings after this function returns and holds the journal by
    // reference, so the journal must outlive the last warning.
    run_.settings.warnings.SetSink(
        [&journal](const std::string& text) { journal.WriteNote(text); });
    maxRateCycleEdit_.Set(0, true);
    maxRateEdit_.Set(0, true);
    InitialiseMainWindowModel(model_, run_.settings);
}

std::string MainDialogController::Title() const { return run_.settings.appTitle; }

void MainDialogController::OnCommand(int id, int code, EditSource source) {
    if (code == notification_code::kClicked) {
        OnButton(id);
    } else if (code == notification_code::kEditChange && source == EditSource::kOperator) {
        // Typing does not take effect at once: it marks a commit as due and sets a timer, and
        // CommitEdit follows when that fires. Edit changes from another source start no commit.
        if (id == c::kTransPerSecond) {
            rateCommitDue_ = true;
            host_.SetTimer(edit_timer::kRateCommit, edit_timer::kCommitDelayMs);
        } else if (id == c::kTransThreshold) {
            thresholdCommitDue_ = true;
            host_.SetTimer(edit_timer::kThresholdCommit, edit_timer::kCommitDelayMs);
        }
    }
    // Written after the action, so whatever the action itself puts in the journal stands before
    // this entry.
    if (!initialising_) journal_.WriteJournalEntry(id, code);
}

void MainDialogController::OnButton(int id) {
    SettingsBlock& settings = run_.settings;
    if (std::atomic<bool>* option = OptionOfBox(id, settings)) {
        option->store(model_.Checked(id), std::memory_order_relaxed);
        return;
    }
    switch (id) {
        case c::kStart:
            maxUsed_ = false;
            EndCancellationSeries();
            control_.Start();
            break;
        case c::kStop:
            EndCancellationSeries();
            // Only a run has results: Stop before any Start, or pressed again, keeps the
            // files of the last run.
            if (control_.Stop()) RunEnded();
            break;
        case c::kMax:
            // A rate typed less than half a second ago is the rate before max mode, as the
            // edit shows it: taken (clamped) now, not by a commit in the middle of the search.
            if (rateCommitDue_ && model_.Checked(c::kMax)) CommitEdit(edit_timer::kRateCommit);
            control_.OnMaxClicked();
            maxUsed_ = maxUsed_ || control_.MaxModeOn();
            break;
        case c::kPause:
            control_.OnPauseClicked();
            break;
        case c::kSendNewOrder:
        case c::kKillOrders:
            OnNewOrderOrKillBox(id);
            break;
        case c::kWriteStatReport:
            WriteReport();
            break;
        default:
            break;
    }
}

void MainDialogController::OnNewOrderOrKillBox(int id) {
    const bool newOrders = id == c::kSendNewOrder;
    std::atomic<bool>& option = newOrders ? run_.settings.sendNewOrder : run_.settings.killOrders;
    const bool now = model_.Checked(id);
    const bool was = option.load(std::memory_order_relaxed);
    // A change is logged with both values before it is stored: clearing the box while the option
    // is true gives one record, true to false. A click that leaves the value as it was gives none.
    if (now != was) {
        // Writes only while transactions.log is open, that is during a run.
        run_.log.WriteOptionChange(newOrders ? TransactionLog::Option::kSendNewTransactions
                                             : TransactionLog::Option::kKillActiveTransactions,
                                   was, now);
    }
    option.store(now, std::memory_order_relaxed);
}

void MainDialogController::OnSpinDelta(int spinId, int delta) {
    // Five a click, one at a time below five; the spin's own position is not used.
    constexpr int32_t kSpinStep = 5;
    if (spinId == c::kRateSpin) {
        rateEdit_.Step(kSpinStep, delta, true);
    } else if (spinId == c::kThresholdSpin) {
        thresholdEdit_.Step(kSpinStep, delta, true);
    }
}

void MainDialogController::OnTimer(int id) {
    switch (id) {
        case run_timer::kStatReport:
            if (!writingReport_ && control_.OnStatReportTimer()) WriteReport();
            break;
        case edit_timer::kRateCommit:
        case edit_timer::kThresholdCommit:
            CommitEdit(id);
            break;
        case run_timer::kMaxStatus:
            if (control_.OnMaxStatusTimer()) {
                journal_.WriteJournalEntry(c::kPause, notification_code::kClicked);
            }
            break;
        case series_timer::kCancellation:
            // A row only when a second of the run clock is complete, as the worker takes them.
            if (cancelling_ && control_.Running()) {
                SampleRunSeries(run_.statistics, run_.registry, SeriesPhase::kCancel, false);
            } else {
                EndCancellationSeries();
            }
            break;
        default:
            break;
    }
}

void MainDialogController::OnNotification(const Notification& notification) {
    if (notification.kind == Notification::Kind::kAppMessage &&
        notification.code == app_message::kRunEnded) {
        if (control_.OnRunEnded(static_cast<uint64_t>(notification.wParam))) RunEnded();
        return;
    }
    FollowCancellation(notification);
    journal_.HandleNotification(notification);
}

void MainDialogController::FollowCancellation(const Notification& notification) {
    if (notification.kind != Notification::Kind::kCommand) return;
    if (notification.code == command_id::kOrdersCancellationStarted) {
        // A start that comes after the run was stopped has nothing to follow.
        if (!control_.Running()) return;
        cancelling_ = true;
        host_.SetTimer(series_timer::kCancellation, series_timer::kPeriodMs);
    } else if (notification.code == command_id::kOrdersCancellationFinished) {
        EndCancellationSeries();
    }
}

void MainDialogController::EndCancellationSeries() {
    if (!cancelling_) return;
    cancelling_ = false;
    host_.KillTimer(series_timer::kCancellation);
}

// Expects one of the two commit timers: an id other than the rate's is taken as the threshold's.
// Clearing the due mark keeps Close from committing the same edit again. The zero step commits
// without moving the value.
void MainDialogController::CommitEdit(int timerId) {
    host_.KillTimer(timerId);
    if (timerId == edit_timer::kRateCommit) {
        rateCommitDue_ = false;
        rateEdit_.Step(0, 0, false);
    } else {
        thresholdCommitDue_ = false;
        thresholdEdit_.Step(0, 0, false);
    }
}

// The order matters: pending edits first, then the end of the run, then the settings, or
// SaveSettings would store the values from before the typing.
void MainDialogController::Close() {
    // What was typed last is what the operator sees: it is saved, not lost with the timer.
    if (rateCommitDue_) CommitEdit(edit_timer::kRateCommit);
    if (thresholdCommitDue_) CommitEdit(edit_timer::kThresholdCommit);
    if (control_.Running()) {
        // Going through OnCommand writes the results by the same path as an operator's Stop and
        // journals it as a click.
        OnCommand(c::kStop, notification_code::kClicked);
    } else if (control_.EndRunEndedByItself()) {
        RunEnded();
    }
    SaveSettings(run_.settings);
    WriteReport();
}

// Worked out from the run control at each call, so there is no stored colour to keep in step with
// max mode.
OrdersQueueColour MainDialogController::QueueColour() const {
    if (!control_.MaxModeOn()) return OrdersQueueColour::kDefault;
    return control_.MaxSearching() ? OrdersQueueColour::kSearching : OrdersQueueColour::kHolding;
}

void MainDialogController::RunEnded() {
    EndCancellationSeries();
    if (run_.settings.writeResults.load(std::memory_order_relaxed)) WriteResults();
}

void MainDialogController::WriteResults() {
    // The statistics and the registry are finished before they are read, and everything written
    // comes from that one reading. The capacity report is parsed just for runs that used max mode;
    // otherwise the outcome keeps its defaults.
    FinishRunResults(run_.statistics, run_.registry);
    const RunReading reading = ReadFinishedRun(run_.statistics, run_.registry, kRepliesWaitMs);
    MaxModeOutcome outcome;
    outcome.used = maxUsed_;
    if (maxUsed_) ParseCapacityReport(control_.CapacityReport(), outcome);
    const ResultsData data = CollectResults(reading, run_.settings, outcome);
    // Files that cannot be written are left out quietly: the window shows no new message for
    // them, and stat.log and the journal are written as before.
    WriteResultsFiles(data, DialogResultsPaths());
}

void MainDialogController::WriteReport() {
    if (writingReport_) return;
    writingReport_ = true;
    SaveStatReport(run_);
    writingReport_ = false;
}

}  // namespace strellix
