// Whole runs of the sending loop under run control, against a fake terminal link.
#include "strellix/engine/run_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strellix/engine/engine_test_support.h"
#include "strellix/engine/engine_texts.h"
#include "strellix/engine/max_mode.h"
#include "strellix/engine/run_context.h"
#include "strellix/engine/sending_loop.h"
#include "strellix/measure/event_journal.h"
#include "strellix/measure/per_second_series.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/platform/profile.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/fake_terminal_link.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/reply_handler.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using engine_test::kOneSecurityClasses;

// A fake link that notes the time of every send and can hold a send inside the library.
class RecordingLink : public FakeTerminalLink {
public:
    struct Send {
        Clock::time_point time;
        std::string text;
        int64_t askedBefore;  // the sends the run's slices had asked for when the send came
    };

    // The model whose sent count each send notes (the loop refreshes it after every burst).
    void WatchResults(const RunResults* results) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_ = results;
    }

    int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                 char* errorMessage, uint32_t errorMessageSize) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            sends_.push_back({Clock::now(), transaction, results_ ? results_->AskedSends() : -1});
            if (hangFromSend_ != 0 && sends_.size() >= hangFromSend_) {
                hanging_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                hanging_ = false;
            }
        }
        return FakeTerminalLink::SendAsyncTransaction(transaction, extendedErrorCode, errorMessage,
                                                      errorMessageSize);
    }

    std::vector<Send> Sends() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sends_;
    }
    size_t SendCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sends_.size();
    }
    void ClearSends() {
        std::lock_guard<std::mutex> lock(mutex_);
        sends_.clear();
    }
    // Send number `n` (1-based) and every later one stay in the library until Release.
    void HangFromSend(size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        hangFromSend_ = n;
    }
    bool Hanging() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return hanging_;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const RunResults* results_ = nullptr;
    std::vector<Send> sends_;
    size_t hangFromSend_ = 0;
    bool hanging_ = false;
    bool released_ = false;
};

// The bound only keeps a broken build from hanging: generous for a loaded machine.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    return engine_test::WaitFor(condition, timeoutMs);
}

using engine_test::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The TRANS_ID of a transaction text.
uint32_t TransIdOf(const std::string& text) {
    return static_cast<uint32_t>(std::stoul(text.substr(text.find("TRANS_ID=") + 9)));
}

class RunControlTest : public ::testing::Test {
public:
    void SetUp() override {
        NewProgram();
        std::filesystem::remove_all("transactions.log");
    }

    void TearDown() override {
        control_.reset();
        // An abandoned worker still uses the link and the model until its call returns.
        link_.Release();
        EXPECT_TRUE(WaitFor([] { return LiveWorkerCount() == 0; }));
        SetSettingsPathOverride("");
    }

    // The state of a program that has just started (the window is not open yet).
    void NewProgram() {
        control_.reset();
        link_.WatchResults(nullptr);
        run_ = std::make_unique<RunContext>(model_, link_, DefaultMemoryLimit());
        link_.WatchResults(&run_->statistics.Results());
    }

    // Writes the test's settings.ini with the given [GENERAL] lines (TALVO and
    // kill-order-percent are always there) and opens the window on it.
    void UseSettings(const std::string& general) {
        settingsPath_ = engine_test::UseNewSettingsFile(
            "[GENERAL]\nTALVO=terminal\nkill-order-percent=0\n" + general + kOneSecurityClasses);
        OpenWindow();
    }

    // What the window does when it opens: the first settings load, the options shown in the
    // dialog model; and a new run control.
    void OpenWindow() {
        control_.reset();
        std::string error;
        ASSERT_TRUE(LoadSettings(true, run_->settings, link_, *run_->senders.Current(), error))
            << error;
        const SettingsBlock& s = run_->settings;
        model_.SetNumber(control_id::kTransPerSecond, s.transPerSecond.load());
        model_.SetNumber(control_id::kTransThreshold, s.transThreshold.load());
        const std::pair<int, bool> boxes[] = {
            {control_id::kCalcOrdersStat, s.calcOrdersStat},
            {control_id::kSendNewOrder, s.sendNewOrder},
            {control_id::kKillOrders, s.killOrders},
            {control_id::kWriteLog, s.writeLog},
            {control_id::kWriteOrdersToLog, s.writeOrdersToLog},
            {control_id::kWriteTransactionsToLog, s.writeTransactionsToLog},
            {control_id::kWriteToErrorLog, s.writeToErrorLog},
        };
        for (const auto& [id, on] : boxes) model_.SetChecked(id, on);
        control_ = std::make_unique<RunControl>(*run_, options_);
    }

    // The message boxes posted or shown since the last call.
    std::vector<Notification> TakeMessageBoxes() {
        std::vector<Notification> boxes;
        while (std::optional<Notification> n = model_.TakeNotification()) {
            if (n->kind == Notification::Kind::kMessageBox) boxes.push_back(*n);
        }
        return boxes;
    }

    bool RunButtonsIdle() const {
        return model_.Enabled(control_id::kStart) && !model_.Enabled(control_id::kStop) &&
               !model_.Enabled(control_id::kMax) && !model_.Enabled(control_id::kPause);
    }
    bool RunButtonsRunning() const {
        return !model_.Enabled(control_id::kStart) && model_.Enabled(control_id::kStop) &&
               model_.Enabled(control_id::kMax) && model_.Enabled(control_id::kPause);
    }

    InMemoryDialogModel model_;
    RecordingLink link_;
    std::unique_ptr<RunContext> run_;
    RunControl::Options options_;
    std::unique_ptr<RunControl> control_;
    std::string settingsPath_;
};

// Sizes of the bursts. The first send of every burst adds the burst's share to the sends the
// run asked for, so the sends of one burst all saw the same figure and the next burst sees a
// higher one. (Gaps in time would
// not do: a late wake-up shortens the next sleep, and on a loaded machine two bursts can
// come back to back.)
std::vector<size_t> BurstSizes(const std::vector<RecordingLink::Send>& sends) {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < sends.size(); ++i) {
        if (i == 0 || sends[i].askedBefore != sends[i - 1].askedBefore) sizes.push_back(0);
        ++sizes.back();
    }
    return sizes;
}

TEST_F(RunControlTest, SendsTheRateInFiveBurstsACycle) {
    struct Case {
        int rate;
        std::vector<size_t> cycle;  // bursts of one cycle
    };
    const Case cases[] = {{7, {2, 2, 1, 1, 1}}, {5, {1, 1, 1, 1, 1}}, {3, {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        link_.ClearCalls();
        UseSettings("trans-per-second=" + std::to_string(c.rate) + "\n");
        const size_t before = link_.SendCount();
        control_->Start();
        ASSERT_TRUE(WaitFor([&] { return link_.SendCount() - before >= size_t(c.rate) * 2; }));
        control_->Stop();
        std::vector<RecordingLink::Send> sends = link_.Sends();
        sends.erase(sends.begin(), sends.begin() + static_cast<long>(before));
        std::vector<size_t> bursts = BurstSizes(sends);
        for (size_t i = 0; i < bursts.size(); ++i) {
            // The last burst may have been cut by Stop.
            if (i + 1 < bursts.size()) {
                EXPECT_EQ(bursts[i], c.cycle[i % c.cycle.size()]) << i;
            }
        }
        // One transaction id after the other, from 1 on.
        for (size_t i = 0; i < sends.size(); ++i) EXPECT_EQ(TransIdOf(sends[i].text), i + 1);
        run_->settings.nextTransId = 1;
    }
}

TEST_F(RunControlTest, BurstsStartAboutASliceApart) {
    UseSettings("trans-per-second=5\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() >= 11; }));
    control_->Stop();
    const std::vector<RecordingLink::Send> sends = link_.Sends();
    // Between the bursts the loop sleeps the rest of the 200 ms slice, and a late wake-up
    // shortens the next sleep, so only the first and the last burst's lateness shows in the
    // mean of ten gaps: up to half a second each keeps the mean within these bounds.
    const auto span = std::chrono::duration_cast<milliseconds>(sends[10].time - sends[0].time);
    EXPECT_GE(span.count() / 10, 150);
    EXPECT_LE(span.count() / 10, 260);
}

TEST_F(RunControlTest, ARateOfZeroSendsNothingButStillCycles) {
    UseSettings("trans-per-second=0\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return run_->statistics.LastSecondRate() == 0; }));
    control_->Stop();
    EXPECT_EQ(link_.SendCount(), 0u);
}

TEST_F(RunControlTest, ARowsBacklogIsTheQueueJustBeforeItsBursts) {
    // The fake terminal never answers, so the queue grows by every burst of 10: before the
    // k-th burst of a row it holds the row's starting queue plus 10 (k - 1), and the row ends
    // just after its last burst. A reading taken after the bursts would be the row's queue.
    UseSettings("trans-per-second=50\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return run_->statistics.Results().series.Rows().size() >= 3; }));
    control_->Stop();
    const std::vector<SeriesRow> rows = run_->statistics.Results().series.Rows();
    ASSERT_GE(rows.size(), 3u);
    // The last row may end inside a burst that Stop cut short.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        ASSERT_GT(rows[i].sent, 0) << i;
        ASSERT_EQ(rows[i].sent % 10, 0) << i;
        EXPECT_DOUBLE_EQ(rows[i].backlog, static_cast<double>(rows[i].queue) -
                                              static_cast<double>(rows[i].sent + 10) / 2)
            << i;
    }
}

TEST_F(RunControlTest, WritesTheStartRateAndStopLinesAndKeepsTheNextTransId) {
    UseSettings(
        "trans-per-second=5\ntrans-count-increment=10\ntrans-count-increment-interval=1\n"
        "max-trans-count-increment=7\nmax-limit=40\nmax-duration=9\n");
    control_->Start();
    EXPECT_TRUE(RunButtonsRunning());
    EXPECT_FALSE(model_.Enabled(control_id::kCalcOrdersStat));
    ASSERT_TRUE(WaitFor([&] { return model_.Text(control_id::kTransPerSecond) == "15"; }));
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() >= 8; }));
    control_->Stop();
    EXPECT_TRUE(RunButtonsIdle());
    EXPECT_TRUE(model_.Enabled(control_id::kCalcOrdersStat));

    const uint32_t next = run_->settings.nextTransId;
    EXPECT_EQ(next, link_.SendCount() + 1);
    EXPECT_EQ(run_->statistics.sentCount.load(), static_cast<int32_t>(link_.SendCount()));

    const std::vector<std::string> lines = Lines(ReadFile("transactions.log"));
    ASSERT_GE(lines.size(), 3u);
    const std::string stamp = R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} )";
    EXPECT_TRUE(std::regex_match(
        lines.front(),
        std::regex(stamp +
                   "Start transaction send: \t\t\tTransId=1, \t\t\tTransPerSec=5, "
                   "\t\t\tTransCountIncrement=10, \t\t\tTransCountIncrementInterval=1, "
                   "\t\t\tMaxTransCountIncrement=7, \t\t\tMaxTransCountIncrementInterval=1, "
                   "\t\t\tMaxLimit=40%, \t\t\tMaxDuration=9, \t\t\tSendNewTransactions=1, "
                   "\t\t\tSendKillTransactions=1")))
        << lines.front();
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(stamp + "Set TransPerSec: TransPerSec=15, TransCountIncrement=10, "
                                     "TransCountIncrementInterval=1")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines.back(),
        std::regex(stamp + "Stop transaction send: \t\t\tTransId=" + std::to_string(next) +
                   ", \t\t\tTransPerSec=(15|25), .*\t\t\tLastMaxTransPerSec=0, "
                   "\t\t\tMaxTransPerSec=0, \t\t\tSendNewTransactions=1, "
                   "\t\t\tSendKillTransactions=1")))
        << lines.back();

    // first-trans-id keeps the next id for the next program start, whose first transaction
    // carries it.
    char saved[32];
    platform::GetPrivateProfileStringA("GENERAL", "first-trans-id", "", saved, sizeof saved,
                                       settingsPath_.c_str());
    EXPECT_EQ(std::string(saved), std::to_string(next));
    NewProgram();
    const size_t before = link_.SendCount();
    OpenWindow();
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() > before; }));
    control_->Stop();
    EXPECT_EQ(TransIdOf(link_.Sends()[before].text), next);
}

TEST_F(RunControlTest, ARefusedSendReusesItsTransIdAndLeavesNothingInTheQueue) {
    UseSettings("trans-per-second=5\nwrite-to-error-log=1\n");
    link_.SetSendResult(terminal_result::kWrongSyntax, "Wrong transaction: refused\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() >= 3; }));
    control_->Stop();
    for (const RecordingLink::Send& send : link_.Sends()) EXPECT_EQ(TransIdOf(send.text), 1u);
    EXPECT_EQ(run_->settings.nextTransId, 1u);
    EXPECT_EQ(run_->statistics.sentCount.load(), static_cast<int32_t>(link_.SendCount()));
    {
        ExclusiveLock lock(run_->registry);
        EXPECT_EQ(run_->registry.SentCount(), 0u);
    }
    const std::string log = ReadFile("transactions.log");
    EXPECT_NE(log.find("\nWrong transaction: refused\n"), std::string::npos) << log;
}

TEST_F(RunControlTest, ARunEndsByItselfWhenTheTerminalIsNotConnected) {
    for (int32_t result :
         {terminal_result::kTerminalOffline, terminal_result::kLibraryNotConnected}) {
        SCOPED_TRACE(result);
        run_->settings.nextTransId = 1;
        UseSettings("trans-per-second=5\n");
        TakeMessageBoxes();
        link_.SetSendResult(result, "offline");
        control_->Start();
        ASSERT_TRUE(WaitFor([&] { return !control_->Running(); }));
        EXPECT_EQ(control_->LastRunError(), engine_texts::kTerminalOffline);
        EXPECT_EQ(run_->settings.nextTransId, 1u);
        ASSERT_TRUE(WaitFor([&] { return RunButtonsIdle(); }));
        EXPECT_TRUE(model_.Enabled(control_id::kCalcOrdersStat));
        const std::vector<Notification> boxes = TakeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].messageBox.text, engine_texts::kTerminalOffline);
        EXPECT_EQ(boxes[0].messageBox.caption, "Error");
        EXPECT_FALSE(boxes[0].messageBox.ownedByMainWindow);
        EXPECT_FALSE(boxes[0].awaitsAnswer);
        // Start can be pressed again at once.
        link_.SetSendResult(0);
        control_->Start();
        EXPECT_TRUE(control_->Running());
        control_->Stop();
    }
}

TEST_F(RunControlTest, ARunEndsByItselfWhenItsTablesPassTheMemoryBudget) {
    MemoryBudget& budget = run_->budget;
    const uint64_t limit = budget.Limit();
    UseSettings("trans-per-second=50\n");
    TakeMessageBoxes();
    // Room for nothing more: the first send's records pass the limit.
    budget.SetLimit(budget.Used());
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return !control_->Running(); }));
    budget.SetLimit(limit);
    EXPECT_NE(control_->LastRunError().find("memory is running short"), std::string::npos)
        << control_->LastRunError();
    EXPECT_GE(link_.SendCount(), 1u);
    EXPECT_LE(link_.SendCount(), 2u) << "the loop checks the budget before every send";
    ASSERT_TRUE(WaitFor([&] { return RunButtonsIdle(); }));
    const std::vector<Notification> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].messageBox.text, control_->LastRunError());
    // With room again, the next run goes on; its Start ends the run before as Stop would.
    control_->Start();
    EXPECT_TRUE(control_->Running());
    control_->Stop();
    const std::string log = ReadFile("transactions.log");
    EXPECT_NE(log.find("Stop transaction send"), std::string::npos) << log;
}

TEST_F(RunControlTest, ARefusedReplyCallbackEndsTheRunBeforeAnySend) {
    UseSettings("trans-per-second=5\n");
    link_.SetReplyCallbackResult(terminal_result::kFailed, "callback refused");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return !control_->Running(); }));
    EXPECT_EQ(control_->LastRunError(), "callback refused");
    EXPECT_EQ(link_.SendCount(), 0u);
    control_->Stop();
}

TEST_F(RunControlTest, StartRefusesWhenTransactionsLogCannotBeOpened) {
    UseSettings("trans-per-second=5\n");
    std::filesystem::create_directory("transactions.log");
    control_->Start();
    std::filesystem::remove_all("transactions.log");
    EXPECT_FALSE(control_->Running());
    EXPECT_TRUE(model_.Enabled(control_id::kStart));
    const std::vector<Notification> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].messageBox.text, engine_texts::kCannotOpenTransactionsLog);
    EXPECT_EQ(boxes[0].messageBox.caption, engine_texts::kErrorCaptionRussian);
    EXPECT_TRUE(boxes[0].messageBox.ownedByMainWindow);
}

TEST_F(RunControlTest, PauseStopsSendingAndExcludesMax) {
    UseSettings("trans-per-second=50\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() >= 5; }));
    ASSERT_TRUE(control_->TogglePause());
    EXPECT_TRUE(control_->Paused());
    EXPECT_FALSE(model_.Enabled(control_id::kMax));
    EXPECT_FALSE(control_->ToggleMax());
    EXPECT_FALSE(run_->settings.sendNewOrder.load());
    // A send in progress when Pause came may still be recorded; no other follows.
    const size_t paused = link_.SendCount();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_LE(link_.SendCount(), paused + 1);

    ASSERT_TRUE(control_->TogglePause());
    EXPECT_TRUE(model_.Enabled(control_id::kMax));
    EXPECT_TRUE(run_->settings.sendNewOrder.load());
    EXPECT_TRUE(run_->settings.killOrders.load());
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() > paused; }));

    // Stop while paused gives the options back.
    ASSERT_TRUE(control_->TogglePause());
    control_->Stop();
    EXPECT_FALSE(control_->Paused());
    EXPECT_FALSE(model_.Checked(control_id::kPause));
    EXPECT_TRUE(run_->settings.sendNewOrder.load());
}

TEST_F(RunControlTest, MaxWithoutRepliesStopsAtTheQueueLimitAndStopRestoresTheRate) {
    // No reply ever comes from the fake link: the queue grows with every send.
    UseSettings(
        "trans-per-second=20\nmax-trans-count-increment=100\nmax-trans-count-increment-"
        "interval=1\nmax-limit=250\nmax-duration=60\n");
    control_->Start();
    ASSERT_TRUE(control_->ToggleMax());
    EXPECT_TRUE(control_->MaxModeOn());
    EXPECT_FALSE(model_.Enabled(control_id::kPause));
    EXPECT_FALSE(control_->TogglePause());
    ASSERT_TRUE(WaitFor([&] { return !control_->MaxSearching(); }));
    EXPECT_TRUE(control_->MaxModeOn());
    EXPECT_GE(run_->statistics.maxRateCycle.load(), 120);
    control_->Stop();
    EXPECT_FALSE(control_->MaxModeOn());
    EXPECT_EQ(run_->settings.transPerSecond.load(), 20);
    EXPECT_FALSE(model_.Checked(control_id::kMax));
    EXPECT_TRUE(RunButtonsIdle());

    std::vector<int32_t> codes;
    for (const RunEvent& e : control_->maxMode().RunEvents()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{kRunStarted, kMaxModeOn, kMaxModeEnded, kRunStopped}));
    // Stop's journal entry lists the ranges from these events.
    EXPECT_NE(control_->MaxRangesReport().find("Range_1 = "), std::string::npos);
}

TEST_F(RunControlTest, SendingWaitsAtMaxOrdersQueueAndWarnsOfALongQueue) {
    // The fake link never replies, so every send stays in the orders queue.
    std::vector<std::string> warnings;
    std::mutex warningsMutex;
    run_->journal.SetWarningListener([&](std::string_view text) {
        std::lock_guard<std::mutex> lock(warningsMutex);
        warnings.emplace_back(text);
    });
    const auto warningWith = [&](const std::string& part) {
        std::lock_guard<std::mutex> lock(warningsMutex);
        for (const std::string& w : warnings) {
            if (w.find(part) != std::string::npos) return true;
        }
        return false;
    };
    UseSettings("trans-per-second=200\nmax-orders-queue=150\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return run_->statistics.lateSendCount.load() > 0; }));
    // The loop counts the late send before it posts the warning.
    EXPECT_TRUE(WaitFor([&] { return warningWith("max-orders-queue=150 "); }));
    EXPECT_EQ(link_.SendCount(), 150u);
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(link_.SendCount(), 150u);  // still waiting
    EXPECT_FALSE(warningWith("ten seconds"));

    // Twenty replies make room; at 10 a second the queue of 130 is more than ten seconds.
    run_->settings.transPerSecond = 10;
    for (uint32_t id = 1; id <= 20; ++id) run_->replies.OnTransactionReply(0, 3, id, 0, "");
    ASSERT_TRUE(WaitFor([&] { return link_.SendCount() > 150; }));
    EXPECT_TRUE(WaitFor([&] { return warningWith("more than ten seconds"); }));
    control_->Stop();
    run_->journal.SetWarningListener(nullptr);
    EXPECT_LE(link_.SendCount(), 170u);
}

// Stop ends every kind of wait of the worker at once.
TEST_F(RunControlTest, StopEndsEveryWaitOfTheWorkerPromptly) {
    struct Case {
        const char* wait;
        std::string general;
        std::function<void(RunControlTest&)> reach;  // brings the worker into the wait
    };
    const Case cases[] = {
        {"slice sleep", "trans-per-second=1\n",
         [](RunControlTest& t) { ASSERT_TRUE(WaitFor([&] { return t.link_.SendCount() > 0; })); }},
        {"burst", "trans-per-second=300000\n",
         [](RunControlTest& t) {
             ASSERT_TRUE(WaitFor([&] { return t.link_.SendCount() > 1000; }));
         }},
        {"error box of a reload", "trans-per-second=5\n",
         [](RunControlTest& t) {
             // The window thread is this one: a box raised by the worker waits for an answer.
             t.model_.SetWindowThread(std::this_thread::get_id());
             ASSERT_TRUE(WaitFor([&] { return t.link_.SendCount() > 0; }));
             t.link_.SetConnectResult(terminal_result::kTerminalNotFound, "no terminal");
             ASSERT_TRUE(WaitFor([&] {
                 std::optional<Notification> n = t.model_.TakeNotification();
                 return n && n->kind == Notification::Kind::kMessageBox && n->awaitsAnswer;
             }));
         }},
        {"cancellation after max mode",
         "trans-per-second=20\nmax-limit=0\nmax-duration=0\ncancel-orders-after-max=1\n",
         [](RunControlTest& t) {
             ASSERT_TRUE(WaitFor([&] { return t.link_.SendCount() > 0; }));
             ASSERT_TRUE(t.control_->ToggleMax());
             // No reply comes, so the cancellation waits for the queue to drain until Stop.
             ASSERT_TRUE(WaitFor([&] {
                 std::optional<Notification> n = t.model_.TakeNotification();
                 return n && n->kind == Notification::Kind::kCommand &&
                        n->code == command_id::kOrdersCancellationStarted;
             }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        link_.SetConnectResult(0);
        link_.ClearSends();
        UseSettings(c.general);
        control_->Start();
        c.reach(*this);
        const Clock::time_point before = Clock::now();
        control_->Stop();
        const size_t sent = link_.SendCount();
        // Well below Stop's wait of 5 s for a worker: a wait that Stop cannot end runs into
        // it, whatever the machine's load.
        EXPECT_LT(Clock::now() - before, milliseconds(3500));
        EXPECT_EQ(control_->AbandonedWorkers(), 0);
        EXPECT_EQ(LiveWorkerCount(), 0);
        EXPECT_EQ(link_.SendCount(), sent);  // nothing is sent after Stop returned
        TakeMessageBoxes();
        model_.SetWindowThread(std::thread::id());
        run_->settings.nextTransId = 1;
        run_->registry.Clear();
    }
}

TEST_F(RunControlTest, StopAbandonsAWorkerThatHangsInTheLibrary) {
    options_.stopWaitMs = 300;
    UseSettings("trans-per-second=50\n");
    link_.HangFromSend(3);
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return link_.Hanging(); }));
    const uint32_t nextBefore = run_->settings.nextTransId;
    const int32_t sentBefore = run_->statistics.sentCount.load();

    const Clock::time_point before = Clock::now();
    control_->Stop();
    EXPECT_LT(Clock::now() - before, milliseconds(10000));
    EXPECT_EQ(control_->AbandonedWorkers(), 1);
    EXPECT_FALSE(control_->Running());
    EXPECT_TRUE(RunButtonsIdle());
    const std::vector<Notification> boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    char expected[512];
    std::snprintf(expected, sizeof expected, engine_texts::kWorkerAbandonedFormat, 300);
    EXPECT_EQ(boxes[0].messageBox.text, expected);

    // When the call finally returns, the abandoned worker changes nothing shared and ends.
    link_.Release();
    ASSERT_TRUE(WaitFor([] { return LiveWorkerCount() == 0; }));
    EXPECT_EQ(run_->settings.nextTransId, nextBefore);
    EXPECT_EQ(run_->statistics.sentCount.load(), sentBefore);
}

}  // namespace
}  // namespace strellix
