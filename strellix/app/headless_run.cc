#include "strellix/app/headless_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

#include "strellix/app/console_text.h"
#include "strellix/app/headless_hlog.h"
#include "strellix/app/headless_options.h"
#include "strellix/app/main_window_state.h"
#include "strellix/app/results_data.h"
#include "strellix/app/results_writer.h"
#include "strellix/app/run_view.h"
#include "strellix/engine/results_sampling.h"
#include "strellix/engine/run_context.h"
#include "strellix/engine/run_control.h"
#include "strellix/measure/event_journal.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/platform/program_version.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_claim.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/settings_warnings.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kUsPerSecond = 1000000;

// Set by the interrupt handler; the main loop sees it within one wait.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");

void OnInterrupt(int signal) {
    interrupted.store(true);
    // A second Ctrl-C ends the program the ordinary way.
    std::signal(signal, SIG_DFL);
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The window's timers, fired by the main loop.
class HeadlessTimers : public RunControlHost {
public:
    void SetTimer(int id, uint32_t periodMs) override {
        const auto period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
        timers_[id] = Timer{period, Clock::now() + period};
    }
    void KillTimer(int id) override { timers_.erase(id); }

    // The timers due at `now`, each rescheduled one period on (a late timer does not fire
    // twice to catch up).
    std::vector<int> TakeDue(Clock::time_point now) {
        std::vector<int> due;
        for (auto& [id, timer] : timers_) {
            if (timer.due > now) continue;
            due.push_back(id);
            timer.due += timer.period;
            if (timer.due <= now) timer.due = now + timer.period;
        }
        return due;
    }
    Clock::time_point NextDue(Clock::time_point otherwise) const {
        for (const auto& [id, timer] : timers_) otherwise = std::min(otherwise, timer.due);
        return otherwise;
    }

private:
    struct Timer {
        Clock::duration period;
        Clock::time_point due;
    };
    std::map<int, Timer> timers_;
};

// The reply throughput while max mode held the rate it found: from the capacity report (the
// search has ended) to the start of the cancellation or the end of max mode.
class HoldMeter {
public:
    void Begin(Clock::time_point now, int64_t received, int32_t rate, int64_t queue) {
        if (began_) return;
        began_ = true;
        start_ = now;
        startReceived_ = received;
        rate_ = rate;
        startQueue_ = queue;
    }
    void End(Clock::time_point now, int64_t received, int64_t queue) {
        if (!began_ || ended_) return;
        ended_ = true;
        end_ = now;
        endReceived_ = received;
        endQueue_ = queue;
    }
    void FillIn(HeadlessSummary& summary) const {
        summary.held = began_ && ended_;
        if (!summary.held) return;
        summary.holdSeconds = SecondsBetween(start_, end_);
        summary.holdReplies = endReceived_ - startReceived_;
        summary.heldRate = rate_;
        summary.holdQueueStart = startQueue_;
        summary.holdQueueEnd = endQueue_;
    }

private:
    bool began_ = false;
    bool ended_ = false;
    Clock::time_point start_, end_;
    int64_t startReceived_ = 0, endReceived_ = 0;
    int32_t rate_ = 0;
    int64_t startQueue_ = 0, endQueue_ = 0;
};

std::string IconWord(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::kError:
            return "error";
        case MessageBoxIcon::kWarning:
            return "warning";
        case MessageBoxIcon::kQuestion:
            return "question";
        case MessageBoxIcon::kInformation:
        case MessageBoxIcon::kNone:
            break;
    }
    return "message";
}

class HeadlessProgram {
public:
    // `model` is the one `run` was made with.
    HeadlessProgram(const HeadlessOptions& options, InMemoryDialogModel& model, RunContext& run)
        : options_(options),
          model_(model),
          run_(run),
          journal_(run.journal),
          view_(run),
          control_(run, RunControl::Options{&timers_, 5000}) {}

    int Run();

private:
    // Handles one notification as the window would; prints message boxes.
    void Handle(const Notification& n);
    void DrainNotifications();
    void FireTimers(Clock::time_point now);
    void PrintStatus(Clock::time_point now);
    // Stop as the window's close does, the one reading of the run's figures (after the
    // replies in flight), then the close itself: settings, report, journal.
    RunReading StopAndClose(bool pressStop);
    HeadlessSummary Summary(Clock::time_point end, const std::string& ending,
                            const RunReading& reading) const;
    int64_t Received() const {
        return run_.statistics.receivedCount.load(std::memory_order_relaxed);
    }
    int64_t Queue() const { return model_.Number(control_id::kOrdersQueue); }

    const HeadlessOptions& options_;
    InMemoryDialogModel& model_;
    RunContext& run_;
    EventJournal& journal_;
    HeadlessTimers timers_;
    RunView view_;  // before control_: the figures are shown until the worker has ended
    RunControl control_;
    HoldMeter hold_;
    bool searchEnded_ = false;  // the capacity report of max mode was due
    bool cancelling_ = false;   // the cancellation after max mode runs
    Clock::time_point started_;
    std::vector<std::string> startMessages_;  // message boxes seen while Start ran
    bool collectStartMessages_ = false;
    int32_t settingsRate_ = 0;  // the rate of settings.ini, kept while --rate runs
#ifdef STRELLIX_INTERVAL_LOG
    HeadlessHlog hlog_;  // --hlog
#endif
};

void HeadlessProgram::Handle(const Notification& n) {
    if (n.kind == Notification::Kind::kAppMessage && n.code == app_message::kRunEnded) {
        control_.OnRunEnded(static_cast<uint64_t>(n.wParam));
        return;
    }
    journal_.HandleNotification(n);
    const Clock::time_point now = Clock::now();
    if (n.kind == Notification::Kind::kMessageBox) {
        const MessageBoxRequest& box = n.messageBox;
        ConsoleLine(stderr, IconWord(box.icon) + " [" + box.caption + "]: " + box.text);
        if (collectStartMessages_) startMessages_.push_back(box.text);
        // Boxes that wait are answered as an operator would answer them without a window.
        if (n.awaitsAnswer) {
            model_.AnswerMessageBox(n.messageBoxId, box.buttons == MessageBoxButtons::kYesNo
                                                        ? MessageBoxAnswer::kYes
                                                        : MessageBoxAnswer::kOk);
        }
    } else if (n.kind == Notification::Kind::kAppMessage &&
               n.code == app_message::kCapacityReportDue) {
        searchEnded_ = true;
        hold_.Begin(now, Received(), run_.settings.transPerSecond.load(std::memory_order_relaxed),
                    Queue());
    } else if ((n.kind == Notification::Kind::kAppMessage &&
                n.code == app_message::kMaxModeEnded) ||
               (n.kind == Notification::Kind::kCommand &&
                n.code == command_id::kOrdersCancellationStarted)) {
        hold_.End(now, Received(), Queue());
        if (n.kind == Notification::Kind::kCommand) cancelling_ = true;
    }
    if (n.kind == Notification::Kind::kCommand &&
        n.code == command_id::kOrdersCancellationFinished) {
        cancelling_ = false;
    }
}

void HeadlessProgram::DrainNotifications() {
    while (std::optional<Notification> n = model_.TakeNotification()) Handle(*n);
}

void HeadlessProgram::FireTimers(Clock::time_point now) {
    for (int id : timers_.TakeDue(now)) {
        if (id == run_timer::kStatReport && control_.OnStatReportTimer()) {
            SaveStatReport(run_);
        } else if (id == run_timer::kMaxStatus && control_.OnMaxStatusTimer()) {
            journal_.WriteJournalEntry(control_id::kPause, 0);
        }
    }
}

void HeadlessProgram::PrintStatus(Clock::time_point now) {
    const RunStatistics& stats = run_.statistics;
    const char* mode = !control_.MaxModeOn()     ? ""
                       : cancelling_             ? "  max: cancelling the orders"
                       : control_.MaxSearching() ? "  max: searching"
                                                 : "  max: holding";
    // Fields the run has not filled yet: no queue and no orders yet, no second ended yet.
    const auto shown = [this](int id, const char* none) {
        const std::string text = model_.Text(id);
        return text.empty() ? std::string(none) : text;
    };
    const uint64_t refusedCount = stats.Results().rejectedSends.Total();
    const std::string refused =
        refusedCount > 0 ? "  refused " + std::to_string(refusedCount) : std::string();
    char line[352];
    std::snprintf(line, sizeof line,
                  "%5.0f s  sent %d  received %d  placed %d  errors %d  queue %s  active %s  "
                  "rate %s/s  last second %s%s%s",
                  SecondsBetween(started_, now), stats.sentCount.load(), stats.receivedCount.load(),
                  stats.placedCount.load(), stats.errorCount.load(),
                  shown(control_id::kOrdersQueue, "0").c_str(),
                  shown(control_id::kActiveOrders, "0").c_str(),
                  model_.Text(control_id::kTransPerSecond).c_str(),
                  shown(control_id::kLastSecondRate, "-").c_str(), refused.c_str(), mode);
    ConsoleLine(stdout, line);
}

RunReading HeadlessProgram::StopAndClose(bool pressStop) {
    if (pressStop) {
        control_.Stop();
        journal_.WriteJournalEntry(control_id::kStop, 0);
    } else {
        control_.EndRunEndedByItself();
    }
    FinishRunResults(run_.statistics, run_.registry);
    const RunReading reading = ReadFinishedRun(run_.statistics, run_.registry, kRepliesWaitMs);
    DrainNotifications();
    // --rate is for this run only: settings.ini keeps the rate it had.
    if (options_.rate > 0) run_.settings.transPerSecond.store(settingsRate_);
    SaveSettings(run_.settings);
    SaveStatReport(run_);
    DrainNotifications();
    journal_.WriteJournalStopped();
    journal_.Close();
    return reading;
}

// The dialog's texts of one statistic (average, minimum, maximum), empty while it has none.
void StatTexts(const ResponseStat& stat, std::string (&texts)[3]) {
    if (stat.count == 0) return;
    texts[0] = DurationText(stat.Average()).c_str();
    texts[1] = DurationText(stat.min).c_str();
    texts[2] = DurationText(stat.max).c_str();
}

HeadlessSummary HeadlessProgram::Summary(Clock::time_point end, const std::string& ending,
                                         const RunReading& reading) const {
    const StatisticsSnapshot& counters = reading.counters;
    HeadlessSummary s;
    s.seconds = SecondsBetween(started_, end);
    s.ending = ending;
    s.sent = counters.sentCount;
    s.received = counters.receivedCount;
    s.placed = counters.placedCount;
    s.errors = counters.errorCount;
    s.queueWaits = reading.queueWaits;
    StatTexts(counters.placedStat, s.placedTimes);
    StatTexts(counters.errorStat, s.errorTimes);
    StatTexts(counters.placementStat, s.placementTimes);
    s.maxModeUsed = options_.max;
    s.searchEnded = searchEnded_;
    // Samples are taken only while searching, so the report made now is the one the journal
    // got when the search ended.
    if (searchEnded_) s.capacityReport = control_.CapacityReport();
    hold_.FillIn(s);
    return s;
}

int HeadlessProgram::Run() {
    // A log that cannot be created stops the program before it touches anything.
#ifdef STRELLIX_INTERVAL_LOG
    if (!options_.hlogPath.empty()) {
        std::string hlogError;
        if (!hlog_.Open(options_.hlogPath,
                        std::string(" strellix-headless ") + ProgramVersion() +
                            ": response times in microseconds, Interval_Max in milliseconds",
                        hlogError)) {
            ConsoleLine(stderr, "strellix-headless: " + hlogError);
            return kExitFailed;
        }
    }
#endif
    journal_.Open();
    journal_.SetSources(control_.MakeJournalSources());
    journal_.SetWarningListener([](std::string_view text) { ConsoleLine(stderr, text); });
    // The first load, as the window's initialisation does; its problems show at Start.
    std::string loadError;
    LoadSettings(true, run_.settings, run_.link, *run_.senders.Current(), loadError);
    journal_.WriteJournalStarted();
    // Settings warnings: a journal line and a line on stderr, the first load's ones now.
    run_.settings.warnings.SetSink([this](const std::string& text) {
        journal_.WriteNote(text);
        ConsoleLine(stderr, "strellix-headless: " + text);
    });
    InitialiseMainWindowModel(model_, run_.settings);
    if (options_.rate > 0) {
        settingsRate_ = run_.settings.transPerSecond.load();
        run_.settings.transPerSecond.store(options_.rate);
        model_.SetNumber(control_id::kTransPerSecond, options_.rate);
    }

    std::string title = run_.settings.appTitle;
    ConsoleLine(stdout,
                "Strellix headless" + (title.empty() ? "" : " (" + title + ")") + ": settings " +
                    SettingsPath() + ", " + std::to_string(options_.seconds) + " s" +
                    (options_.max ? ", max mode" : "") +
                    (options_.rate > 0 ? ", rate " + std::to_string(options_.rate) + "/s" : ""));

    interrupted = false;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    if (options_.startAtUtcUs > 0 &&
        !WaitForStart(options_.startAtUtcUs, stdout, ConsoleIsTerminal(stdout), interrupted)) {
        ConsoleLine(stderr, "strellix-headless: interrupted before the start: no run");
        journal_.WriteJournalStopped();
        journal_.Close();
        return kExitFailed;
    }
    run_.statistics.Results().LimitSending(int64_t{options_.seconds} * kUsPerSecond);
    started_ = Clock::now();
    collectStartMessages_ = true;
    const bool started = control_.Start();
    journal_.WriteJournalEntry(control_id::kStart, notification_code::kClicked);
    DrainNotifications();
    collectStartMessages_ = false;
    // A run that ended at its first send (a terminal offline) did start: the loop below ends
    // it as a run that ended by itself.
    if (!started) {
        if (startMessages_.empty()) ConsoleLine(stderr, "strellix-headless: Start failed");
        // A Start that failed after creating no worker leaves Stop enabled: press it.
        if (model_.Enabled(control_id::kStop)) {
            control_.Stop();
            journal_.WriteJournalEntry(control_id::kStop, notification_code::kClicked);
        }
        DrainNotifications();
        journal_.WriteJournalStopped();
        journal_.Close();
        return kExitFailed;
    }

    bool maxOn = false;
    if (options_.max) {
        if (control_.ToggleMax()) {
            journal_.WriteJournalEntry(control_id::kMax, notification_code::kClicked);
            maxOn = control_.MaxModeOn();
        } else {
            ConsoleLine(stderr, "strellix-headless: MAX could not be switched on");
        }
    }

    const Clock::time_point deadline = started_ + std::chrono::seconds(options_.seconds);
    Clock::time_point nextStatus = started_ + std::chrono::seconds(1);
    std::string ending;
    bool endedByItself = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (interrupted.load()) {
            ending = "interrupted";
            break;
        }
        if (!control_.Running()) {
            ending = "the run ended by itself";
            endedByItself = true;
            break;
        }
        if (maxOn && !control_.MaxModeOn()) {
            ending = "max mode has ended";
            break;
        }
        // The run's time is the time it had to send: the start-up before its first slice
        // (the settings reload, the connection) does not shorten it, and its last slice is
        // sent whole (the loop begins none after it), within a second.
        const RunResults& results = run_.statistics.Results();
        if (now >= deadline && ((results.SendingLimitReached() &&
                                 run_.statistics.sentCount.load() >= results.AskedSends()) ||
                                now >= deadline + std::chrono::seconds(1))) {
            ending = "time is up";
            break;
        }
        FireTimers(now);
        // The worker sends nothing while it cancels the orders after max mode: the rows of
        // those seconds are taken here.
        if (cancelling_) {
            SampleRunSeries(run_.statistics, run_.registry, SeriesPhase::kCancel, false);
        }
        if (now >= nextStatus) {
#ifdef STRELLIX_INTERVAL_LOG
            hlog_.Tick(run_.statistics.Results());
#endif
            PrintStatus(now);
            while (nextStatus <= now) nextStatus += std::chrono::seconds(1);
        }
        // Short waits, so that an interrupt or the end of the run is seen at once.
        const Clock::time_point wake = std::min({nextStatus, deadline, timers_.NextDue(deadline),
                                                 now + std::chrono::milliseconds(100)});
        const auto waitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        if (std::optional<Notification> n =
                model_.WaitNotification(static_cast<int>(std::max<int64_t>(waitMs, 1)))) {
            Handle(*n);
        }
    }
    DrainNotifications();
    const Clock::time_point end = Clock::now();
    hold_.End(end, Received(), Queue());

    // The run buttons tell what the operator could still press: after a run that ended with
    // an error they are idle, and the window's close does not stop again.
    const bool pressStop = model_.Enabled(control_id::kStop);
    const std::string runError = control_.LastRunError();
    const RunReading reading = StopAndClose(pressStop);

    const HeadlessSummary summary = Summary(end, ending, reading);
    MaxModeOutcome outcome;
    outcome.used = options_.max;
    ParseCapacityReport(summary.capacityReport, outcome);
    if (summary.held) {
        outcome.heldRate = summary.heldRate;
        if (summary.holdSeconds > 0) {
            outcome.replyThroughput =
                static_cast<double>(summary.holdReplies) / summary.holdSeconds;
        }
    }
    ResultsData results = CollectResults(reading, run_.settings, outcome);
    results.commandLine = options_.commandLine;
    if (!options_.label.empty()) results.label = options_.label;
    const std::vector<std::string> failed = FailedConditions(options_.failIf, results);
    for (const FailCondition& condition : options_.failIf) {
        results.conditions.push_back(
            {condition.text, !FailedConditions({condition}, results).empty()});
    }
    std::fputs((FormatSummary(summary) + FormatResultsSummary(results)).c_str(), stdout);
    std::fflush(stdout);

    bool filesWritten = true;
#ifdef STRELLIX_INTERVAL_LOG
    if (std::string hlogError; !hlog_.Finish(reading, hlogError)) {
        ConsoleLine(stderr, "strellix-headless: " + hlogError);
        filesWritten = false;
    }
#endif
    for (const std::string& error :
         WriteResultsFiles(results, {options_.jsonPath, options_.csvPath, options_.reportPath})) {
        ConsoleLine(stderr, "strellix-headless: " + error);
        filesWritten = false;
    }
    for (const std::string& line : failed) ConsoleLine(stdout, "failed: " + line);
    if (endedByItself) {
        ConsoleLine(stderr, "strellix-headless: the run ended by itself" +
                                (runError.empty() ? std::string() : ": " + runError));
        return kExitFailed;
    }
    if (!filesWritten) return kExitFailed;
    if (!failed.empty()) return kExitConditionFailed;
    return kExitCompleted;
}

// "average A, minimum B, maximum C", or "none".
std::string TimesText(const std::string (&times)[3]) {
    if (times[0].empty() && times[1].empty() && times[2].empty()) return "none";
    const auto value = [](const std::string& text) { return text.empty() ? "-" : text; };
    return "average " + value(times[0]) + ", minimum " + value(times[1]) + ", maximum " +
           value(times[2]);
}

}  // namespace

std::string FormatSummary(const HeadlessSummary& s) {
    char buffer[256];
    std::string out;
    std::snprintf(buffer, sizeof buffer, "Summary: %.1f s, %s\n", s.seconds, s.ending.c_str());
    out += buffer;
    out += "  sent:                " + std::to_string(s.sent) + "\n";
    out += "  received:            " + std::to_string(s.received) + "\n";
    out += "  placed:              " + std::to_string(s.placed) + "\n";
    out += "  errors:              " + std::to_string(s.errors) + "\n";
    out += "  queue waits:         " + std::to_string(s.queueWaits) + "\n";
    out += "  reply with an order: " + TimesText(s.placedTimes) + "\n";
    out += "  error reply:         " + TimesText(s.errorTimes) + "\n";
    out += "  order placement:     " + TimesText(s.placementTimes) + "\n";

    out += "  capacity found:      ";
    if (!s.maxModeUsed) {
        out += "not searched (no --max)\n";
    } else if (!s.searchEnded) {
        out += "none (the orders queue did not reach its limit)\n";
    } else if (s.capacityReport.empty()) {
        out += "none (the search ended before two rate samples)\n";
    } else {
        // "...are:\t<first>-<last>\t<rate>": the rate and the search interval.
        const size_t rateTab = s.capacityReport.rfind('\t');
        const size_t intervalTab = rateTab == std::string::npos || rateTab == 0
                                       ? std::string::npos
                                       : s.capacityReport.rfind('\t', rateTab - 1);
        if (intervalTab == std::string::npos) {
            out += s.capacityReport + "\n";
        } else {
            out += s.capacityReport.substr(rateTab + 1) + " transactions/s (search " +
                   s.capacityReport.substr(intervalTab + 1, rateTab - intervalTab - 1) + ")\n";
        }
    }

    out += "  reply throughput:    ";
    if (!s.held) {
        out += s.maxModeUsed ? "none (no rate was held)\n" : "not measured (no --max)\n";
    } else if (s.holdSeconds <= 0) {
        out += "none (the hold lasted no time)\n";
    } else {
        std::snprintf(buffer, sizeof buffer,
                      "%.1f replies/s while the rate of %d/s was held (%lld replies in %.1f s)\n",
                      static_cast<double>(s.holdReplies) / s.holdSeconds, s.heldRate,
                      static_cast<long long>(s.holdReplies), s.holdSeconds);
        out += buffer;
        std::snprintf(
            buffer, sizeof buffer, "  queue during hold:   %lld at its start, %lld at its end\n",
            static_cast<long long>(s.holdQueueStart), static_cast<long long>(s.holdQueueEnd));
        out += buffer;
    }
    return out;
}

namespace {

std::string MsText(uint64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000.0);
    return text;
}

std::string PercentileLine(const char* label, const TimeFigures& t) {
    if (t.count == 0) return std::string(label) + "none\n";
    char line[160];
    // Each column at least 8 wide and a blank after it: long times never run together.
    std::snprintf(line, sizeof line, "%s%-8s %-8s %-8s %-8s %s\n", label, MsText(t.p50Us).c_str(),
                  MsText(t.p90Us).c_str(), MsText(t.p99Us).c_str(), MsText(t.p99_9Us).c_str(),
                  MsText(t.maxUs).c_str());
    return line;
}

}  // namespace

std::string FormatResultsSummary(const ResultsData& d) {
    char buffer[256];
    std::string out;
    if (d.RejectedTotal() > 0) {
        out += "  refused:             " + std::to_string(d.RejectedTotal()) +
               " of the sends (the terminal refused them: no reply; first, result " +
               d.firstRefusal + ")\n";
    }
    if (d.outstanding > 0) {
        std::snprintf(buffer, sizeof buffer,
                      "  awaiting reply:      %lld transactions had no reply %.1f s after the "
                      "end: they are not in these figures\n",
                      static_cast<long long>(d.outstanding),
                      static_cast<double>(d.waitedMs) / 1000);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "  achieved rate:       %.1f/s (target %.1f/s, %.1f%%)\n",
                  d.achievedRate, d.targetRate, d.AchievedRatio() * 100);
    out += buffer;
    out += "  late sends:          " + std::to_string(d.lateSends);
    if (d.lateSends > 0) {
        out += " (behind schedule by " + MsText(d.lateness.p50Us) + " ms at the median, at most " +
               MsText(d.lateness.maxUs) + " ms)";
    }
    out += "\n";
    if (d.cancellationSends > 0) {
        out += "  cancellation:        " + std::to_string(d.cancellationSends) +
               " kills after max mode (in sent, not in the achieved rate); their error replies " +
               "are the last line below, not in the others\n";
    }
    out += "  percentiles in ms:   p50      p90      p99      p99.9    max\n";
    out += PercentileLine("    with an order:     ", d.placedTime);
    out += PercentileLine("    from intended:     ", d.placedIntended);
    out += PercentileLine("    error reply:       ", d.errorTime);
    out += PercentileLine("    placement:         ", d.placementTime);
    if (d.cancellationSends > 0) {
        out += PercentileLine("    cancellation err:  ", d.cancellationError);
    }
    return out;
}

int RunHeadless(const HeadlessOptions& options, TerminalLink& link) {
    InitConsoleText();
    if (!options.settingsPath.empty()) SetSettingsPathOverride(options.settingsPath);
    const std::string settingsPath = SettingsPath();
    if (std::FILE* file = std::fopen(settingsPath.c_str(), "r")) {
        std::fclose(file);
    } else {
        ConsoleLine(stderr,
                    "strellix-headless: cannot read the settings file '" + settingsPath + "'");
        return kExitFailed;
    }
    // A second program on the file would send the TRANS_IDs of the first one.
    std::string claimMessage;
    if (!ClaimSettingsFile(claimMessage)) {
        ConsoleLine(stderr, "strellix-headless: " + claimMessage);
        return kExitFailed;
    }

    // The program's composition: the model the operator's role reads, and the run's state on
    // it and on the terminal.
    InMemoryDialogModel model;
    RunContext run(model, link, DefaultMemoryLimit());
    HeadlessProgram program(options, model, run);
    return program.Run();
}

}  // namespace strellix
