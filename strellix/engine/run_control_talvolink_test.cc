// Whole runs against the terminal stand-in (the talvolink library): max mode against a
// terminal of a set capacity, a run with every run button, a terminal that loses its server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strellix/engine/engine_test_support.h"
#include "strellix/engine/engine_texts.h"
#include "strellix/engine/max_mode.h"
#include "strellix/engine/run_context.h"
#include "strellix/engine/run_control.h"
#include "strellix/engine/sending_loop.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/platform/profile.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/talvolink_terminal_link.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
    return engine_test::WaitFor(condition, timeoutMs);
}

using engine_test::ReadFile;

// A notification and when the test took it from the model.
struct Seen {
    Clock::time_point time;
    Notification notification;
};

class TalvolinkRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        NewProgram();
        std::filesystem::remove("transactions.log");
    }

    void TearDown() override {
        control_.reset();
        // The run takes its callbacks back from the library before the model goes.
        run_.reset();
        SetSettingsPathOverride("");
    }

    // The state of a program that has just started.
    void NewProgram() {
        control_.reset();
        run_ = std::make_unique<RunContext>(model_, TalvolinkLink(), DefaultMemoryLimit());
    }

    // A terminal folder of its own with `terminal` as its [terminal] section, and settings
    // with `general`; then the window opens on them.
    void Use(const std::string& terminal, const std::string& general) {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::filesystem::path folder = std::filesystem::current_path() / (name + ".terminal");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "talvolink.ini", std::ios::trunc) << "[terminal]\n" << terminal;
        const std::string settings = (std::filesystem::current_path() / (name + ".ini")).string();
        std::ofstream(settings, std::ios::binary | std::ios::trunc)
            << "[GENERAL]\nTALVO=" << folder.string() << "\n"
            << general
            << "[CLASSES]\nc=TQBR\n[TQBR]\nSECS=SBER|GAZP\nACCOUNT=L01-00000F00\nMIN_QTY=1\n"
               "MAX_QTY=10\n[TQBR_SBER]\nSCALE=2\nMIN_BUY=250\nMAX_BUY=260\nMIN_SELL=270\n"
               "MAX_SELL=280\nSTEP=0,01\n[TQBR_GAZP]\nSCALE=2\nMIN_BUY=120\nMAX_BUY=125\n"
               "MIN_SELL=135\nMAX_SELL=140\nSTEP=0,01\n";
        SetSettingsPathOverride(settings);
        std::string error;
        ASSERT_TRUE(LoadSettings(true, run_->settings, run_->link, *run_->senders.Current(), error))
            << error;
        const SettingsBlock& s = run_->settings;
        model_.SetNumber(control_id::kTransPerSecond, s.transPerSecond.load());
        model_.SetChecked(control_id::kCalcOrdersStat, s.calcOrdersStat);
        model_.SetChecked(control_id::kWriteTransactionsToLog, s.writeTransactionsToLog);
        model_.SetChecked(control_id::kWriteOrdersToLog, s.writeOrdersToLog);
        control_ = std::make_unique<RunControl>(*run_);
    }

    // Takes the model's notifications until `condition` holds for one of them.
    bool WaitForNotification(const std::function<bool(const Notification&)>& condition) {
        return WaitFor([&] {
            while (std::optional<Notification> n = model_.TakeNotification()) {
                seen_.push_back({Clock::now(), *n});
                if (condition(*n)) return true;
            }
            return false;
        });
    }

    // When the test took the first notification of `kind` with `code` (nullopt: none).
    std::optional<Clock::time_point> SeenAt(Notification::Kind kind, int code) const {
        for (const Seen& s : seen_) {
            if (s.notification.kind == kind && s.notification.code == code) return s.time;
        }
        return std::nullopt;
    }

    // Waits for the worker's kRunEnded and hands it to run control, as a front end does.
    bool EndTheRunThatEnded() {
        std::optional<uint64_t> serial;
        if (!WaitForNotification([&](const Notification& n) {
                if (n.kind != Notification::Kind::kAppMessage || n.code != app_message::kRunEnded) {
                    return false;
                }
                serial = static_cast<uint64_t>(n.wParam);
                return true;
            })) {
            return false;
        }
        return control_->OnRunEnded(*serial);
    }

    // What the program would read from the settings file for `key`.
    std::string SavedValue(const char* key) const {
        char value[64];
        platform::GetPrivateProfileStringA("GENERAL", key, "<missing>", value, sizeof value,
                                           SettingsPath().c_str());
        return value;
    }

    // A program start on the same settings file: a fresh state, the first load.
    void StartTheProgramAgain() {
        NewProgram();
        std::string error;
        ASSERT_TRUE(LoadSettings(true, run_->settings, run_->link, *run_->senders.Current(), error))
            << error;
        model_.SetNumber(control_id::kTransPerSecond, run_->settings.transPerSecond.load());
        control_ = std::make_unique<RunControl>(*run_);
    }

    InMemoryDialogModel model_;
    std::unique_ptr<RunContext> run_;
    std::unique_ptr<RunControl> control_;
    std::vector<Seen> seen_;
};

// The rate of the capacity report: the figure after its last tab.
int32_t ReportedRate(const std::string& report) {
    return std::stoi(report.substr(report.rfind('\t') + 1));
}

TEST_F(TalvolinkRunTest, MaxModeFindsTheCapacityHoldsItCancelsTheOrdersAndRestoresTheRate) {
    // A low capacity, so that a loaded machine keeps up with it; steps of a tenth of it.
    Use("capacity=400\nlatency-ms=5\n",
        "trans-per-second=200\nkill-order-percent=100\nmax-trans-count-increment=40\n"
        "max-trans-count-increment-interval=1\nmax-limit=50\nmax-duration=1\n"
        "cancel-orders-after-max=1\ncalc-orders-stat=1\nwrite-transactions-to-log=1\n");
    control_->Start();
    ASSERT_TRUE(control_->ToggleMax());
    // The rate held is the one the report names, set before the report is posted.
    int32_t heldRate = 0;
    ASSERT_TRUE(WaitForNotification([&](const Notification& n) {
        if (n.kind != Notification::Kind::kAppMessage ||
            n.code != app_message::kCapacityReportDue) {
            return false;
        }
        heldRate = run_->settings.transPerSecond.load();
        return true;
    }));
    // Where the search ends depends on this machine: one that holds the terminal's thread
    // back for a second fills the queue below the capacity, even in the first cycle (then
    // there is no report, and the rate in force is held). The criterion itself is tested on
    // modelled terminals (run_reports_test.cc); here: never more than 10% above the capacity,
    // the rate named is the rate held, and the flow after it.
    const std::string report = control_->CapacityReport();
    const int32_t found = report.empty() ? heldRate : ReportedRate(report);
    EXPECT_EQ(heldRate, found);
    EXPECT_EQ(model_.Text(control_id::kTransPerSecond), std::to_string(found));
    EXPECT_LE(found, 440);
    EXPECT_GT(found, 0);

    ASSERT_TRUE(WaitForNotification([](const Notification& n) {
        return n.kind == Notification::Kind::kAppMessage && n.code == app_message::kMaxModeEnded;
    }));
    EXPECT_TRUE(control_->Running());
    // The rate found was held for max-duration before the orders were cancelled.
    const auto searchEnded =
        SeenAt(Notification::Kind::kAppMessage, app_message::kCapacityReportDue);
    const auto cancelStarted =
        SeenAt(Notification::Kind::kCommand, command_id::kOrdersCancellationStarted);
    const auto cancelFinished =
        SeenAt(Notification::Kind::kCommand, command_id::kOrdersCancellationFinished);
    ASSERT_TRUE(searchEnded && cancelStarted && cancelFinished);
    EXPECT_GE(*cancelStarted - *searchEnded, milliseconds(900));
    EXPECT_LE(*cancelStarted, *cancelFinished);
    // Every order was cancelled and every reply came back before max mode ended.
    const std::string log = ReadFile("transactions.log");
    EXPECT_NE(log.find(" Start KillOrdersAfterMax: total = "), std::string::npos);
    EXPECT_NE(log.find(" Stop KillOrdersAfterMax: total = 0 orders = 0\n"), std::string::npos);
    // The transaction log shows the change to the held rate.
    EXPECT_NE(log.find(" Set TransPerSec: TransPerSec=" + std::to_string(found) + ", "),
              std::string::npos);
    // Max mode is over: the rate from before it, MAX unchecked, Pause usable again.
    EXPECT_FALSE(control_->MaxModeOn());
    EXPECT_EQ(run_->settings.transPerSecond.load(), 200);
    EXPECT_EQ(model_.Text(control_id::kTransPerSecond), "200");
    EXPECT_FALSE(model_.Checked(control_id::kMax));
    EXPECT_TRUE(model_.Enabled(control_id::kPause));
    EXPECT_FALSE(control_->OnMaxStatusTimer());

    control_->Stop();
    std::vector<int32_t> codes;
    for (const RunEvent& e : control_->maxMode().RunEvents()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{kRunStarted, kMaxModeOn, kMaxModeEnded, kRunStopped}));
    // The kills of the cancellation count as sent: once every reply is in, the figures agree.
    ASSERT_TRUE(WaitFor([this] {
        ExclusiveLock lock(run_->registry);
        return run_->registry.SentCount() == 0;
    }));
    const RunStatistics& stats = run_->statistics;
    EXPECT_EQ(stats.receivedCount.load(), stats.sentCount.load());
    // Each reply and placement is timed from its own send: never less than the latency.
    const StatisticsSnapshot snapshot = run_->statistics.Snapshot();
    EXPECT_GE(snapshot.placedStat.min, 5);
    EXPECT_GE(snapshot.placementStat.min, 5);
    EXPECT_GT(snapshot.placementStat.count, 0);
}

TEST_F(TalvolinkRunTest, ARunWithEveryRunButtonEndsClean) {
    Use("latency-ms=1\njitter-ms=2\nreject-percent=5\nfill-percent=10\nfill-after-ms=100\n",
        "trans-per-second=400\nkill-order-percent=50\nsend-trans-approach=3\ntrans-threshold=20\n"
        "calc-orders-stat=1\nwrite-log=1\nwrite-orders-to-log=1\nwrite-transactions-to-log=1\n"
        "max-trans-count-increment=200\nmax-limit=50\nmax-duration=1\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([this] { return run_->statistics.placedCount.load() > 50; }));
    ASSERT_TRUE(control_->TogglePause());
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(control_->TogglePause());
    ASSERT_TRUE(control_->ToggleMax());
    std::this_thread::sleep_for(milliseconds(1500));
    control_->Stop();

    const RunStatistics& stats = run_->statistics;
    EXPECT_GT(stats.sentCount.load(), 100);
    EXPECT_GT(stats.receivedCount.load(), 100);
    EXPECT_GT(stats.errorCount.load(), 0);  // rejected orders
    EXPECT_EQ(run_->settings.nextTransId, static_cast<uint32_t>(stats.sentCount.load()) + 1);
    EXPECT_FALSE(control_->MaxModeOn());
    EXPECT_EQ(run_->settings.transPerSecond.load(), 400);
    // The replies still on their way drain the orders queue after Stop.
    EXPECT_TRUE(WaitFor([this] {
        ExclusiveLock lock(run_->registry);
        return run_->registry.SentCount() == 0;
    }));
    const std::string log = ReadFile("transactions.log");
    EXPECT_NE(log.find("Start transaction send: "), std::string::npos);
    EXPECT_NE(log.find("TransactionsReplyCallback: "), std::string::npos);
    EXPECT_NE(log.find("OrderReplyCallback: "), std::string::npos);
    EXPECT_NE(log.find("Stop transaction send: "), std::string::npos);
}

TEST_F(TalvolinkRunTest, ATerminalThatLosesItsServerEndsTheRun) {
    Use("disconnect-after=20\n", "trans-per-second=100\nkill-order-percent=0\n");
    control_->Start();
    ASSERT_TRUE(WaitFor([&] { return !control_->Running(); }));
    EXPECT_EQ(control_->LastRunError(), engine_texts::kTerminalOffline);
    EXPECT_EQ(run_->settings.nextTransId, 21u);
    EXPECT_EQ(run_->statistics.sentCount.load(), 21);
    EXPECT_TRUE(model_.Enabled(control_id::kStart));
    EXPECT_FALSE(model_.Enabled(control_id::kStop));
    control_->Stop();
}

// A terminal that loses its server ends the run as Stop would: the Stop line, first-trans-id
// and, after max mode, the rate from before it. The next program start goes on from there.
TEST_F(TalvolinkRunTest, ARunEndedByADisconnectIsEndedLikeAStoppedOne) {
    for (const bool maxMode : {false, true}) {
        SCOPED_TRACE(maxMode ? "in max mode" : "out of max mode");
        std::filesystem::remove("transactions.log");
        NewProgram();
        Use(maxMode ? "disconnect-after=300\n" : "disconnect-after=20\n",
            "trans-per-second=100\nkill-order-percent=0\nmax-trans-count-increment=400\n"
            "max-trans-count-increment-interval=1\nmax-limit=1000\n");
        control_->Start();
        if (maxMode) {
            ASSERT_TRUE(control_->ToggleMax());
        }
        ASSERT_TRUE(EndTheRunThatEnded());
        const uint32_t next = maxMode ? 301u : 21u;
        EXPECT_EQ(run_->settings.nextTransId, next);
        EXPECT_FALSE(control_->MaxModeOn());
        EXPECT_EQ(run_->settings.transPerSecond.load(), 100);
        EXPECT_EQ(SavedValue("first-trans-id"), std::to_string(next));
        EXPECT_EQ(SavedValue("trans-per-second"), "100");
        std::string log = ReadFile("transactions.log");
        EXPECT_NE(log.find("Stop transaction send: \t\t\tTransId=" + std::to_string(next) + ", "),
                  std::string::npos)
            << log;
        // Handled once: a second notification or a close changes nothing.
        EXPECT_FALSE(control_->EndRunEndedByItself());

        // The next start, on a terminal that answers, continues the TRANS_IDs.
        const std::filesystem::path terminal = std::filesystem::current_path() / "answering";
        std::filesystem::create_directories(terminal);
        std::ofstream(terminal / "talvolink.ini", std::ios::trunc) << "[terminal]\n";
        ASSERT_TRUE(platform::WritePrivateProfileStringA(
            "GENERAL", "TALVO", terminal.string().c_str(), SettingsPath().c_str()));
        StartTheProgramAgain();
        EXPECT_EQ(run_->settings.nextTransId, next);
        control_->Start();
        ASSERT_TRUE(WaitFor([this] { return run_->statistics.sentCount.load() > 5; }));
        control_->Stop();
        log = ReadFile("transactions.log");
        EXPECT_NE(log.find("Start transaction send: \t\t\tTransId=" + std::to_string(next) + ", "),
                  std::string::npos)
            << log;
        EXPECT_GT(std::stoul(SavedValue("first-trans-id")), next);
        // Back to the disconnecting terminal for the next case.
        control_.reset();
    }
}

}  // namespace
}  // namespace strellix
