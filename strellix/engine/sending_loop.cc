#include "strellix/engine/sending_loop.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "strellix/engine/engine_texts.h"
#include "strellix/engine/results_sampling.h"
#include "strellix/engine/run_context.h"
#include "strellix/engine/run_session.h"
#include "strellix/engine/send_pauses.h"
#include "strellix/engine/send_schedule.h"
#include "strellix/measure/event_journal.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/stopwatch.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/platform/crt_random.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/pacing.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/kill_orders_after_max.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/reply_handler.h"
#include "strellix/tracking/send_trans_approach.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

std::atomic<int> liveWorkers{0};

// After this many turns in a row without a text (nothing to kill yet) the loop pauses 1 ms
// before it asks again, instead of spinning a core on the registry lock that the reply
// callbacks need to make an order active.
constexpr unsigned kEmptyTurnsBeforePause = 64;

// With even pacing, the shortest wait before a send that is worth a pause.
constexpr int64_t kShortestPacingPauseUs = 100;

// Everything one run works on, and the steps of its loop.
struct Loop {
    Loop(RunContext& run, RunSession& session, EngineState& engine)
        : session(session),
          engine(engine),
          sender(session.sender()),
          settings(run.settings),
          model(run.model),
          link(run.link),
          stats(run.statistics),
          registry(run.registry),
          log(run.log),
          journal(run.journal),
          budget(run.budget),
          replies(run.replies) {}

    RunSession& session;
    EngineState& engine;
    TransSender& sender;
    SettingsBlock& settings;
    DialogModel& model;
    TerminalLink& link;
    RunStatistics& stats;
    OrderRegistry& registry;
    TransactionLog& log;
    EventJournal& journal;
    MemoryBudget& budget;
    ReplyHandler& replies;

    // What the run does now, for the per-second series.
    SeriesPhase Phase() const {
        if (!engine.maxMode.On()) return SeriesPhase::kRun;
        return engine.maxMode.Searching() ? SeriesPhase::kSearch : SeriesPhase::kHold;
    }

    bool Sending() const {
        return settings.sendNewOrder.load(std::memory_order_relaxed) ||
               settings.killOrders.load(std::memory_order_relaxed);
    }

    size_t QueueSize() {
        ExclusiveLock lock(registry);
        return registry.SentCount();
    }

    // The orders queue, the replies received and the run clock now.
    BurstPoint Point() {
        BurstPoint point;
        point.queue = static_cast<uint32_t>(QueueSize());
        point.received = stats.receivedCount.load(std::memory_order_relaxed);
        point.ms = static_cast<double>(stats.NowMs());
        return point;
    }

    // Max-mode check; returns whether a rate step may follow in this cycle.
    bool CheckMaxMode(ISendTransApproach& approach) {
        const int32_t rate = settings.transPerSecond.load(std::memory_order_relaxed);
        const BurstPoint now = Point();
        const MaxModeState::CheckResult check =
            engine.maxMode.Check(now.queue, rate, settings.maxLimit.load(std::memory_order_relaxed),
                                 settings.maxDuration.load(std::memory_order_relaxed), now);
        checkedGeneration = check.generation;
        if (check.rateToHold) LogHeldRate(rate, *check.rateToHold);
        if (!check.holdComplete) return check.stepAllowed;

        approach.SetMaxMode(false);
        if (settings.cancelOrdersAfterMax.load(std::memory_order_relaxed)) {
            journal.PostOrdersCancellation(false);
            // The loop sends nothing else meanwhile: every send of the cancellation is a kill,
            // with the TRANS_IDs from here to where it stops.
            const int32_t sentBefore = stats.sentCount.load(std::memory_order_relaxed);
            const uint32_t firstKillId = settings.nextTransId.load(std::memory_order_relaxed);
            stats.Results().BeginCancellation(firstKillId);
            if (!KillOrdersAfterMax(
                    {registry, link, log, settings, settings.nextTransId, session, &stats})) {
                return false;  // given up inside a kill: the run is over and shares nothing more
            }
            stats.Results().EndCancellation(
                settings.nextTransId.load(std::memory_order_relaxed),
                stats.sentCount.load(std::memory_order_relaxed) - sentBefore);
            journal.PostOrdersCancellation(true);
            cancelled = true;
        }
        session.IfCurrent([&] {
            if (session.IsActive() && engine.maxMode.End(check.generation, true)) {
                journal.PostMaxModeEnded();
                engine.stepper.ResetAppliedSteps();
            }
        });
        return check.stepAllowed;
    }

    // The search has ended and max mode now holds `rate` (in place of `previous`): the
    // transaction log shows the change like a rate step.
    void LogHeldRate(int32_t previous, int32_t rate) {
        if (rate == previous) return;
        log.WriteSetTransPerSec(rate, rate - previous,
                                static_cast<uint32_t>(settings.maxTransCountIncrementInterval.load(
                                    std::memory_order_relaxed)));
    }

    // Before a send, with `queue` the orders queue seen after the previous one: while the
    // queue holds max-orders-queue transactions, sending waits (in 1 ms pauses that Stop
    // ends) until it is below; such a send is counted late. Returns false when the run was
    // stopped meanwhile.
    bool WaitForQueueRoom(size_t queue) {
        const size_t bound =
            static_cast<size_t>(settings.maxOrdersQueue.load(std::memory_order_relaxed));
        if (queue < bound) return true;
        queue = QueueSize();
        if (queue < bound) return true;
        stats.RecordLateSend();
        pauses.Break();
        if (!waitingForRoom) {
            waitingForRoom = true;
            journal.PostWarning(
                "Warning: the orders queue has reached max-orders-queue=" + std::to_string(bound) +
                " transactions awaiting their reply: sending waits until it is below (queue "
                "waits so far: " +
                std::to_string(stats.lateSendCount.load(std::memory_order_relaxed)) + ").");
        }
        while (session.IsActive()) {
            session.Pause(1);
            if (QueueSize() < bound) return session.IsActive();
        }
        return false;
    }

    // After a send, with `queue` the orders queue including it: once the queue passes ten
    // seconds' worth of the target rate, a warning. Each warning comes again only after the
    // queue fell to half its threshold.
    void WatchQueue(size_t queue) {
        const double bound = settings.maxOrdersQueue.load(std::memory_order_relaxed);
        if (waitingForRoom && static_cast<double>(queue) <= bound / 2) waitingForRoom = false;
        const int32_t rate = settings.transPerSecond.load(std::memory_order_relaxed);
        if (rate <= 0) return;
        const double tenSeconds = 10.0 * rate;
        if (queueWarned) {
            if (static_cast<double>(queue) <= tenSeconds / 2) queueWarned = false;
            return;
        }
        if (static_cast<double>(queue) <= tenSeconds) return;
        queueWarned = true;
        journal.PostWarning(
            "Warning: the orders queue holds " + std::to_string(queue) +
            " transactions awaiting their reply, more than ten seconds at the target rate of " +
            std::to_string(rate) +
            "/s: the terminal does not keep up, and memory grows with the queue. Sending waits "
            "while the queue holds max-orders-queue=" +
            std::to_string(settings.maxOrdersQueue.load(std::memory_order_relaxed)) + ".");
    }

    // When the run's tables have passed their memory budget: the operator's text, as the run
    // ends like one whose terminal went offline (the results so far are kept).
    bool MemoryShort(std::string& error) const {
        if (!budget.Short()) return false;
        const auto mib = [](uint64_t bytes) { return std::to_string(bytes >> 20); };
        error =
            "The run was ended: memory is running short. The tables of transactions in "
            "flight, live orders and send times hold " +
            mib(budget.Used()) + " MiB, past the limit of " + mib(budget.Limit()) +
            " MiB (STRELLIX_MEMORY_LIMIT_MB sets it). The live orders stay in the book; a "
            "new run starts only once they are fewer.";
        return true;
    }

    bool cancelled = false;          // the orders were cancelled after max mode in this check
    uint64_t checkedGeneration = 0;  // the max mode of this cycle's check
    bool queueWarned = false;        // the ten-seconds warning was given
    bool waitingForRoom = false;     // the max-orders-queue warning was given

    // The state of the run's cycles. Times are kept in fractions of a millisecond: cutting
    // the burst time and the oversleep to whole milliseconds at every slice would make every
    // slice up to 2 ms too long, about 1% of the rate.
    std::unique_ptr<ISendTransApproach> approach;
    double previousSliceMs = 0;  // the last slice's burst time plus the oversleep before it
    double overheadMs = 0;       // the time between a cycle's last burst and the next one
    double oversleepMs = 0;      // of the cycle's latest sleep
    Stopwatch cycleWatch;
    Stopwatch sliceWatch;
    Stopwatch sleepWatch;
    Stopwatch overheadWatch;  // from the end of a cycle's last burst to the next burst
    std::string text;         // the transaction text being built
    unsigned emptyTurns = 0;  // turns in a row without a text
    size_t queueSeen = 0;     // the orders queue after the latest Next
    SendSchedule schedule{int64_t{kSliceMs} * 1000};
    SendPauses pauses{int64_t{kSliceMs} * 1000};
    // The run's first burst goes out at once: every burst then leads its slice, so a run of N
    // seconds sends N seconds' worth before a Stop at its end.
    bool firstBurst = true;

    void StepRate(bool stepAllowed) {
        const bool maxOn = engine.maxMode.On();
        const int32_t rate = settings.transPerSecond.load(std::memory_order_relaxed);
        const int32_t increment =
            maxOn ? IncrementForRate(sender, rate)
                  : settings.transCountIncrement.load(std::memory_order_relaxed);
        const int32_t interval =
            maxOn ? settings.maxTransCountIncrementInterval.load(std::memory_order_relaxed)
                  : settings.transCountIncrementInterval.load(std::memory_order_relaxed);
        if (!Sending() || !stepAllowed || increment == 0 || interval == 0) return;
        const std::optional<int32_t> next = engine.stepper.Step(rate, increment, interval);
        if (!next) return;
        // The log line first: a Stop that follows the window's new rate finds it written.
        const auto logLine = [&] {
            log.WriteSetTransPerSec(*next, increment, static_cast<uint32_t>(interval));
        };
        if (maxOn) {
            // MAX unchecked since the check above has put back the rate from before max
            // mode; a step stored after it would carry the search's rate into normal sending.
            if (engine.maxMode.ApplyStep(checkedGeneration, *next, logLine)) {
                stats.RaiseMaxRates(*next);
            }
            return;
        }
        settings.transPerSecond.store(*next, std::memory_order_relaxed);
        logLine();
        model.SetNumber(control_id::kTransPerSecond, static_cast<uint32_t>(*next));
    }

    // Installs the reply callback with the run's handler. False (and the operator's text in
    // `error`) when the library refused it.
    bool RegisterReplyCallback(std::string& error) {
        sender.message[0] = '\0';
        sender.lastResult = link.SetTransactionsReplyCallback(
            &TransactionsReplyCallback, &replies, &sender.extendedErrorCode, sender.message,
            sizeof sender.message);
        if (sender.lastResult == 0) return true;
        sender.message[sizeof sender.message - 1] = '\0';
        error = sender.message;
        if (error.empty()) {
            // Without a text the run would end without a word to the operator.
            char message[96];
            std::snprintf(message, sizeof message,
                          "TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK failed with result %d",
                          static_cast<int>(sender.lastResult));
            error = message;
        }
        return false;
    }

    // The start of the run: the memory budget rearmed, the random generator seeded, the run
    // clock started and the kill approach made.
    void BeginRun() {
        budget.Rearm();
        platform::Srand(static_cast<uint32_t>(std::time(nullptr)));
        stats.StartRunClock();
        approach = CreateSendTransApproach(
            settings.sendTransApproach.load(std::memory_order_relaxed), registry, settings,
            stats.placedCount.load(std::memory_order_relaxed));
        text.reserve(1024);
        overheadWatch.Start();
    }

    // The approach follows the threshold and max mode as they are now.
    void RefreshApproach() {
        approach->SetThreshold(settings.transThreshold.load(std::memory_order_relaxed));
        approach->SetMaxMode(engine.maxMode.On());
    }

    // What comes before a cycle's slices: the settings reloaded, the max-mode check and the
    // rate step. False when the run ends (stopped meanwhile, or no instrument left).
    bool PrepareCycle() {
        RefreshSettings(settings, model, link, sender);
        // The reload calls the terminal library: a run stopped (or abandoned) meanwhile
        // changes nothing more.
        if (!session.IsActive()) return false;
        engine.increments.Set(sender.rateIncrements);
        RefreshApproach();
        if (sender.classes.empty()) return false;

        const bool stepAllowed = CheckMaxMode(*approach);
        if (!session.IsActive()) return false;
        if (cancelled) {
            // Nothing was due while the orders were cancelled: the next slice starts a fresh
            // schedule instead of counting the cancellation's time as lateness.
            cancelled = false;
            schedule.Break();
            pauses.Break();
        }
        StepRate(stepAllowed);
        return true;
    }

    // The five slices of a cycle at the target rate, then the cycle's rate sample and the
    // rate of its last second. False when the run ends (`error`: why, when it is an error).
    bool RunCycle(std::string& error) {
        const int32_t rate = settings.transPerSecond.load(std::memory_order_relaxed);
        const std::array<uint32_t, kSlicesPerCycle> plan = SlicePlan(rate);
        const int32_t sentAtCycleStart = stats.sentCount.load(std::memory_order_relaxed);
        // The reload and the checks run between the last burst of a cycle and the first of
        // the next one; the first sleep is shortened by their time too, so that every burst
        // starts a slice after the previous one and the achieved rate keeps to the target.
        overheadWatch.Stop();
        overheadMs = overheadWatch.LastLap(TimeUnit::Milliseconds);
        cycleWatch.Start();
        oversleepMs = 0;
        // The cycle of the run's first burst has no sleep before it: it counts a slice longer.
        const double unsleptMs = firstBurst ? kSliceMs : 0;
        std::optional<BurstPoint> beforeBurst;
        for (int s = 0; s < kSlicesPerCycle; ++s) {
            if (!RunSlice(s, plan[s], rate, beforeBurst, error)) return false;
        }
        if (engine.maxMode.On() && engine.maxMode.Searching()) {
            engine.maxMode.RecordRateSample(static_cast<uint32_t>(QueueSize()),
                                            settings.transPerSecond.load(std::memory_order_relaxed),
                                            beforeBurst);
        }
        cycleWatch.Stop();
        const double lapMs = cycleWatch.LastLap(TimeUnit::Milliseconds) + unsleptMs;
        const int32_t sentInCycle =
            stats.sentCount.load(std::memory_order_relaxed) - sentAtCycleStart;
        const double perSecond = lapMs > 0 ? sentInCycle * 1000.0 / lapMs : 0.0;
        stats.PublishLastSecondRate(static_cast<int32_t>(static_cast<uint32_t>(perSecond)));
        return true;
    }

    // Slice `s` of a cycle at `rate`, which asks for `share` sends: a series row when due,
    // the sleep for the rest of the previous slice, then the burst. The first slice of a
    // searching max mode notes the run's state before its burst in `beforeBurst`. False when
    // the run ends.
    bool RunSlice(int s, uint32_t share, int32_t rate, std::optional<BurstPoint>& beforeBurst,
                  std::string& error) {
        SampleRunSeries(stats, registry, Phase(), false);
        if (!session.IsActive()) return false;
        if (MemoryShort(error)) return false;
        // A run of a fixed time that has had its time sends nothing more, as while paused.
        if (!Sending() || (s > 0 && rate < kSlicesPerCycle) ||
            stats.Results().SendingLimitReached()) {
            schedule.Break();
            pauses.Break();
            session.Pause(kSliceMs);
            overheadWatch.Start();
            return true;
        }
        SleepRestOfSlice();
        NoteQueueBeforeBurst(stats, registry);
        if (s == 0 && engine.maxMode.On() && engine.maxMode.Searching()) beforeBurst = Point();
        sliceWatch.Start();
        schedule.BeginSlice(stats.NowUs(), share);
        pauses.BeginSlice();
        if (!SendBurst(share, rate, error)) return false;
        sliceWatch.Stop();
        previousSliceMs = sliceWatch.LastLap(TimeUnit::Milliseconds) + oversleepMs;
        overheadWatch.Start();
        return true;
    }

    // Sleeps what is left of the slice after the previous burst and the time between cycles
    // (nothing before the run's first burst, nor when the slice is already over); a sleep
    // notes how much longer it took than asked in oversleepMs.
    void SleepRestOfSlice() {
        const double behindMs = previousSliceMs + overheadMs;
        overheadMs = 0;
        if (firstBurst) {
            firstBurst = false;
            return;
        }
        if (behindMs >= kSliceMs) return;
        const double request = kSliceMs - behindMs;
        sleepWatch.Start();
        session.PauseMicroseconds(static_cast<int64_t>(request * 1000));
        sleepWatch.Stop();
        oversleepMs = sleepWatch.LastLap(TimeUnit::Milliseconds) - request;
    }

    // Sends the slice's `share` back to back (with even pacing, each at its intended time). A
    // pause (both options switched off) ends the burst early. False when the run ends.
    bool SendBurst(uint32_t share, int32_t rate, std::string& error) {
        const bool even =
            settings.pacing.load(std::memory_order_relaxed) == static_cast<int32_t>(Pacing::kEven);
        uint32_t sentInSlice = 0;
        while (sentInSlice < share) {
            RefreshApproach();
            if (!session.IsActive()) return false;
            if (MemoryShort(error)) return false;
            // Pause (both options switched off) during a burst ends the burst, as it would
            // have kept the slice from starting: nothing is sent while paused.
            if (!Sending()) return true;
            if (!WaitForQueueRoom(queueSeen)) return false;
            if (even) {
                pauses.WaitUntil(schedule.IntendedUs(sentInSlice));
                // Shorter waits than this are left out: a timer cannot keep them, and the
                // sends they would space go out together.
                const int64_t waitUs = schedule.IntendedUs(sentInSlice) - stats.NowUs();
                if (waitUs >= kShortestPacingPauseUs) {
                    session.PauseMicroseconds(waitUs);
                    continue;  // the run or the options may have changed meanwhile
                }
            }
            const uint32_t transId = settings.nextTransId.load(std::memory_order_relaxed);
            if (!NextText(transId)) continue;
            const int64_t intendedUs = schedule.IntendedUs(sentInSlice);
            if (sentInSlice == 0 && RunResults::Recording()) {
                // The slice has begun to send: it asks for its share, and gives the run until
                // its end to send it.
                stats.Results().NoteSlice(schedule.SliceDueUs(),
                                          schedule.SliceDueUs() + int64_t{kSliceMs} * 1000, share,
                                          rate);
            }
            ++sentInSlice;
            switch (Send(text, transId, intendedUs)) {
                case SendOutcome::kSent:
                    break;
                case SendOutcome::kAbandoned:
                    return false;
                case SendOutcome::kOffline:
                    error = engine_texts::kTerminalOffline;
                    return false;
            }
        }
        return true;
    }

    // The kill approach's next text for `transId`, for a class drawn at random, into `text`
    // (under the registry lock, which also shows the orders queue). False when it has none
    // yet (nothing to kill): after many such turns in a row the loop pauses 1 ms.
    bool NextText(uint32_t transId) {
        const ClassInfo& classEntry = sender.classes[static_cast<unsigned>(platform::Rand()) %
                                                     static_cast<unsigned>(sender.classes.size())];
        text.clear();
        {
            ExclusiveLock lock(registry);
            approach->Next(classEntry, transId, text);
            queueSeen = registry.SentCount();
            registry.PublishQueue();
        }
        WatchQueue(queueSeen);
        if (text.empty()) {
            if (++emptyTurns % kEmptyTurnsBeforePause == 0) {
                session.Pause(1);
                pauses.Break();
            }
            return false;
        }
        emptyTurns = 0;
        return true;
    }

    enum class SendOutcome { kSent, kAbandoned, kOffline };

    // Sends `text` with TRANS_ID `transId`, intended for run-clock `intendedUs`, and records it.
    SendOutcome Send(const std::string& text, uint32_t transId, int64_t intendedUs) {
        sender.message[0] = '\0';
        // The send time is stored before the call: the reply and the order events may be
        // handled before the call returns, and each is measured from this send.
        RunStatistics::SendStamp stamp;
        if (!session.IfCurrent([&] { stamp = stats.StampSend(transId, intendedUs); })) {
            return SendOutcome::kAbandoned;
        }
        if (RunResults::Recording()) {
            stats.Results().RecordSendPause(pauses.Sent(stamp.runClockUs), stamp.runClockUs);
        }
        const int32_t result = link.SendAsyncTransaction(text.c_str(), &sender.extendedErrorCode,
                                                         sender.message, sizeof sender.message);
        sender.message[sizeof sender.message - 1] = '\0';
        SendOutcome outcome = SendOutcome::kSent;
        const bool current = session.IfCurrent([&] {
            sender.lastResult = result;
            if (settings.writeTransactionsToLog.load(std::memory_order_relaxed)) {
                log.WriteTransactionText(text);
            }
            stats.RecordSend(stamp);
            if (result == 0) {
                settings.nextTransId.store(transId + 1, std::memory_order_relaxed);
                return;
            }
            // A refused transaction gets no reply: it leaves the orders queue at once, or the
            // queue would count it for good (and the cancellation after max mode would wait
            // for its reply until Stop). The next transaction reuses its TRANS_ID.
            {
                ExclusiveLock lock(registry);
                registry.WithdrawSent(transId);
            }
            const std::string_view message(sender.message, std::strlen(sender.message));
            if (stats.Results().RecordRefusal(result, message) &&
                result != terminal_result::kTerminalOffline &&
                result != terminal_result::kLibraryNotConnected) {
                journal.PostWarning("Warning: the terminal refuses transactions (result " +
                                    std::to_string(result) + ": " + std::string(message) +
                                    "). A refused transaction counts in \"sent\" but gets no "
                                    "reply; the results count them as refused.");
            }
            if (result == terminal_result::kTerminalOffline ||
                result == terminal_result::kLibraryNotConnected) {
                outcome = SendOutcome::kOffline;
            } else if (settings.writeToErrorLog.load(std::memory_order_relaxed)) {
                log.WriteRaw(std::string_view(sender.message, std::strlen(sender.message)));
            }
        });
        return current ? outcome : SendOutcome::kAbandoned;
    }
};

}  // namespace

void RateIncrementCopy::Set(const std::map<int32_t, int32_t>& table) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (table_ != table) table_ = table;
}

int32_t RateIncrementCopy::IncrementFor(int32_t rate) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return IncrementForRate(table_, rate);
}

void ResetRunButtons(DialogModel& model) {
    model.SetEnabled(control_id::kStart, true);
    model.SetEnabled(control_id::kStop, false);
    model.SetEnabled(control_id::kMax, false);
    model.SetEnabled(control_id::kPause, false);
}

void RunSendingLoop(RunContext& run, RunSession& session, EngineState& engine, std::string& error) {
    Loop loop(run, session, engine);
    error.clear();
    if (!loop.RegisterReplyCallback(error) || !session.IsActive()) return;
    loop.BeginRun();
    while (session.IsActive()) {
        if (!loop.PrepareCycle()) return;
        if (!loop.RunCycle(error)) return;
    }
}

void SendThreadProc(RunContext& run, std::shared_ptr<RunSession> session,
                    std::shared_ptr<EngineState> engine) {
    if (!session || !engine) return;
    liveWorkers.fetch_add(1, std::memory_order_relaxed);
    std::string error;
    RunSendingLoop(run, *session, *engine, error);
    session->IfCurrent([&] {
        if (error.empty()) return;
        DialogModel& model = run.model;
        // First in the queue, so that the window ends the run (Stop lines, first-trans-id)
        // before it shows the error box.
        Notification ended;
        ended.kind = Notification::Kind::kAppMessage;
        ended.code = app_message::kRunEnded;
        ended.wParam = static_cast<intptr_t>(session->Serial());
        model.Post(ended);
        ResetRunButtons(model);
        // The run is over: order statistics may be switched again.
        model.SetEnabled(control_id::kCalcOrdersStat, true);
        Notification box;
        box.kind = Notification::Kind::kMessageBox;
        box.messageBox.text = error;
        box.messageBox.caption = engine_texts::kErrorCaption;
        box.messageBox.icon = MessageBoxIcon::kError;
        box.messageBox.buttons = MessageBoxButtons::kOk;
        box.messageBox.ownedByMainWindow = false;
        model.Post(box);
    });
    session->Finish(std::move(error));
    liveWorkers.fetch_sub(1, std::memory_order_relaxed);
}

int LiveWorkerCount() { return liveWorkers.load(std::memory_order_relaxed); }

}  // namespace strellix
