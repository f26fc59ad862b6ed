// The main dialog's handlers without a window, against a fake terminal link that never
// replies. Every test gets fresh strellix.log, transactions.log, stat.log and settings.ini in
// the test's working directory.
#include "strellix/app/main_dialog_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "strellix/engine/engine_test_support.h"
#include "strellix/engine/run_context.h"
#include "strellix/engine/sending_loop.h"
#include "strellix/measure/event_journal.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/platform/profile.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/fake_terminal_link.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

namespace id = control_id;
using engine_test::ReadFile;
using notification_code::kClicked;
using notification_code::kEditChange;

using engine_test::kOneSecurityClasses;

// The first line of a statistics report: "Текущее время:\t\t".
const char kReportFirstLine[] = "\xD2\xE5\xEA\xF3\xF9\xE5\xE5 \xE2\xF0\xE5\xEC\xFF:\t\t";
// Its rate line: "Отправлять транзакций в секунду:\t".
const char kReportRateLine[] =
    "\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xFF\xF2\xFC \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9 \xE2 "
    "\xF1\xE5\xEA\xF3\xED\xE4\xF3:\t";

// Group 1 is the stamp and group 2 the text after one space. The pattern is used with regex_match,
// so a line counts as stamped only when the stamp stands at its very start.
const std::regex kStamped(R"((\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}) (.*))");

bool WaitFor(const std::function<bool()>& condition) {
    return engine_test::WaitFor(condition, 60000);  // generous: the machine may be loaded
}

// The texts of the time-stamped lines of a log, without their stamps.
std::vector<std::string> StampedTexts(const std::string& path) {
    // Lines without a stamp are dropped, such as the empty line the journal writes before its
    // start line and the "Range_1 = " lines after a Stop entry. A test that needs those reads the
    // raw file instead.
    std::vector<std::string> texts;
    std::istringstream in(ReadFile(path));
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        // The second group is what follows the stamp, so the callers can compare whole entries
        // although the times differ from run to run.
        if (std::regex_match(line, match, kStamped)) texts.push_back(match[2]);
    }
    return texts;
}

// The search resumes one character after each hit, not after its end, so overlapping hits count
// too: "aa" occurs twice in "aaa". The report lines searched for here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal and gives false; position 0 is valid even
    // for an empty text, so this does not throw.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The window's timers: which run, with their periods. Window thread only, as the real one.
class FakeHost : public RunControlHost {
public:
    void SetTimer(int timer, uint32_t periodMs) override {
        // Setting a timer that already runs replaces its period, as a Win32 timer with the same id
        // is replaced. The map alone cannot show such a restart, which is why the starts are
        // counted as well.
        running[timer] = periodMs;
        ++sets[timer];
    }
    // Erasing a timer that does not run changes nothing. The count in sets stays, so a test can
    // still see how often a killed timer was started.
    void KillTimer(int timer) override { running.erase(timer); }
    void Clear() {
        running.clear();
        sets.clear();
    }
    // Timer id to period in milliseconds; an id is present only while its timer runs. Reading it
    // with [] adds a missing id with period 0, so the tests ask count() whether a timer is
    // stopped.
    std::map<int, uint32_t> running;
    // Timer id to the number of SetTimer calls since the last Clear.
    std::map<int, int> sets;
};

// Drives a real controller over an in-memory model, a fake link and a fake timer host. One
// RunContext serves the whole test, so a second Open gets new files and a new controller but keeps
// the statistics and counters the first one left in run_.
class MainDialogControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = std::make_unique<RunContext>(model_, link_, DefaultMemoryLimit());
    }

    void TearDown() override {
        // The controller goes first: it holds references to the context and the host, and its
        // destruction closes the journal.
        controller_.reset();
        if (!settingsPath_.empty()) std::filesystem::remove(settingsPath_);
        // The model, the link and the context are destroyed after TearDown, so a worker still
        // alive then could use dead objects. The test waits until none is left.
        EXPECT_TRUE(WaitFor([] { return LiveWorkerCount() == 0; }));
        // The override would otherwise outlive the test and point the next one at a removed file.
        SetSettingsPathOverride("");
    }

    // Fresh files, a settings.ini with the given [GENERAL] lines, and a dialog opened on it
    // as the window does: construction, initialisation, end of initialisation.
    void Open(const std::string& general) {
        // The old controller must end before the files are removed, because it keeps strellix.log
        // open and writes its "stopped" line there while it is destroyed.
        controller_.reset();
        if (!settingsPath_.empty()) std::filesystem::remove(settingsPath_);
        for (const char* file : {"strellix.log", "transactions.log", "stat.log"}) {
            std::filesystem::remove_all(file);
        }
        // The lines in general land inside [GENERAL], directly before the class text, so each must
        // end with a newline; an empty string adds none. The file has to exist before Initialise,
        // which loads it.
        settingsPath_ = engine_test::UseNewSettingsFile(
            "[GENERAL]\nTALVO=terminal\nkill-order-percent=0\n" + general + kOneSecurityClasses);
        // Cleared only after the old controller is gone, so that nothing it did to its timers is
        // counted for the new dialog.
        host_.Clear();
        controller_ = std::make_unique<MainDialogController>(*run_, host_);
        controller_->Initialise();
        controller_->EndInitialising();
    }

    // The operator clicks a check box: the window copies its new state into the model first.
    void ClickBox(int box, bool checked) {
        // OnCommand carries no check state, so the handler can only learn it from the model.
        // Passing the state the box already has is allowed and acts as a click without a change.
        model_.SetChecked(box, checked);
        controller_->OnCommand(box, kClicked);
    }

    std::string Setting(const char* key) const {
        char value[64];
        // Reads the file, not the settings in memory, so it shows what was really saved. A key
        // that is absent gives "(none)", which differs from a key saved with an empty value. The
        // buffer holds 63 characters and the terminator.
        platform::GetPrivateProfileStringA("GENERAL", key, "(none)", value, sizeof value,
                                           settingsPath_.c_str());
        return value;
    }

    // Read while the controller still has the journal open, so the tests also require that an
    // entry has reached the file when the handler returns.
    std::vector<std::string> Journal() const { return StampedTexts("strellix.log"); }

    // The order of these members matters: the context is built over the model and the link, and
    // the controller over the context and the host. Members are destroyed in reverse, so each user
    // goes before what it uses.
    InMemoryDialogModel model_;
    FakeTerminalLink link_;
    std::unique_ptr<RunContext> run_;
    FakeHost host_;
    std::unique_ptr<MainDialogController> controller_;
    std::string settingsPath_;
};

TEST_F(MainDialogControllerTest, InitialiseLoadsTheSettingsFillsTheModelAndJournalsOnlyTheStart) {
    std::filesystem::remove_all("strellix.log");
    // Values other than 0, so that the zeros checked below prove a reset and not just a fresh
    // context.
    run_->statistics.maxRate = 77;
    run_->statistics.maxRateCycle = 5;
    // What Open does, with the window's edit notifications raised while initialising.
    settingsPath_ = (std::filesystem::current_path() / "init.ini").string();
    // The rate 40000 lies above the limit of 30000 and the threshold 250 within its limits, so one
    // load shows both the clamped and the untouched case.
    std::ofstream(settingsPath_, std::ios::binary | std::ios::trunc)
        << "[GENERAL]\nTALVO=terminal\nkill-order-percent=0\nAppTitle=Bench 7\n"
           "trans-per-second=40000\ntrans-threshold=250\nwrite-log=1\nkill-orders=0\n"
        << kOneSecurityClasses;
    SetSettingsPathOverride(settingsPath_);
    controller_ = std::make_unique<MainDialogController>(*run_, host_);
    EXPECT_TRUE(controller_->Initialising());
    controller_->Initialise();
    // Sent between Initialise and EndInitialising, a moment Open leaves no room for; that is why
    // this test does the opening steps itself.
    controller_->OnCommand(id::kTransPerSecond, kEditChange);
    controller_->OnCommand(id::kTransThreshold, kEditChange);
    EXPECT_TRUE(controller_->Initialising());
    controller_->EndInitialising();
    EXPECT_FALSE(controller_->Initialising());

    EXPECT_EQ(controller_->Title(), "Bench 7");
    // The setting and the edit must agree on the clamped value: 40000 in the file becomes 30000 in
    // both.
    EXPECT_EQ(run_->settings.transPerSecond.load(), 30000);
    EXPECT_EQ(model_.Text(id::kTransPerSecond), "30000");
    EXPECT_EQ(model_.Text(id::kTransThreshold), "250");
    EXPECT_EQ(run_->statistics.maxRate.load(), 0);
    EXPECT_EQ(run_->statistics.maxRateCycle.load(), 0);
    EXPECT_EQ(model_.Text(id::kMaxRate), "0");
    EXPECT_EQ(model_.Text(id::kMaxRateCycle), "0");
    EXPECT_TRUE(model_.Checked(id::kWriteLog));
    EXPECT_FALSE(model_.Checked(id::kKillOrders));
    // No line of the file above sets this option, so the box shows its default.
    EXPECT_TRUE(model_.Checked(id::kSendNewOrder));
    EXPECT_TRUE(model_.Enabled(id::kStart));
    EXPECT_TRUE(model_.Enabled(id::kStop));
    EXPECT_FALSE(model_.Enabled(id::kMax));
    EXPECT_FALSE(model_.Enabled(id::kPause));

    // An empty line, the start line, the warning about the rate it keeps in its limits, and
    // nothing of the notifications raised meanwhile.
    EXPECT_TRUE(std::regex_match(
        ReadFile("strellix.log"),
        std::regex(R"(\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} Strellix is started\.\n)"
                   R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} WARNING: setting trans-per-second = )"
                   R"("40000" is outside 1\.\.30000; 30000 is used\.\n)")))
        << ReadFile("strellix.log");
    // The same notification once initialised is journaled; closing the dialog writes the
    // stopped line.
    controller_->OnCommand(id::kTransPerSecond, kEditChange);
    // Destroying the controller writes the last line, so it has to happen before the journal is
    // read for the comparison.
    controller_.reset();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"Strellix is started.",
                                        "WARNING: setting trans-per-second = \"40000\" is outside "
                                        "1..30000; 30000 is used.",
                                        "TRANS NUMBER PER SECOND is changed to 30000.",
                                        "Strellix is stopped."}));
}

TEST_F(MainDialogControllerTest, OptionBoxesStoreTheirSettingAndAreJournaled) {
    Open("");
    SettingsBlock& s = run_->settings;
    // Each row ties a box to its setting by reference, so the loop sees what the handler stored.
    // The text is the name the journal uses for the box.
    const struct {
        int box;
        std::atomic<bool>& option;
        const char* entry;
    } boxes[] = {
        {id::kCalcOrdersStat, s.calcOrdersStat, "CALC ORDERS STAT"},
        {id::kWriteLog, s.writeLog, "WRITE TRANS RESULTS"},
        {id::kWriteToErrorLog, s.writeToErrorLog, "WRITE ERRORS"},
        {id::kWriteTransactionsToLog, s.writeTransactionsToLog, "WRITE TRANSACTIONS"},
        {id::kWriteOrdersToLog, s.writeOrdersToLog, "WRITE ORDERS RESULTS"},
        {id::kSendNewOrder, s.sendNewOrder, "SEND ORDERS"},
        {id::kKillOrders, s.killOrders, "KILL ORDERS"},
    };
    std::vector<std::string> expected = Journal();
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.entry);
        // Both values are read once, before the first pass: a box that starts on is clicked off
        // and then on again. Every option thus changes twice and ends as it began.
        for (bool checked : {!b.option.load(), b.option.load()}) {
            ClickBox(b.box, checked);
            EXPECT_EQ(b.option.load(), checked);
            expected.push_back(std::string(b.entry) + (checked ? " is ON." : " is OFF."));
        }
    }
    // The whole journal is compared, so an entry too many fails as well: the seven boxes add
    // exactly fourteen.
    EXPECT_EQ(Journal(), expected);
    // Outside a run there is no transaction log for the option lines of 1046 and 1047.
    EXPECT_FALSE(std::filesystem::exists("transactions.log"));
}

TEST_F(MainDialogControllerTest, NewOrderAndKillBoxesLogEachChangeDuringARun) {
    Open("trans-per-second=5\n");
    // The change lines go to the transaction log, which is open only during a run, so the run must
    // start before the first click.
    controller_->OnCommand(id::kStart, kClicked);
    ASSERT_TRUE(controller_->Running());
    // Both options are on at the start. The five clicks of the run change an option four times, so
    // four lines are expected below.
    ClickBox(id::kSendNewOrder, false);
    ClickBox(id::kSendNewOrder, false);  // no change, no line
    ClickBox(id::kKillOrders, false);
    ClickBox(id::kKillOrders, true);
    ClickBox(id::kSendNewOrder, true);
    controller_->OnCommand(id::kStop, kClicked);
    ClickBox(id::kKillOrders, false);  // the log is closed after the run
    // After the run the click still stores the setting; only its log line is left out.
    EXPECT_FALSE(run_->settings.killOrders.load());

    std::vector<std::string> changes;
    for (const std::string& text : StampedTexts("transactions.log")) {
        // The log also holds other lines of the run, such as the one written at Stop, so only the
        // change lines are kept.
        if (StartsWith(text, "Change ")) changes.push_back(text);
    }
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "Change SendNewTransactions option: was 1, set 0",
                           "Change KillActiveTransactions option: was 1, set 0",
                           "Change KillActiveTransactions option: was 0, set 1",
                           "Change SendNewTransactions option: was 0, set 1",
                       }));
}

TEST_F(MainDialogControllerTest, TypingRestartsTheCommitTimerWhichTakesTheValueClamped) {
    Open("");
    struct Case {
        int edit;
        int timer;
        const char* typed;
        int32_t value;
        const char* shown;
    };
    // In each row the text typed is followed by the value stored and the text shown after the
    // commit. The text is rewritten only when the value had to be clamped, so "075" stays although
    // the value is 75. An empty edit gives the lower limit.
    const Case cases[] = {
        {id::kTransPerSecond, edit_timer::kRateCommit, "075", 75, "075"},  // left as typed
        {id::kTransPerSecond, edit_timer::kRateCommit, "0", 1, "1"},
        {id::kTransPerSecond, edit_timer::kRateCommit, "40000", 30000, "30000"},
        {id::kTransThreshold, edit_timer::kThresholdCommit, "250", 250, "250"},
        {id::kTransThreshold, edit_timer::kThresholdCommit, "100001", 100000, "100000"},
        {id::kTransThreshold, edit_timer::kThresholdCommit, "", 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit << " \"" << c.typed << '"');
        std::atomic<int32_t>& bound = c.edit == id::kTransPerSecond ? run_->settings.transPerSecond
                                                                    : run_->settings.transThreshold;
        // The cases share one controller, so this is what the previous commit of the same edit
        // left, or the loaded value for the first.
        const int32_t before = bound.load();
        const int sets = host_.sets[c.timer];
        // Two keystrokes: the timer is started again by each.
        for (int key = 0; key < 2; ++key) {
            // The first keystroke leaves only the first character, the second the full text: "4",
            // then "40000". For a text of one character or none, both notifications carry the same
            // text.
            model_.SetText(c.edit,
                           std::string(c.typed).substr(0, key == 0 ? 1 : std::string::npos));
            controller_->OnCommand(c.edit, kEditChange);
        }
        // Two starts for two keystrokes: the delay runs from the last key, so a half-typed number
        // is not committed while the operator keeps typing.
        EXPECT_EQ(host_.sets[c.timer], sets + 2);
        EXPECT_EQ(host_.running[c.timer], edit_timer::kCommitDelayMs);
        EXPECT_EQ(bound.load(), before);  // nothing taken before the timer fires

        controller_->OnTimer(c.timer);
        // A window timer fires again until it is killed, so the handler must stop it or the commit
        // would repeat every half second.
        EXPECT_EQ(host_.running.count(c.timer), 0u);
        EXPECT_EQ(bound.load(), c.value);
        EXPECT_EQ(model_.Text(c.edit), c.shown);
    }
    // A text the program set (max mode's rate above the edit's limit) is journaled but not
    // committed: the value stays as the program stored it.
    run_->settings.transPerSecond = 30200;
    model_.SetText(id::kTransPerSecond, "30200");
    const std::map<int, int> setsBefore = host_.sets;
    controller_->OnCommand(id::kTransPerSecond, kEditChange,
                           MainDialogController::EditSource::kProgram);
    // Comparing the counts, not just the running timers, also catches a timer that was started and
    // killed again.
    EXPECT_EQ(host_.sets, setsBefore);
    EXPECT_EQ(run_->settings.transPerSecond.load(), 30200);
    EXPECT_EQ(Journal().back(), "TRANS NUMBER PER SECOND is changed to 30200.");

    // Focus changes start no timer and write no journal line.
    const std::vector<std::string> journal = Journal();
    const std::map<int, int> sets = host_.sets;
    controller_->OnCommand(id::kTransPerSecond, notification_code::kEditSetFocus);
    controller_->OnCommand(id::kTransThreshold, notification_code::kEditKillFocus);
    EXPECT_EQ(host_.sets, sets);
    EXPECT_EQ(Journal(), journal);
    EXPECT_EQ(journal.back(), "TRANS NUMBER PER SECOND is changed to 30200.");
}

TEST_F(MainDialogControllerTest, SpinButtonsStepTheirEditAndItsValue) {
    Open("");
    struct Case {
        int spin;
        int edit;
        const char* before;
        int delta;
        int32_t after;
    };
    // A negative delta steps up. The step is 1 below 5 and 5 from there on: 3 becomes 4, 5 becomes
    // 10. Down from 5 gives 4, down from 100 gives 95. Results are clamped: 99998 plus 5 would be
    // 100003 and becomes 100000, and 1 stays 1.
    const Case cases[] = {
        {id::kRateSpin, id::kTransPerSecond, "3", -1, 4},
        {id::kRateSpin, id::kTransPerSecond, "5", -1, 10},
        {id::kRateSpin, id::kTransPerSecond, "100", -1, 105},
        {id::kRateSpin, id::kTransPerSecond, "5", +1, 4},
        {id::kRateSpin, id::kTransPerSecond, "30000", -1, 30000},
        {id::kThresholdSpin, id::kTransThreshold, "100", +1, 95},
        {id::kThresholdSpin, id::kTransThreshold, "1", +1, 1},
        {id::kThresholdSpin, id::kTransThreshold, "99998", -1, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spin << " at " << c.before << " delta " << c.delta);
        // Only the text is set, not the setting, so the result shows that a step starts from what
        // the edit shows. In the second case the stored value is still 4, yet 5 becomes 10.
        model_.SetText(c.edit, c.before);
        controller_->OnSpinDelta(c.spin, c.delta);
        EXPECT_EQ(model_.Text(c.edit), std::to_string(c.after));
        EXPECT_EQ(c.edit == id::kTransPerSecond ? run_->settings.transPerSecond.load()
                                                : run_->settings.transThreshold.load(),
                  c.after);
    }
    // Another control's delta steps nothing.
    model_.SetText(id::kTransPerSecond, "20");
    // This is the id of the edit itself, not of its spin button.
    controller_->OnSpinDelta(id::kTransPerSecond, -1);
    EXPECT_EQ(model_.Text(id::kTransPerSecond), "20");
}

TEST_F(MainDialogControllerTest, RunButtonsGoToRunControlWithTheirTimersAndJournalLines) {
    // The two periods have different units: stat-log-timeout=2 is two minutes, 120000 ms, while
    // max-stat-log-timeout=3 is three seconds, 3000 ms.
    Open("trans-per-second=5\nstat-log-timeout=2\nmax-stat-log-timeout=3\nmax-limit=1000\n");
    controller_->OnCommand(id::kStart, kClicked);
    ASSERT_TRUE(controller_->Running());
    // The whole map is compared: Start runs the report timer and no other.
    EXPECT_EQ(host_.running, (std::map<int, uint32_t>{{run_timer::kStatReport, 120000}}));
    EXPECT_TRUE(StartsWith(Journal().back(), "START is pressed. MAX is OFF. ")) << Journal().back();

    ClickBox(id::kPause, true);
    EXPECT_TRUE(controller_->runControl().Paused());
    // Pause works by turning off the sending of new orders; releasing it below turns the option on
    // again.
    EXPECT_FALSE(run_->settings.sendNewOrder.load());
    EXPECT_TRUE(StartsWith(Journal().back(), "PAUSE is ON. MAX is OFF. ")) << Journal().back();
    ClickBox(id::kPause, false);
    EXPECT_FALSE(controller_->runControl().Paused());
    EXPECT_TRUE(run_->settings.sendNewOrder.load());

    ClickBox(id::kMax, true);
    EXPECT_TRUE(controller_->runControl().MaxModeOn());
    EXPECT_EQ(host_.running[run_timer::kMaxStatus], 3000u);
    EXPECT_EQ(Journal().back(), "MAX is ON.");
    // Timer 4 writes the max-mode snapshot while max mode is on.
    controller_->OnTimer(run_timer::kMaxStatus);
    EXPECT_TRUE(StartsWith(Journal().back(), "PAUSE is OFF. MAX is ON. ")) << Journal().back();
    ClickBox(id::kMax, false);
    EXPECT_FALSE(controller_->runControl().MaxModeOn());
    EXPECT_EQ(host_.running.count(run_timer::kMaxStatus), 0u);
    EXPECT_EQ(Journal().back(), "MAX is OFF.");
    // A timer 4 that was already due after max mode ended writes nothing.
    size_t lines = Journal().size();
    controller_->OnTimer(run_timer::kMaxStatus);
    EXPECT_EQ(Journal().size(), lines);

    // Timer 1 appends a report while the run is active.
    controller_->OnTimer(run_timer::kStatReport);
    EXPECT_EQ(Count(ReadFile("stat.log"), kReportFirstLine), 1u);

    // MAX is already off here, so Stop has only the report timer left to kill.
    controller_->OnCommand(id::kStop, kClicked);
    EXPECT_FALSE(controller_->Running());
    EXPECT_TRUE(host_.running.empty());
    const std::vector<std::string> journal = Journal();
    EXPECT_TRUE(StartsWith(journal.back(), "STOP is pressed. MAX is OFF. ")) << journal.back();
    // The max-mode ranges follow the Stop entry on lines without a stamp, which Journal() drops,
    // so the raw file is searched.
    EXPECT_NE(ReadFile("strellix.log").find("] ; max-mode ranges:\nRange_1 = "), std::string::npos)
        << ReadFile("strellix.log");
    EXPECT_TRUE(StartsWith(StampedTexts("transactions.log").back(), "Stop transaction send: "));

    // A report timer that fires after the run must add neither a report nor a journal entry: the
    // count stays at 1.
    controller_->OnTimer(run_timer::kStatReport);
    EXPECT_EQ(Count(ReadFile("stat.log"), kReportFirstLine), 1u);
    EXPECT_EQ(journal, Journal());
}

TEST_F(MainDialogControllerTest, StopWritesTheResultsFilesOnlyWithWriteResults) {
    const char* const kFiles[] = {"results.json", "results.csv", "report.html"};
    for (const char* write : {"0", "1"}) {
        // Open does not remove the results files, so leftovers of another test have to go first.
        // Otherwise the pass with write-results=0 could find them.
        for (const char* file : kFiles) std::filesystem::remove(file);
        Open(std::string("trans-per-second=5\nwrite-results=") + write + "\n");
        controller_->OnCommand(id::kStart, kClicked);
        ASSERT_TRUE(controller_->Running());
        controller_->OnCommand(id::kStop, kClicked);
        for (const char* file : kFiles) {
            EXPECT_EQ(std::filesystem::exists(file), write[0] == '1') << file << " " << write;
        }
    }
    // The pass with "1" comes last, so these are the files of its run.
    const std::string json = ReadFile("results.json");
    EXPECT_NE(json.find("\"trans-per-second\": 5"), std::string::npos) << json;
    // MAX was not clicked in this run.
    EXPECT_NE(json.find("\"used\": false"), std::string::npos) << json;
    // Searching backwards from position 0 can match only at the very start, so the header must
    // open the file.
    EXPECT_EQ(ReadFile("results.csv").rfind("time_s,target_rate,", 0), 0u);
    EXPECT_NE(ReadFile("report.html").find("id=\"chart-percentiles\""), std::string::npos);
}

TEST_F(MainDialogControllerTest, StatisticsButtonAppendsAReportAndJournalsIt) {
    Open("trans-per-second=321\n");
    // No run is started: the button writes a report at any time, and the second click appends to
    // the first report.
    controller_->OnCommand(id::kWriteStatReport, kClicked);
    controller_->OnCommand(id::kWriteStatReport, kClicked);
    const std::string report = ReadFile("stat.log");
    EXPECT_EQ(Count(report, kReportFirstLine), 2u);
    // The newline after 321 makes the whole value count; a rate of 3210 would not match.
    EXPECT_EQ(Count(report, std::string(kReportRateLine) + "321\n"), 2u) << report;
    const std::vector<std::string> journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1], "STAT is saved.");
    EXPECT_EQ(journal[2], "STAT is saved.");
}

TEST_F(MainDialogControllerTest, NotificationsFromTheModelAreJournaledUnlessAlreadyWritten) {
    Open("");
    Notification command;
    command.kind = Notification::Kind::kCommand;
    command.code = command_id::kOrdersCancellationStarted;
    controller_->OnNotification(command);
    // The same object is used again, now with the mark that its journal entry exists. The journal
    // must stay at two entries: the start line and the cancellation's start.
    command.code = command_id::kOrdersCancellationFinished;
    command.lParam = kJournalWrittenMark;
    controller_->OnNotification(command);
    EXPECT_EQ(Journal().back(), "Orders cancelation started.");
    EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(MainDialogControllerTest, QueueColourFollowsMaxMode) {
    // No reply ever comes: the queue reaches 100 % of the rate after one cycle of sends.
    Open("trans-per-second=20\nmax-limit=100\nmax-duration=60\n");
    EXPECT_EQ(controller_->QueueColour(), OrdersQueueColour::kDefault);
    controller_->OnCommand(id::kStart, kClicked);
    ClickBox(id::kMax, true);
    EXPECT_EQ(controller_->QueueColour(), OrdersQueueColour::kSearching);
    // Waits for any colour other than searching and checks the exact one afterwards, so a wrong
    // change fails at once instead of running into the timeout.
    ASSERT_TRUE(
        WaitFor([&] { return controller_->QueueColour() != OrdersQueueColour::kSearching; }));
    EXPECT_EQ(controller_->QueueColour(), OrdersQueueColour::kHolding);
    // The colour depends on max mode and not on the run, which is still active here.
    ClickBox(id::kMax, false);
    EXPECT_EQ(controller_->QueueColour(), OrdersQueueColour::kDefault);
    controller_->OnCommand(id::kStop, kClicked);
}

TEST_F(MainDialogControllerTest, CloseStopsARunSavesTheSettingsAndAppendsAReport) {
    for (bool running : {true, false}) {
        SCOPED_TRACE(running ? "during a run" : "without a run");
        Open("trans-per-second=5\n");
        if (running) {
            controller_->OnCommand(id::kStart, kClicked);
            // The first send leaves at Start; the Stop line below names the TRANS_ID after it.
            ASSERT_TRUE(WaitFor([this] { return run_->settings.nextTransId.load() > 1; }));
        }
        ASSERT_EQ(controller_->Running(), running);
        // The spin step takes the edit's text as its base, and 5 steps up to 10. The saved file,
        // the report and the Stop line must all show this 10, not the loaded 5.
        model_.SetText(id::kTransPerSecond, "5");
        controller_->OnSpinDelta(id::kRateSpin, -1);  // 5 -> 10
        // This writes the last journal entry before the close. Without a run the close adds none,
        // so the entry is still the last one below.
        ClickBox(id::kWriteLog, true);

        controller_->Close();
        EXPECT_FALSE(controller_->Running());
        // Checked without waiting: when Close returns, the workers must already have ended.
        EXPECT_EQ(LiveWorkerCount(), 0);
        EXPECT_EQ(Setting("trans-per-second"), "10");
        EXPECT_EQ(Setting("write-log"), "1");
        // Not set in the file or by a click, so the save writes unchanged options too.
        EXPECT_EQ(Setting("kill-orders"), "1");
        const std::string report = ReadFile("stat.log");
        EXPECT_EQ(Count(report, kReportFirstLine), 1u);
        EXPECT_EQ(Count(report, std::string(kReportRateLine) + "10\n"), 1u) << report;
        const std::vector<std::string> journal = Journal();
        if (running) {
            EXPECT_TRUE(StartsWith(journal.back(), "STOP is pressed. ")) << journal.back();
            const std::vector<std::string> log = StampedTexts("transactions.log");
            ASSERT_FALSE(log.empty());
            // The Stop line carries the next free TRANS_ID and the rate at the moment of the stop.
            // The same id is saved as first-trans-id, so the next start goes on from there.
            EXPECT_TRUE(std::regex_match(
                log.back(), std::regex("Stop transaction send: \t\t\tTransId=" +
                                       std::to_string(run_->settings.nextTransId.load()) +
                                       ", \t\t\tTransPerSec=10, .*")))
                << log.back();
            EXPECT_EQ(Setting("first-trans-id"), std::to_string(run_->settings.nextTransId.load()));
        } else {
            EXPECT_EQ(journal.back(), "WRITE TRANS RESULTS is ON.");
            EXPECT_FALSE(std::filesystem::exists("transactions.log"));
            EXPECT_EQ(Setting("first-trans-id"), "(none)");
        }
        controller_.reset();
        EXPECT_EQ(Journal().back(), "Strellix is stopped.");
        // The context outlives the controller, so the ids used in the first pass would otherwise
        // be carried into the second.
        run_->settings.nextTransId = 1;
    }
}

// A terminal that is not connected ends the run: the window hands the worker's notification
// to run control, which ends the run as Stop would, before the error box is shown.
TEST_F(MainDialogControllerTest, OnlyTheEndOfARunWritesResults) {
    // Files left by another test would make the first check below fail.
    for (const char* file : {"results.json", "results.csv", "report.html"}) {
        std::filesystem::remove(file);
    }
    Open("trans-per-second=5\nwrite-results=1\n");
    // Stop is enabled when the window opens: pressed before any Start it has no run to tell.
    controller_->OnCommand(id::kStop, kClicked);
    EXPECT_FALSE(std::filesystem::exists("results.json"));
    controller_->OnCommand(id::kStart, kClicked);
    ASSERT_TRUE(controller_->Running());
    controller_->OnCommand(id::kStop, kClicked);
    const std::string json = ReadFile("results.json");
    // A start time left at zero would be printed as a date in 1970.
    EXPECT_EQ(json.find("1970/"), std::string::npos) << json;
    // Stop pressed again keeps the files of the run.
    controller_->OnCommand(id::kStop, kClicked);
    // The whole text is compared, so even a rewrite with other times or figures would be noticed.
    EXPECT_EQ(ReadFile("results.json"), json);
}

TEST_F(MainDialogControllerTest, ARunThatEndsByItselfGetsItsStopLinesAndTransIdSaved) {
    // A file left by an earlier test could otherwise pass for the results of this run.
    std::filesystem::remove("results.json");
    Open("trans-per-second=50\nfirst-trans-id=500\nwrite-results=1\n");
    // Set before Start, so that already the first send is refused.
    link_.SetSendResult(6, "not connected");
    controller_->OnCommand(id::kStart, kClicked);
    bool boxSeen = false;
    ASSERT_TRUE(WaitFor([&] {
        // Stands in for the window's message loop: each poll empties the queue and hands
        // everything but the message box to the controller. The run ends only through these
        // notifications, so without the loop it would stay active.
        while (std::optional<Notification> n = model_.TakeNotification()) {
            if (n->kind == Notification::Kind::kMessageBox) {
                // The run was ended before the box.
                EXPECT_NE(ReadFile("transactions.log").find("Stop transaction send: "),
                          std::string::npos);
                boxSeen = true;
            } else {
                controller_->OnNotification(*n);
            }
        }
        return boxSeen;
    }));
    EXPECT_FALSE(controller_->Running());
    EXPECT_EQ(Setting("first-trans-id"), "500");  // the refused send did not use 500
    EXPECT_EQ(Setting("trans-per-second"), "50");
    // Its results, with the refused send.
    EXPECT_NE(ReadFile("results.json").find("\"rejected_sends\": {\"6\": 1}"), std::string::npos)
        << ReadFile("results.json");
    const std::vector<std::string> journal = Journal();
    // The start line, START and STOP: a run that ends by itself gets the same entry as one the
    // operator stops.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1].rfind("START is pressed.", 0), 0u);
    EXPECT_EQ(journal[2].rfind("STOP is pressed.", 0), 0u);
    // The close has no run to end any more: no second Stop entry.
    controller_->Close();
    EXPECT_EQ(Journal().size(), 3u);
}

// The worker takes no series rows while it cancels the orders after max mode: the window's
// timer 5 takes them, from command 1058 to 1059, so that the results cover those seconds.
TEST_F(MainDialogControllerTest, TheCancellationAfterMaxModeHasItsSeriesRows) {
    for (const char* file : {"results.json", "results.csv", "report.html"}) {
        std::filesystem::remove(file);
    }
    // No reply ever comes: the queue reaches the limit at once, the hold ends after a second,
    // and the cancellation waits for the replies of what was sent until Stop.
    Open(
        "trans-per-second=20\nmax-limit=10\nmax-duration=1\ncancel-orders-after-max=1\n"
        "write-results=1\n");
    controller_->OnCommand(id::kStart, kClicked);
    ClickBox(id::kMax, true);
    const auto handleNotifications = [&] {
        while (std::optional<Notification> n = model_.TakeNotification()) {
            controller_->OnNotification(*n);
        }
    };
    ASSERT_TRUE(WaitFor([&] {
        handleNotifications();
        return host_.running.count(series_timer::kCancellation) == 1;
    }));
    EXPECT_EQ(host_.running[series_timer::kCancellation], series_timer::kPeriodMs);
    EXPECT_EQ(Journal().back(), "Orders cancelation started.");
    // Timer 5 fires, as the window's would, for three seconds of the run clock.
    const int64_t until = run_->statistics.NowUs() + 3000000;
    ASSERT_TRUE(WaitFor([&] {
        controller_->OnTimer(series_timer::kCancellation);
        return run_->statistics.NowUs() >= until;
    }));
    controller_->OnCommand(id::kStop, kClicked);
    EXPECT_EQ(host_.running.count(series_timer::kCancellation), 0u);

    // The phase column, found by its name in the header.
    std::istringstream csv(ReadFile("results.csv"));
    std::vector<std::string> phases;
    size_t phaseColumn = 0;
    for (std::string line; std::getline(csv, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        if (phases.empty()) {
            phaseColumn = static_cast<size_t>(std::find(fields.begin(), fields.end(), "phase") -
                                              fields.begin());
        }
        ASSERT_LT(phaseColumn, fields.size()) << line;
        phases.push_back(fields[phaseColumn]);
    }
    ASSERT_GT(phases.size(), 1u);
    // Whole seconds of cancellation, one row each (the end's part-second may add one more).
    EXPECT_GE(std::count(phases.begin(), phases.end(), "cancel"), 2) << ReadFile("results.csv");
    EXPECT_NE(ReadFile("results.json").find("\"cancel\""), std::string::npos);

    // After Stop, a stale timer 5 adds nothing, and a 1058 that comes late starts nothing.
    const std::string files = ReadFile("results.csv");
    controller_->OnTimer(series_timer::kCancellation);
    Notification late;
    late.kind = Notification::Kind::kCommand;
    late.code = command_id::kOrdersCancellationStarted;
    controller_->OnNotification(late);
    EXPECT_EQ(host_.running.count(series_timer::kCancellation), 0u);
    EXPECT_EQ(ReadFile("results.csv"), files);
}

// However max mode ends (by itself after its hold, Stop during the cancellation after it, a
// run that ends by itself while it searches), the rate from before it comes back: in 1026, in
// settings.ini and in the next run, which starts at it without MAX.
TEST_F(MainDialogControllerTest, EveryEndOfMaxModeGivesBackTheRateFromBeforeIt) {
    enum class End { kByItself, kStopWhileCancelling, kRunEndsByItself };
    struct Case {
        End end;
        const char* settings;
    } cases[] = {
        // No reply ever comes: the queue grows by the rate every cycle, and max-limit=300
        // lets the search raise the rate a few times before the queue reaches it.
        {End::kByItself, "max-limit=300\nmax-duration=1\ncancel-orders-after-max=0\n"},
        // The cancellation waits for replies that never come, until Stop.
        {End::kStopWhileCancelling, "max-limit=300\nmax-duration=1\ncancel-orders-after-max=1\n"},
        {End::kRunEndsByItself, "max-limit=100000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        // A run context of its own: the transactions of the last case never had their reply.
        controller_.reset();
        run_ = std::make_unique<RunContext>(model_, link_, DefaultMemoryLimit());
        link_.SetSendResult(0);
        Open(std::string("trans-per-second=20\nmax-trans-count-increment=50\n"
                         "max-trans-count-increment-interval=1\n") +
             c.settings);
        const auto handleNotifications = [&] {
            while (std::optional<Notification> n = model_.TakeNotification()) {
                if (n->kind != Notification::Kind::kMessageBox) controller_->OnNotification(*n);
            }
        };
        controller_->OnCommand(id::kStart, kClicked);
        ClickBox(id::kMax, true);
        ASSERT_TRUE(WaitFor([&] { return run_->statistics.maxRate.load() > 20; }));
        switch (c.end) {
            case End::kByItself:
                ASSERT_TRUE(WaitFor([&] {
                    handleNotifications();
                    return !controller_->runControl().MaxModeOn();
                }));
                EXPECT_EQ(model_.Text(id::kTransPerSecond), "20");
                EXPECT_EQ(run_->settings.transPerSecond.load(), 20);
                controller_->OnCommand(id::kStop, kClicked);
                break;
            case End::kStopWhileCancelling:
                ASSERT_TRUE(WaitFor([&] {
                    handleNotifications();
                    return host_.running.count(series_timer::kCancellation) == 1;
                }));
                EXPECT_TRUE(controller_->runControl().MaxModeOn());
                controller_->OnCommand(id::kStop, kClicked);
                break;
            case End::kRunEndsByItself:
                link_.SetSendResult(6, "not connected");
                ASSERT_TRUE(WaitFor([&] {
                    handleNotifications();
                    return !controller_->Running() && !controller_->runControl().MaxModeOn();
                }));
                break;
        }
        EXPECT_EQ(model_.Text(id::kTransPerSecond), "20");
        EXPECT_EQ(run_->settings.transPerSecond.load(), 20);
        EXPECT_EQ(Setting("trans-per-second"), "20");
        EXPECT_FALSE(model_.Checked(id::kMax));

        // The next run without MAX: its Start line and its sending rate are the rate set.
        link_.SetSendResult(0);
        controller_->OnCommand(id::kStart, kClicked);
        ASSERT_TRUE(controller_->Running());
        const std::vector<std::string> log = StampedTexts("transactions.log");
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(StartsWith(log.back(), "Start transaction send: \t\t\tTransId="));
        EXPECT_NE(log.back().find(", \t\t\tTransPerSec=20, "), std::string::npos) << log.back();
        EXPECT_EQ(run_->settings.transPerSecond.load(), 20);
        controller_->Close();
        EXPECT_EQ(Setting("trans-per-second"), "20");
    }
}

// MAX within half a second of typing a rate: the typed rate, clamped as its commit would
// clamp it, is what the search starts from and what max mode gives back at its end.
TEST_F(MainDialogControllerTest, MaxTakesARateTypedBeforeTheCommitTimerFired) {
    Open("trans-per-second=100\nmax-limit=100000\n");
    controller_->OnCommand(id::kStart, kClicked);
    struct Case {
        const char* typed;
        int32_t rate;
    } cases[] = {{"150", 150}, {"40000", 30000}};
    for (const Case& c : cases) {
        model_.SetText(id::kTransPerSecond, c.typed);
        controller_->OnCommand(id::kTransPerSecond, kEditChange);
        ClickBox(id::kMax, true);
        EXPECT_EQ(host_.running.count(edit_timer::kRateCommit), 0u) << c.typed;
        EXPECT_EQ(controller_->runControl().maxMode().RateBeforeMax(), c.rate) << c.typed;
        ClickBox(id::kMax, false);
        EXPECT_EQ(run_->settings.transPerSecond.load(), c.rate) << c.typed;
        EXPECT_EQ(model_.Text(id::kTransPerSecond), std::to_string(c.rate)) << c.typed;
    }
    controller_->OnCommand(id::kStop, kClicked);
    EXPECT_EQ(Setting("trans-per-second"), "30000");
}

TEST_F(MainDialogControllerTest, CloseTakesWhatWasTypedBeforeTheCommitTimerFired) {
    Open("trans-per-second=5\ntrans-threshold=100\n");
    // 40000 is above the limit and 7 within it, so the close has to clamp one value and take the
    // other as typed.
    model_.SetText(id::kTransPerSecond, "40000");
    controller_->OnCommand(id::kTransPerSecond, kEditChange);
    model_.SetText(id::kTransThreshold, "7");
    controller_->OnCommand(id::kTransThreshold, kEditChange);
    // Both commits are still due; OnTimer is not called in this test.
    ASSERT_EQ(host_.running.size(), 2u);

    controller_->Close();
    EXPECT_TRUE(host_.running.empty());
    EXPECT_EQ(model_.Text(id::kTransPerSecond), "30000");
    // The saved rate is the clamped one, so the commit must come before the save. The report
    // checked below needs it first as well.
    EXPECT_EQ(Setting("trans-per-second"), "30000");
    EXPECT_EQ(Setting("trans-threshold"), "7");
    EXPECT_EQ(Count(ReadFile("stat.log"), std::string(kReportRateLine) + "30000\n"), 1u);
}

}  // namespace
}  // namespace strellix
