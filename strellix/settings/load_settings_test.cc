/*
 * Runs the settings loader and savers against small ini files written by the tests, with a fake
 * terminal link, an in-memory dialog model and a sink that collects warnings. A typical test
 * builds the file text from Usable, makes it the settings file through UseFile or Load, and then
 * compares the settings block, the current sender, the recorded terminal calls and the error text.
 * The expectations also pin the order of the load steps, because a failed step must leave the
 * values of later steps as they were. The path override lives outside the fixture, so TearDown
 * clears it after a test.
 */
#include "strellix/settings/load_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "strellix/platform/profile.h"
#include "strellix/platform/program_path.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/settings_warnings.h"
#include "strellix/settings/test_files.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/fake_terminal_link.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

namespace msg = settings_messages;

// An absolute terminal folder on every system.
#ifdef _WIN32
const std::string kTerminal = "C:\\terminal";
#else
// An absolute folder reaches the terminal link unchanged, so tests can compare "CONNECT " +
// kTerminal exactly. A relative one would be joined to the folder of the settings file first.
const std::string kTerminal = "/terminal";
#endif
// STEP is written with a decimal comma, so each load that accepts this table also shows that the
// loader takes that notation. This constant must stay above kClasses, whose initializer copies it.
const std::string kSecurity =
    "SCALE=2\nMIN_BUY=100\nMAX_BUY=110\nMIN_SELL=105\nMAX_SELL=115\nSTEP=0,01\n";
// The text opens with [CLASSES], which ends whatever section stands before it, so keys meant for
// [GENERAL] have to be placed ahead of it. The quantity limits stand in the class section [TQBR],
// not in [TQBR_SBER], and apply to the security from there.
const std::string kClasses =
    "[CLASSES]\nc=TQBR\n[TQBR]\nSECS=SBER\nACCOUNT=L01\nMIN_QTY=1\nMAX_QTY=10\n[TQBR_SBER]\n" +
    kSecurity;
// The smallest usable settings file, with `general` added to [GENERAL].
std::string Usable(const std::string& general = "") {
    // `general` must end with a line break, or its last line would run into [CLASSES]. It follows
    // TALVO and kill-order-percent, and the earlier of two equal keys wins, so it cannot replace
    // those two; a test that needs that puts its line first.
    return "[GENERAL]\nTALVO=" + kTerminal + "\nkill-order-percent=10\n" + general + kClasses;
}

// Every test starts from the state of a fresh program: defaults, TRANS_ID 1, an empty
// sender, a fake terminal and an empty dialog model.
class LoadSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { FreshProgram(); }
    // The override is set through a free function and would outlive the fixture, leaving the next
    // test with the file of this one.
    void TearDown() override { SetSettingsPathOverride(""); }

    // The state of a program that has just started, with the warnings collected in warnings_.
    void FreshProgram() {
        // The new block must exist before the sink is set, because settings() dereferences block_.
        // The fake terminal and the dialog model are not replaced here, so calls recorded earlier
        // stay in link_.
        block_ = std::make_unique<SettingsBlock>();
        senders_.Replace();
        warnings_.clear();
        settings().warnings.SetSink([this](const std::string& text) { warnings_.push_back(text); });
    }
    // FreshProgram destroys the block behind this reference, so a test that calls FreshProgram
    // again must not go on using a reference it took before.
    SettingsBlock& settings() { return *block_; }

    // Makes `content` the settings file and loads it.
    bool Load(const std::string& content, bool firstLoad, std::string* error = nullptr) {
        // The file and the path override must be in place before LoadSettings runs, since the
        // loader takes no path argument and asks SettingsPath for it.
        UseFile(content);
        std::string text;
        bool ok = LoadSettings(firstLoad, settings(), link_, *senders_.Current(), text);
        // The text is handed over on success as well, because a load that succeeds may still
        // report rejected classes.
        if (error != nullptr) *error = text;
        return ok;
    }
    // Returns the path so that a test can read the file back or change a key in it between two
    // loads.
    std::string UseFile(const std::string& content) {
        std::string path = WriteTestFile(content);
        SetSettingsPathOverride(path);
        return path;
    }

    strellix::FakeTerminalLink link_;
    strellix::InMemoryDialogModel model_;
    // Declared before block_, so it is destroyed after it: the sink stored in the block writes
    // into this vector and must not outlive it.
    std::vector<std::string> warnings_;
    std::unique_ptr<SettingsBlock> block_;
    // Replace installs an empty sender, which lets a test tell classes read by the load at hand
    // from those left by an earlier one.
    SenderSlot senders_;
};

TEST_F(LoadSettingsTest, WithoutAFileTheDefaultsHoldAndReloadAsksForTheTerminal) {
    std::string path = (std::filesystem::current_path() / "absent.ini").string();
    // Removing a file that does not exist is not an error, so this works on a first run as well as
    // after a run that left the file behind.
    std::filesystem::remove(path);
    SetSettingsPathOverride(path);
    std::string error;
    EXPECT_FALSE(LoadSettings(true, settings(), link_, *senders_.Current(), error));
    EXPECT_EQ(error, msg::kNoTerminalDirectory);
    const SettingsBlock& s = settings();
    EXPECT_EQ(s.appTitle, "Strellix");
    EXPECT_EQ(s.transPerSecond, 50);
    EXPECT_EQ(s.transThreshold, 100);
    EXPECT_TRUE(s.calcOrdersStat && s.sendNewOrder && s.killOrders);
    EXPECT_FALSE(s.writeLog || s.writeOrdersToLog || s.writeTransactionsToLog || s.writeToErrorLog);

    // The reload stops at the missing TALVO, which comes before the connect step. That is why the
    // failure arrives as a message box while the terminal link records no call at all.
    EXPECT_FALSE(RefreshSettings(settings(), model_, link_, *senders_.Current()));
    auto box = model_.TakeNotification();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->kind, strellix::Notification::Kind::kMessageBox);
    EXPECT_EQ(box->messageBox.text, msg::kNoTerminalDirectory);
    EXPECT_EQ(box->messageBox.caption, "Error");
    EXPECT_EQ(box->messageBox.icon, strellix::MessageBoxIcon::kError);
    EXPECT_TRUE(box->messageBox.ownedByMainWindow);
    EXPECT_TRUE(link_.Calls().empty());
}

TEST_F(LoadSettingsTest, GeneralKeysGetTheirDefaultsAndLimits) {
    using Get = std::function<double()>;
    // The getters capture this reference, so the block has to stay the same object for the whole
    // table. The loop therefore uses Reset, which works in place, and not FreshProgram.
    SettingsBlock& s = settings();
    struct Case {
        const char* line;  // added to [GENERAL]; "" checks the default
        // Returning double lets integers, flags and the fractional kill-order-percent share one
        // table. A 32-bit integer converts to double without loss, so the comparison stays exact
        // for them.
        Get get;
        double expected;
    } cases[] = {
        {"", [&] { return s.statLogTimeout.load(); }, 1},
        {"stat-log-timeout=0", [&] { return s.statLogTimeout.load(); }, 1},
        {"stat-log-timeout=5", [&] { return s.statLogTimeout.load(); }, 5},
        {"", [&] { return s.maxStatLogTimeout.load(); }, 1},
        {"max-stat-log-timeout=-4", [&] { return s.maxStatLogTimeout.load(); }, 1},
        {"", [&] { return s.sendTransApproach.load(); }, 1},
        {"send-trans-approach=0", [&] { return s.sendTransApproach.load(); }, 1},
        {"send-trans-approach=3", [&] { return s.sendTransApproach.load(); }, 3},
        {"", [&] { return s.transCountIncrement.load(); }, 0},
        {"trans-count-increment=-3", [&] { return s.transCountIncrement.load(); }, 0},
        {"trans-count-increment=25", [&] { return s.transCountIncrement.load(); }, 25},
        {"", [&] { return s.transCountIncrementInterval.load(); }, 0},
        {"trans-count-increment-interval=-1", [&] { return s.transCountIncrementInterval.load(); },
         0},
        {"trans-count-increment-interval=10", [&] { return s.transCountIncrementInterval.load(); },
         10},
        {"", [&] { return s.timeShift.load(); }, 0},
        {"time-shift=15", [&] { return s.timeShift.load(); }, 0},
        {"time-shift=-13", [&] { return s.timeShift.load(); }, 0},
        {"time-shift=14", [&] { return s.timeShift.load(); }, 14},
        {"time-shift=-12", [&] { return s.timeShift.load(); }, -12},
        {"", [&] { return s.normalRangeShiftLeft.load(); }, 11},
        {"", [&] { return s.normalRangeShiftRight.load(); }, -11},
        {"normal-range-shift-right=-30", [&] { return s.normalRangeShiftRight.load(); }, -30},
        {"", [&] { return s.maxTransCountIncrementInterval.load(); }, 1},
        {"max-trans-count-increment-interval=0",
         [&] { return s.maxTransCountIncrementInterval.load(); }, 0},
        {"", [&] { return s.maxLimit.load(); }, 50},
        {"max-limit=-5", [&] { return s.maxLimit.load(); }, 0},
        {"max-limit=0", [&] { return s.maxLimit.load(); }, 0},
        {"max-limit=80", [&] { return s.maxLimit.load(); }, 80},
        {"", [&] { return s.ignoreOrdersOnRestart.load(); }, 1},
        {"ignore-orders-on-restart=0", [&] { return s.ignoreOrdersOnRestart.load(); }, 0},
        {"", [&] { return s.maxDuration.load(); }, 60},
        {"max-duration=5", [&] { return s.maxDuration.load(); }, 5},
        {"", [&] { return s.cancelOrdersAfterMax.load(); }, 1},
        {"cancel-orders-after-max=0", [&] { return s.cancelOrdersAfterMax.load(); }, 0},
        {"cancel-orders-after-max=-2", [&] { return s.cancelOrdersAfterMax.load(); }, 1},
        {"", [&] { return s.pacing.load(); }, 0},
        {"pacing=even", [&] { return s.pacing.load(); }, 1},
        {"pacing= Even ", [&] { return s.pacing.load(); }, 1},
        {"pacing=burst", [&] { return s.pacing.load(); }, 0},
        {"pacing=evenly", [&] { return s.pacing.load(); }, 0},
        {"", [&] { return s.writeResults.load() ? 1 : 0; }, 0},
        {"write-results=1", [&] { return s.writeResults.load() ? 1 : 0; }, 1},
        {"", [&] { return s.killOrderPercent.load(); }, 10},
        {"kill-order-percent=12,5", [&] { return s.killOrderPercent.load(); }, 12.5},
    };
    for (const Case& c : cases) {
        // Without the reset, a value left by the previous case could pass for the default: after
        // max-limit=80, for example, a case that expects 50 has to start from a clean block.
        s.Reset();
        std::string general = std::string(c.line) + "\n";
        // A repeated key: the earlier line wins, so the case's line goes first.
        std::string content = "[GENERAL]\n" + general + Usable().substr(10);
        // The header "[GENERAL]\n" is 10 characters long, so substr(10) drops it from Usable and
        // the case's line lands directly below the new header. With kill-order-percent=12,5 the
        // file then holds 12,5 before 10, and 12.5 is the value read.
        std::string error;
        ASSERT_TRUE(Load(content, true, &error)) << c.line << ": " << error;
        EXPECT_DOUBLE_EQ(c.get(), c.expected) << c.line;
    }
}

// A first load takes the window's keys from the file, and a reload leaves them alone. The flags
// written as 2 and -1 are expected to be on, so a flag is on for values other than 0 and 1 too,
// and the blanks around AppTitle are dropped.
TEST_F(LoadSettingsTest, WindowKeysAreReadOnlyByTheFirstLoad) {
    const std::string general =
        "AppTitle=  Load test  \ntrans-per-second=70\ntrans-threshold=900\n"
        "calc-orders-stat=0\nsend-new-order=0\nkill-orders=0\nwrite-log=1\n"
        "write-orders-to-log=2\nwrite-transactions-to-log=-1\nwrite-to-error-log=1\n";
    ASSERT_TRUE(Load(Usable(general), true));
    SettingsBlock& s = settings();
    EXPECT_EQ(s.appTitle, "Load test");
    EXPECT_EQ(s.transPerSecond, 70);
    EXPECT_EQ(s.transThreshold, 900);
    EXPECT_FALSE(s.calcOrdersStat || s.sendNewOrder || s.killOrders);
    EXPECT_TRUE(s.writeLog && s.writeOrdersToLog && s.writeTransactionsToLog && s.writeToErrorLog);

    // The window changes them; a reload keeps the window's values.
    s.transPerSecond = 5;
    // Both changed values differ from the file, which says 70 and 0, so a reload that read these
    // keys again would be noticed.
    s.sendNewOrder = true;
    ASSERT_TRUE(Load(Usable(general), false));
    EXPECT_EQ(s.transPerSecond, 5);
    EXPECT_TRUE(s.sendNewOrder);
    EXPECT_EQ(s.transThreshold, 900);
}

// The cases follow the order of the steps: terminal folder, kill-order-percent, classes. Messages
// of rejected classes are joined by line breaks in the order of the class list, and the general
// "no classes" message comes last. For c=A|B, A lacks SECS and B names a security without a
// section, which gives three lines.
TEST_F(LoadSettingsTest, FailuresGiveTheirMessages) {
    const std::string noClasses = msg::kNoClasses;
    struct Case {
        const char* what;
        std::string content;
        std::string error;
    } cases[] = {
        {"no TALVO", "[GENERAL]\nkill-order-percent=10\n" + kClasses, msg::kNoTerminalDirectory},
        {"empty TALVO", "[GENERAL]\nTALVO=\nkill-order-percent=10\n" + kClasses,
         msg::kNoTerminalDirectory},
        {"no kill-order-percent", "[GENERAL]\nTALVO=x\n" + kClasses, msg::kNoKillOrderPercent},
        {"kill-order-percent -1", "[GENERAL]\nTALVO=x\nkill-order-percent=-1\n" + kClasses,
         msg::kNoKillOrderPercent},
        {"empty kill-order-percent", "[GENERAL]\nTALVO=x\nkill-order-percent=\n" + kClasses,
         msg::kNoKillOrderPercent},
        {"no [CLASSES]", "[GENERAL]\nTALVO=x\nkill-order-percent=10\n", noClasses},
        {"empty [CLASSES]", "[GENERAL]\nTALVO=x\nkill-order-percent=10\n[CLASSES]\n", noClasses},
        {"only class has no SECS",
         "[GENERAL]\nTALVO=x\nkill-order-percent=10\n[CLASSES]\nc=TQBR\n[TQBR]\nACCOUNT=L\n",
         std::string(msg::kNoSecsBefore) + "TQBR" + msg::kNoSecsAfter + "\n" + noClasses},
        {"only security lacks STEP",
         "[GENERAL]\nTALVO=x\nkill-order-percent=10\n[CLASSES]\nc=TQBR\n[TQBR]\nSECS=SBER\n"
         "ACCOUNT=L\n[TQBR_SBER]\nSCALE=2\nMIN_BUY=1\nMAX_BUY=2\nMIN_SELL=1\nMAX_SELL=2\n",
         std::string(msg::kNoSecurityBefore) + "TQBR" + msg::kNoSecurityAfter + "\n" + noClasses},
        {"two classes rejected",
         "[GENERAL]\nTALVO=x\nkill-order-percent=10\n[CLASSES]\nc=A|B\n[B]\nSECS=S\n",
         std::string(msg::kNoSecsBefore) + "A" + msg::kNoSecsAfter + "\n" + msg::kNoSecurityBefore +
             "B" + msg::kNoSecurityAfter + "\n" + noClasses},
    };
    for (const Case& c : cases) {
        for (bool firstLoad : {true, false}) {
            // A load that fails early does not clear the sender's classes, so each run gets an
            // empty sender and owes nothing to the run before.
            senders_.Replace();
            std::string error;
            EXPECT_FALSE(Load(c.content, firstLoad, &error)) << c.what;
            EXPECT_EQ(error, c.error) << c.what << (firstLoad ? " (first load)" : " (reload)");
        }
    }
}

TEST_F(LoadSettingsTest, AFailingStepLeavesLaterKeysAlone) {
    // Without TALVO only the first-load keys are read.
    ASSERT_FALSE(Load("[GENERAL]\ntrans-per-second=70\nmax-limit=80\n", true));
    // The rate belongs to the first-load keys, which are read before TALVO is checked, while
    // max-limit comes after it and keeps its default of 50.
    EXPECT_EQ(settings().transPerSecond, 70);
    EXPECT_EQ(settings().maxLimit, 50);
    EXPECT_EQ(senders_.Current()->terminalDirectory, "");

    // Without kill-order-percent the keys up to cancel-orders-after-max are read, but not
    // first-trans-id, and nothing connects.
    const std::string path =
        UseFile("[GENERAL]\nTALVO=x\nmax-limit=80\nfirst-trans-id=500\n" + kClasses);
    std::string error;
    ASSERT_FALSE(LoadSettings(false, settings(), link_, *senders_.Current(), error));
    // A relative terminal folder is taken from the settings file's folder.
    EXPECT_EQ(senders_.Current()->terminalDirectory,
              std::filesystem::path(path).parent_path().string() +
                  strellix::platform::PathSeparator() + "x");
    // This bounds the failing step from both sides: max-limit is read before kill-order-percent is
    // checked, and first-trans-id, the connect and the classes come after it. So 80 is stored, yet
    // the next TRANS_ID stays 1 and not 500.
    EXPECT_EQ(settings().maxLimit, 80);
    EXPECT_EQ(settings().nextTransId, 1u);
    EXPECT_TRUE(link_.Calls().empty());
    EXPECT_TRUE(senders_.Current()->classes.empty());
}

// The key counts only while the next TRANS_ID is still 1; a block that stands at 5 keeps 5, so
// identifiers already used are not handed out again. Accepted values span the unsigned 32-bit
// range: 4294967295 is taken, while 4294967296 and -5 leave 1 in place. For "1000,9" the leading
// whole number 1000 is used.
TEST_F(LoadSettingsTest, FirstTransIdIsTakenOnlyBeforeAnythingWasSent) {
    struct Case {
        const char* value;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {"1000", 1, 1000},    {"1000", 5, 5}, {"1000,9", 1, 1000}, {"4294967295", 1, 4294967295u},
        {"4294967296", 1, 1}, {"-5", 1, 1},   {"abc", 1, 1},       {"-1", 1, 1},
        {"0", 1, 0},
    };
    for (const Case& c : cases) {
        // Set for each case, because the load before may have moved it away from 1, and the key
        // would then be ignored.
        settings().nextTransId = c.before;
        ASSERT_TRUE(Load(Usable(std::string("first-trans-id=") + c.value + "\n"), true));
        EXPECT_EQ(settings().nextTransId, c.after) << c.value;
    }
    settings().nextTransId = 1;
    ASSERT_TRUE(Load(Usable(), true));
    EXPECT_EQ(settings().nextTransId, 1u);
}

TEST_F(LoadSettingsTest, ReloadConnectsWithTheTerminalDirectory) {
    ASSERT_TRUE(Load(Usable(), true));
    // Order statistics are on by default, so even a first load, which does not connect, subscribes
    // the accepted security.
    EXPECT_EQ(link_.Calls(), std::vector<std::string>{"SUBSCRIBE TQBR SBER"});

    // Results 0 and 4 both count as connected, and the load goes on to the classes. The expected
    // list also fixes the order: the connect comes before the first subscription.
    for (int32_t result : {0, 4}) {
        link_.ClearCalls();
        link_.SetConnectResult(result);
        EXPECT_TRUE(Load(Usable(), false)) << result;
        EXPECT_EQ(link_.Calls(),
                  (std::vector<std::string>{"CONNECT " + kTerminal, "SUBSCRIBE TQBR SBER"}));
    }

    // With an empty sender, the check for empty classes below proves that a failed connect ends
    // the load before the classes are read. The terminal folder is already stored by then.
    senders_.Replace();
    link_.SetConnectResult(2, "Terminal folder not found");
    std::string error;
    EXPECT_FALSE(Load(Usable(), false, &error));
    // The library's text does not name the folder: the message adds it.
    EXPECT_EQ(error, "Terminal folder not found (TALVO = " + kTerminal + ")");
    EXPECT_TRUE(senders_.Current()->classes.empty());
    EXPECT_EQ(senders_.Current()->terminalDirectory, kTerminal);
}

TEST_F(LoadSettingsTest, ClassesThatDoNotFitTheBufferFailTheLoad) {
    // Leaves one accepted class in the sender, so the end of the test can show that a class list
    // which does not fit fails the load without removing the classes held before.
    ASSERT_TRUE(Load(Usable(), false));
    ASSERT_EQ(senders_.Current()->classes.size(), 1u);

    // About 40,000 characters of class lists: more than the 32,768-byte buffer.
    std::string huge = "[GENERAL]\nTALVO=x\nkill-order-percent=10\n[CLASSES]\n";
    // A line takes 97 to 99 characters with its line break, 39,490 in all. Shortening the names or
    // the count must keep the total above the buffer size, or the load would fail for another
    // reason.
    for (int i = 0; i < 400; ++i) {
        huge += "line" + std::to_string(i) + "=" + std::string(90, 'A') + "\n";
    }
    std::string error;
    EXPECT_FALSE(Load(huge, false, &error));
    EXPECT_EQ(error, msg::kNoClasses);
    ASSERT_EQ(senders_.Current()->classes.size(), 1u);
    EXPECT_EQ(senders_.Current()->classes[0].code, "TQBR");
}

TEST_F(LoadSettingsTest, RefreshTakesTheCheckBoxesOfTheWindow) {
    SettingsBlock& s = settings();
    // All three boxes are set against the file, which says 1, 0 and 0, so the checks below can
    // tell the window's values from the file's.
    model_.SetChecked(strellix::control_id::kCalcOrdersStat, false);
    model_.SetChecked(strellix::control_id::kWriteTransactionsToLog, true);
    model_.SetChecked(strellix::control_id::kWriteOrdersToLog, true);
    UseFile(Usable("calc-orders-stat=1\nwrite-transactions-to-log=0\nwrite-orders-to-log=0\n"));
    ASSERT_TRUE(RefreshSettings(settings(), model_, link_, *senders_.Current()));
    EXPECT_FALSE(s.calcOrdersStat);
    EXPECT_TRUE(s.writeTransactionsToLog);
    EXPECT_TRUE(s.writeOrdersToLog);
    // With order statistics off nothing is subscribed.
    EXPECT_EQ(link_.Calls(), std::vector<std::string>{"CONNECT " + kTerminal});
    EXPECT_FALSE(model_.TakeNotification().has_value());
    // Switching order statistics off drops the subscriptions and not the classes: the security is
    // still loaded for trading.
    EXPECT_EQ(senders_.Current()->classes.size(), 1u);
}

TEST_F(LoadSettingsTest, RefreshReportsAFailedConnectInAMessageBox) {
    UseFile(Usable());
    // This text already names the terminal folder, so the message box must show it unchanged,
    // without the "(TALVO = ...)" ending that a text lacking the folder receives.
    link_.SetConnectResult(2, "No terminal in " + kTerminal);
    auto sender = senders_.Replace();
    EXPECT_FALSE(RefreshSettings(settings(), model_, link_, *sender));
    auto box = model_.TakeNotification();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->messageBox.text, "No terminal in " + kTerminal);
    EXPECT_EQ(box->messageBox.caption, "Error");
}

TEST_F(LoadSettingsTest, SaveWritesTheWindowKeysAndKeepsTheRest) {
    // The file already holds a rate of 70, so saving has to replace that line. A second line added
    // below it would be ignored, because the earlier of two equal keys wins.
    std::string path = UseFile(Usable("trans-per-second=70\n; operator note\n"));
    SettingsBlock& s = settings();
    s.transPerSecond = 1234;
    s.transThreshold = -7;
    s.calcOrdersStat = false;
    s.sendNewOrder = true;
    s.killOrders = false;
    s.writeLog = true;
    s.writeOrdersToLog = false;
    s.writeTransactionsToLog = true;
    s.writeToErrorLog = false;
    ASSERT_TRUE(SaveSettings(settings()));
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the identifier survives
    // the file only if it is both written and read as unsigned.
    settings().nextTransId = 4000000000u;
    ASSERT_TRUE(SaveFirstTransId(settings()));

    using strellix::platform::GetPrivateProfileStringA;
    struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"trans-per-second", "1234"}, {"trans-threshold", "-7"},
        {"calc-orders-stat", "0"},    {"send-new-order", "1"},
        {"kill-orders", "0"},         {"write-log", "1"},
        {"write-orders-to-log", "0"}, {"write-transactions-to-log", "1"},
        {"write-to-error-log", "0"},  {"first-trans-id", "4000000000"},
        {"TALVO", kTerminal.c_str()}, {"kill-order-percent", "10"},
    };
    for (const auto& e : expected) {
        char value[64];
        // The default "<missing>" tells a key that is absent from one that is present but empty,
        // which an empty default could not do.
        GetPrivateProfileStringA("GENERAL", e.key, "<missing>", value, sizeof value, path.c_str());
        EXPECT_STREQ(value, e.value) << e.key;
    }
    // The instrument table is still there.
    s.Reset();
    // first-trans-id is taken from the file only while the next TRANS_ID is 1, so it has to be set
    // back before the load that should bring 4000000000 in.
    settings().nextTransId = 1;
    std::string error;
    // This must be a first load, since a reload does not read the rate. Its success also shows
    // that saving kept the class sections, because a load without a usable class fails.
    EXPECT_TRUE(LoadSettings(true, settings(), link_, *senders_.Replace(), error)) << error;
    EXPECT_EQ(s.transPerSecond, 1234);
    EXPECT_EQ(settings().nextTransId, 4000000000u);
}

TEST_F(LoadSettingsTest, SettingsPathIsBesideTheProgramUnlessOverridden) {
    SetSettingsPathOverride("");
    std::filesystem::path path = SettingsPath();
    EXPECT_EQ(path.filename().string(), "settings.ini");
    // The check looks for the test program itself in the folder of the path, with or without .exe,
    // so it depends on the name under which this test is built.
    std::filesystem::path program = path.parent_path() / "strellix_settings_test";
    EXPECT_TRUE(std::filesystem::exists(program) ||
                std::filesystem::exists(program.string() + ".exe"))
        << path;

    // A relative override is resolved against the working folder, unlike a relative TALVO, which
    // is resolved against the folder of the settings file.
    SetSettingsPathOverride("relative.ini");
    EXPECT_EQ(SettingsPath(), (std::filesystem::current_path() / "relative.ini").string());
}

TEST_F(LoadSettingsTest, TheExampleSettingsLoad) {
    const char* sourceDir = std::getenv("TEST_DATA_DIR");
    // Whoever runs the test has to set TEST_DATA_DIR. The check must end the test here, because
    // building a std::string from a null pointer is undefined.
    ASSERT_NE(sourceDir, nullptr);
    SetSettingsPathOverride(std::string(sourceDir) + "/../../examples/strellix/settings.ini");
    std::string error;
    ASSERT_TRUE(LoadSettings(false, settings(), link_, *senders_.Current(), error)) << error;
    // A load can succeed and still report rejected classes, so the empty text is what shows that
    // no class of the example was turned down.
    EXPECT_EQ(error, "");
    const std::vector<ClassInfo>& classes = senders_.Current()->classes;
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].code, "TQBR");
    EXPECT_EQ(classes[0].securities.size(), 3u);
    EXPECT_EQ(classes[1].code, "EQBR");
    EXPECT_EQ(classes[2].code, "SPBFUT");
    EXPECT_EQ(classes[2].securities.size(), 2u);
    // Relative to the settings file, not to the working folder of the test.
    EXPECT_EQ(senders_.Current()->terminalDirectory,
              std::string(sourceDir) + "/../../examples/strellix" +
                  strellix::platform::PathSeparator() + "../terminal");
    // The map is keyed by the rate from which an increment applies, while the setting's text puts
    // the increment first: the entry {1000, 100} corresponds to "100,1000".
    EXPECT_EQ(senders_.Current()->rateIncrements,
              (std::map<int32_t, int32_t>{{0, 50}, {1000, 100}, {5000, 200}}));
}

// A value that is not a number or lies outside its setting's range keeps the program's rule,
// and the operator is told: the setting, the text read and the value used.
TEST_F(LoadSettingsTest, BadValuesKeepTheirRulesAndAreWarnedAbout) {
    // Each warning quotes the text as read and the value that takes effect. Text after a number is
    // not stripped as a comment: "200 ; the rate" is reported whole, and its leading 200 is used.
    struct Case {
        const char* line;
        const char* warning;  // "" for none
    } cases[] = {
        {"trans-per-second=abc",
         "WARNING: setting trans-per-second = \"abc\" is not a whole number; 1 is used."},
        {"trans-per-second=50000",
         "WARNING: setting trans-per-second = \"50000\" is outside 1..30000; 30000 is used."},
        {"trans-per-second=200 ; the rate",
         "WARNING: setting trans-per-second = \"200 ; the rate\" is not a whole number; 200 is "
         "used."},
        {"trans-threshold=0",
         "WARNING: setting trans-threshold = \"0\" is outside 1..100000; 1 is used."},
        {"write-log=yes",
         "WARNING: setting write-log = \"yes\" is not a whole number; 0 (off) is used."},
        {"kill-orders=2x",
         "WARNING: setting kill-orders = \"2x\" is not a whole number; 1 (on) is used."},
        {"stat-log-timeout=0", "WARNING: setting stat-log-timeout = \"0\" is below 1; 1 is used."},
        {"max-stat-log-timeout=-4",
         "WARNING: setting max-stat-log-timeout = \"-4\" is below 1; 1 is used."},
        {"send-trans-approach=7",
         "WARNING: setting send-trans-approach = \"7\" is outside 1..3; 1 is used."},
        {"trans-count-increment=-3",
         "WARNING: setting trans-count-increment = \"-3\" is below 0; 0 is used."},
        {"trans-count-increment-interval=-1",
         "WARNING: setting trans-count-increment-interval = \"-1\" is below 0; 0 is used."},
        {"time-shift=15", "WARNING: setting time-shift = \"15\" is outside -12..14; 0 is used."},
        {"normal-range-shift-left=1x",
         "WARNING: setting normal-range-shift-left = \"1x\" is not a whole number; 1 is used."},
        {"max-limit=-5", "WARNING: setting max-limit = \"-5\" is below 0; 0 is used."},
        {"max-orders-queue=0",
         "WARNING: setting max-orders-queue = \"0\" is below 1; 1000000 is used."},
        {"pacing=evenly",
         "WARNING: setting pacing = \"evenly\" is neither burst nor even; burst is used."},
        {"max-duration=1.5",
         "WARNING: setting max-duration = \"1.5\" is not a whole number; 1 is used."},
        {"max-trans-count-increment=x",
         "WARNING: setting max-trans-count-increment = \"x\" is neither a whole number nor a "
         "list of increment,rate pairs; 10,0 is used."},
        {"max-trans-count-increment=5,0|9,500|x",
         "WARNING: setting max-trans-count-increment = \"5,0|9,500|x\" is neither a whole number "
         "nor a list of increment,rate pairs; 5,0|9,500 is used."},
        {"first-trans-id=abc",
         "WARNING: setting first-trans-id = \"abc\" is not a number; 1 is used."},
        {"first-trans-id=1000,9",
         "WARNING: setting first-trans-id = \"1000,9\" is not a whole number; 1000 is used."},
        {"first-trans-id=-5",
         "WARNING: setting first-trans-id = \"-5\" is outside 0..4294967295; 1 is used."},
        // Good values, and empty ones (the default), say nothing.
        {"trans-per-second=30000", ""},
        {"trans-per-second=", ""},
        {"time-shift=-12", ""},
        {"send-trans-approach= 3 ", ""},
        {"max-limit=0", ""},
        {"normal-range-shift-right=-2147483648", ""},
        {"max-trans-count-increment=50,0|100,1000", ""},
        {"max-trans-count-increment=7", ""},
        {"first-trans-id=1000", ""},
        {"write-log=2", ""},
    };
    for (const Case& c : cases) {
        // Warnings are held back for a text already reported, so each case starts with a new block
        // and an empty list.
        FreshProgram();
        ASSERT_TRUE(Load(Usable(std::string(c.line) + "\n"), true)) << c.line;
        std::vector<std::string> expected;
        if (*c.warning != '\0') expected.push_back(c.warning);
        // Comparing the whole list makes a second, unexpected warning fail the case too, and for a
        // good value it requires silence.
        EXPECT_EQ(warnings_, expected) << c.line;
    }

    // A table whose orders can only be refused: no quantity above 0 for a security.
    FreshProgram();
    const std::string quantity = "MIN_QTY=1\nMAX_QTY=10\n";
    std::string noQuantity = Usable();
    // The limits are cut out of the class section, and [TQBR_SBER] has none of its own, so the
    // maximum falls to 0. If kClasses changes so that this text is not found, erase throws
    // std::out_of_range instead of testing the wrong file.
    noQuantity.erase(noQuantity.find(quantity), quantity.size());
    // The load still succeeds: a security without a usable quantity is reported, not rejected.
    ASSERT_TRUE(Load(noQuantity, true));
    EXPECT_EQ(warnings_,
              std::vector<std::string>{
                  "WARNING: setting [TQBR_SBER] MAX_QTY = \"0\" leaves no quantity above "
                  "0 (MIN_QTY and MAX_QTY are in neither [TQBR_SBER] nor [TQBR]): the "
                  "terminal refuses every new order of it; 0 is used."});

    // The values are those of the rules all the same.
    FreshProgram();
    ASSERT_TRUE(Load(Usable("trans-per-second=abc\nstat-log-timeout=0\ntime-shift=15\n"
                            "kill-order-percent=12,5x\n"),
                     true));
    // The block keeps the 0 that "abc" reads as, although the warning names 1, so code that takes
    // the rate straight after a load must expect 0.
    EXPECT_EQ(settings().transPerSecond, 0);  // the window makes it 1
    EXPECT_EQ(settings().statLogTimeout, 1);
    EXPECT_EQ(settings().timeShift, 0);
}

TEST_F(LoadSettingsTest, ASettingIsWarnedAboutOncePerText) {
    settings().warnings.SetSink(nullptr);  // no sink: the first load's warnings wait for one
    warnings_.clear();
    const std::string path = UseFile(Usable("max-limit=-5\n"));
    std::string error;
    ASSERT_TRUE(LoadSettings(true, settings(), link_, *senders_.Current(), error)) << error;
    // Setting a sink delivers the warnings that were waiting, which is why one is present before
    // any further load.
    settings().warnings.SetSink([this](const std::string& text) { warnings_.push_back(text); });
    ASSERT_EQ(warnings_.size(), 1u);

    // Every reload reads the same text: no new warning.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LoadSettings(false, settings(), link_, *senders_.Current(), error));
    EXPECT_EQ(warnings_.size(), 1u);
    // Another bad text warns again; a good one is quiet; the bad one again warns again.
    const char* texts[] = {"-6", "-6", "10", "-6"};
    // Counting from the one warning so far, the first -6 adds a second, the repeated -6 adds none,
    // 10 is valid and clears the memory of the bad text, and the last -6 adds a third.
    for (const char* text : texts) {
        // The key is changed in the same file, so the override set earlier still points to it and
        // the next reload reads the new text.
        ASSERT_TRUE(strellix::platform::WritePrivateProfileStringA("GENERAL", "max-limit", text,
                                                                   path.c_str()));
        ASSERT_TRUE(LoadSettings(false, settings(), link_, *senders_.Current(), error));
    }
    EXPECT_EQ(warnings_, (std::vector<std::string>{
                             "WARNING: setting max-limit = \"-5\" is below 0; 0 is used.",
                             "WARNING: setting max-limit = \"-6\" is below 0; 0 is used.",
                             "WARNING: setting max-limit = \"-6\" is below 0; 0 is used.",
                         }));
}

}  // namespace

}  // namespace strellix
