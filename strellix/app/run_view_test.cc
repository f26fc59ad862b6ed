#include "strellix/app/run_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "strellix/engine/run_context.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/stat_report.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/settings/settings_block.h"
#include "strellix/terminal/fake_terminal_link.h"
#include "strellix/tracking/kill_orders_after_max.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/reply_handler.h"
#include "strellix/tracking/run_signal.h"
#include "strellix/ui/dialog_model.h"
#include "strellix/ui/woken_mirror.h"

namespace strellix {
namespace {

namespace id = control_id;

// A terminal that answers each kill after its send call returned: the replies of the kills
// sent so far come before the next send, or while the cancellation pauses for them.
class AnsweringLink : public FakeTerminalLink, public RunSignal {
public:
    int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                 char* errorMessage, uint32_t errorMessageSize) override {
        Answer();
        const std::string text = transaction;
        const size_t at = text.find("TRANS_ID=");
        if (at != std::string::npos) {
            pending_.push_back(static_cast<uint32_t>(std::stoul(text.substr(at + 9))));
        }
        return FakeTerminalLink::SendAsyncTransaction(transaction, extendedErrorCode, errorMessage,
                                                      errorMessageSize);
    }

    // The cancellation's run: always active; a pause is when the replies come.
    bool IsActive() const override { return true; }
    void Pause(int /*milliseconds*/) override { Answer(); }

    ReplyHandler* replies = nullptr;
    std::function<void()> beforeReply;  // at each answer, before the reply is handled

private:
    void Answer() {
        for (uint32_t transId : pending_) {
            if (beforeReply) beforeReply();
            replies->OnTransactionReply(0, 3, transId, 0, "");
        }
        pending_.clear();
    }

    std::vector<uint32_t> pending_;  // kills sent and not yet answered
};

// The run clock of these tests: one tick is one millisecond, moved by the test.
std::atomic<int64_t> viewClockMs{0};
int64_t ViewClockTicks() { return viewClockMs.load(); }
LocalMoment ViewMoment() { return LocalMoment{1709647629, 42}; }

// The parts of a run the view shows, on the test's clock.
class RunViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewClockMs = 0;
        stats_.ResetForRun(1, true);
        stats_.StartRunClock();
    }

    // A new order `transId` sent now and placed as order `orderNum` `replyMs` later, through
    // the reply handler.
    void SendAndPlace(uint32_t transId, uint64_t orderNum, int64_t replyMs = 0) {
        SentTransaction sent;
        sent.transId = transId;
        sent.kind = NewOrder;
        SetClassCode(sent.classCode, "TQBR");
        {
            ExclusiveLock lock(registry_);
            registry_.AddSent(sent);
            registry_.PublishQueue();
        }
        stats_.RecordSend(transId);
        viewClockMs += replyMs;
        replies_.OnTransactionReply(0, 3, transId, orderNum, "");
    }

    // A count the dialog shows; 0 while it is empty.
    int64_t Shown(int control) {
        const std::string text = model_.Text(control);
        return text.empty() ? 0 : std::stoll(text);
    }

    InMemoryDialogModel model_;
    AnsweringLink link_;
    SettingsBlock settings_;
    TransactionLog log_{"rv_transactions.log", "rv_search.log", &ViewMoment};
    RunStatistics stats_{Stopwatch(&ViewClockTicks, 1000)};
    OrderRegistry registry_;
    ReplyHandler replies_{registry_, stats_, log_, settings_};
    std::unique_ptr<RunView> view_ = std::make_unique<RunView>(model_, stats_, registry_);
};

TEST_F(RunViewTest, EveryFigureReadsEmptyUntilTheRunGivesItAValue) {
    for (int control :
         {id::kSentCount, id::kReceivedCount, id::kAverageSpeed, id::kPlacedCount,
          id::kPlacedAverage, id::kPlacedMin, id::kPlacedMax, id::kErrorCount, id::kErrorAverage,
          id::kErrorMin, id::kErrorMax, id::kPlacementAverage, id::kPlacementMin, id::kPlacementMax,
          id::kActiveOrders, id::kOrdersQueue, id::kLastSecondRate}) {
        EXPECT_EQ(model_.Text(control), "") << control;
    }
}

TEST_F(RunViewTest, EachControlShowsItsFigure) {
    RunStatistics& stats = stats_;
    SendAndPlace(1, 500, 40);  // sent at 0, placed at 40
    stats.RecordSend(2);
    viewClockMs += 60;
    stats.RecordReply(2, 0, 5);     // an error at 100
    stats.RecordPlacement(1, 500);  // the order of 1 in the book at 100
    stats.PublishLastSecondRate(199);
    stats.ResetMaxRateCycle();
    stats.RaiseMaxRates(150);

    const struct {
        int control;
        const char* text;
    } cases[] = {
        {id::kSentCount, "2"},
        {id::kReceivedCount, "2"},
        {id::kAverageSpeed, "50.00"},  // 2 sends by 40 ms
        {id::kPlacedCount, "1"},
        {id::kPlacedAverage, "00:00.040"},
        {id::kPlacedMin, "00:00.040"},
        {id::kPlacedMax, "00:00.040"},
        {id::kErrorCount, "1"},
        {id::kErrorAverage, "00:00.060"},
        {id::kErrorMin, "00:00.060"},
        {id::kErrorMax, "00:00.060"},
        {id::kPlacementAverage, "00:00.100"},
        {id::kPlacementMin, "00:00.100"},
        {id::kPlacementMax, "00:00.100"},
        {id::kActiveOrders, "1"},
        {id::kOrdersQueue, "0"},
        {id::kLastSecondRate, "199"},
        {id::kMaxRateCycle, "150"},
        {id::kMaxRate, "150"},
    };
    for (const auto& c : cases) EXPECT_EQ(model_.Text(c.control), c.text) << c.control;

    // Start empties the run's figures and keeps the others.
    stats.ResetFigures();
    for (int control : {id::kSentCount, id::kReceivedCount, id::kAverageSpeed, id::kPlacedCount,
                        id::kPlacedAverage, id::kPlacedMin, id::kErrorCount, id::kErrorAverage,
                        id::kPlacementAverage}) {
        EXPECT_EQ(model_.Text(control), "") << control;
    }
    EXPECT_EQ(model_.Text(id::kActiveOrders), "1");
    EXPECT_EQ(model_.Text(id::kLastSecondRate), "199");
    EXPECT_EQ(model_.Text(id::kMaxRate), "150");
}

// The texts are made when the window reads them: a window that mirrors the model only when
// woken ends on exactly the figures of the last send and reply, and a change after a reading
// marks the group's controls changed again.
TEST_F(RunViewTest, AMirrorReachesTheLatestFiguresAndLearnsOfEachLaterChange) {
    RunStatistics& stats = stats_;
    model_.AllControls();  // the window's first mirror, before it waits for wake-ups
    {
        WokenMirror mirror(model_);
        for (uint32_t transId = 1; transId <= 20000; ++transId) {
            stats.RecordSend(transId);
            stats.RecordReply(transId, transId, 0);
        }
        EXPECT_TRUE(mirror.Reaches([](const WokenMirror::Texts& texts) {
            return texts.count(id::kSentCount) && texts.at(id::kSentCount) == "20000" &&
                   texts.count(id::kPlacedCount) && texts.at(id::kPlacedCount) == "20000" &&
                   texts.count(id::kReceivedCount) && texts.at(id::kReceivedCount) == "20000";
        }));
    }
    model_.TakeChangedControls();
    stats.RecordSend(20001);
    std::vector<int> changed;
    for (const ControlState& c : model_.TakeChangedControls()) changed.push_back(c.id);
    EXPECT_EQ(changed, (std::vector<int>{id::kSentCount, id::kAverageSpeed}));
    EXPECT_EQ(model_.Text(id::kSentCount), "20001");
    // Nothing changed, nothing marked.
    EXPECT_TRUE(model_.TakeChangedControls().empty());
}

// The cancellation after max mode records its kills as sends; their replies are received.
// The dialog's sent must follow, so that it never falls behind received.
TEST_F(RunViewTest, SentAndReceivedAgreeWhileTheOrdersAreCancelled) {
    constexpr uint32_t kOrders = 50;
    for (uint32_t transId = 1; transId <= kOrders; ++transId) SendAndPlace(transId, 1000 + transId);
    ASSERT_EQ(model_.Text(id::kSentCount), std::to_string(kOrders));
    ASSERT_EQ(model_.Text(id::kActiveOrders), std::to_string(kOrders));

    link_.replies = &replies_;
    int checked = 0;
    link_.beforeReply = [&] {
        // Each kill was sent (and recorded) before its reply comes: sent is ahead.
        EXPECT_GT(Shown(id::kSentCount), Shown(id::kReceivedCount));
        EXPECT_EQ(Shown(id::kSentCount), stats_.sentCount.load());
        EXPECT_EQ(Shown(id::kReceivedCount), stats_.receivedCount.load());
        ++checked;
    };
    // As the sending loop runs it, with the results noting the kills.
    std::atomic<uint32_t> nextTransId{kOrders + 1};
    stats_.Results().BeginCancellation(nextTransId);
    KillOrdersAfterMax({registry_, link_, log_, settings_, nextTransId, link_, &stats_});
    stats_.Results().EndCancellation(nextTransId, stats_.sentCount.load() - kOrders);

    EXPECT_EQ(checked, static_cast<int>(kOrders));
    EXPECT_EQ(stats_.sentCount.load(), static_cast<int32_t>(2 * kOrders));
    EXPECT_EQ(model_.Text(id::kSentCount), std::to_string(2 * kOrders));
    EXPECT_EQ(model_.Text(id::kReceivedCount), std::to_string(2 * kOrders));
    EXPECT_EQ(model_.Text(id::kActiveOrders), "0");
    EXPECT_EQ(model_.Text(id::kOrdersQueue), "0");
    EXPECT_EQ(stats_.Results().CancellationSends(), static_cast<int64_t>(kOrders));  // apart
    EXPECT_EQ(stats_.Read().counters.sentCount, static_cast<int32_t>(2 * kOrders));
    link_.replies = nullptr;
}

TEST_F(RunViewTest, TheControlsKeepTheirTextsWhenTheViewGoes) {
    SendAndPlace(1, 77);
    view_.reset();
    stats_.RecordSend(2);
    EXPECT_EQ(model_.Text(id::kSentCount), "1");
    EXPECT_EQ(model_.Text(id::kActiveOrders), "1");
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SaveStatReportTest, TakesTheRateEditAndReportsAFileItCannotOpen) {
    std::remove("rv_stat.log");
    InMemoryDialogModel model;
    FakeTerminalLink link;
    RunContext run(model, link, DefaultMemoryLimit());
    model.SetText(id::kTransPerSecond, "250");
    run.statistics.ResetForRun(1, true);
    run.statistics.RecordSend(1);
    ASSERT_TRUE(SaveStatReport(run, "rv_stat.log"));
    const std::string report = FileText("rv_stat.log");
    EXPECT_NE(report.find(":\t250\n"), std::string::npos) << report;    // the rate
    EXPECT_NE(report.find(":\t\t\t1\n"), std::string::npos) << report;  // sent
    EXPECT_FALSE(model.TakeNotification().has_value());

    EXPECT_FALSE(SaveStatReport(run, "no-such-folder/stat.log"));
    std::optional<Notification> n = model.TakeNotification();
    ASSERT_TRUE(n.has_value());
    ASSERT_EQ(n->kind, Notification::Kind::kMessageBox);
    EXPECT_EQ(n->messageBox.text, kStatLogOpenError);
    EXPECT_EQ(n->messageBox.caption, kStatLogErrorCaption);
    EXPECT_EQ(n->messageBox.icon, MessageBoxIcon::kNone);
    EXPECT_EQ(n->messageBox.buttons, MessageBoxButtons::kOk);
    EXPECT_TRUE(n->messageBox.ownedByMainWindow);
    EXPECT_FALSE(model.TakeNotification().has_value());
}

}  // namespace
}  // namespace strellix
