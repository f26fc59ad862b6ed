/*
 * Checks the exact text the event journal writes, by comparing strellix.log lines, or the text of
 * a single entry, with literal strings. A fixture fills an in-memory dialog model and a set of
 * source functions with known figures, and a fixed clock makes the time stamp predictable, so
 * whole lines can be compared. Tests change the model or the figures, raise an entry through the
 * journal, then close the file and read it back. Some tests also take the posted notifications
 * from the model and hand them back to the journal, as the window thread would. The last test lets
 * two threads write to one journal.
 */
#include "strellix/measure/event_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

namespace id = control_id;
namespace code = notification_code;

// Must match FixedMoment: 1709647629 is 19787 whole days of 86400 seconds plus 50829 seconds,
// which is 14:07:09, and the 42 becomes ".042". Change both together.
constexpr char kStamp[] = "2024/03/05 14:07:09.042";

LocalMoment FixedMoment() { return LocalMoment{1709647629, 42}; }  // 2024/03/05 14:07:09

// Returns an empty string when the file does not exist, so a missing journal and an empty one look
// the same to the callers.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Atomic because the maxSearching source reads it from whichever thread builds a snapshot. It
// outlives a single test, so SetUp puts it back to true.
std::atomic<bool> searching{true};

// The journal keeps a reference to the model, and its sources read the figures through the
// fixture's pointer. For that reason journal_ is declared last: it is built after everything it
// uses and destroyed before it.
class EventJournalTest : public ::testing::Test {
protected:
    static constexpr const char* kPath = "ej_strellix.log";

    void SetUp() override {
        // Open appends, so a file left over from an earlier test would add its lines to this
        // one's.
        std::remove(kPath);
        searching = true;
        // The dialog as the settings of the example leave it.
        model_.SetNumber(id::kTransPerSecond, 200);
        model_.SetNumber(id::kTransThreshold, 100);
        lastSecond_ = 199;
        queue_ = 12;
        // These four boxes are the ON items of the expected snapshot; the boxes left unchecked
        // give its OFF items.
        for (int box : {id::kSendNewOrder, id::kKillOrders, id::kCalcOrdersStat, id::kWriteLog}) {
            model_.SetChecked(box, true);
        }
        JournalSources sources;
        sources.maxSearching = [] { return searching.load(); };
        sources.normalRangesReport = [] {
            return std::string("[T] ; normal-mode ranges:\nRange_1 = 10:00:00-10:05:00\n");
        };
        sources.maxRangesReport = [] { return std::string("[T] ; max-mode ranges:\n"); };
        // Reads capacity_ at the moment of the call, so a test can change the report after
        // SetSources.
        sources.capacityReport = [this] { return capacity_; };
        sources.ordersQueue = [this] { return queue_.load(); };
        sources.lastSecondRate = [this] { return lastSecond_.load(); };
        sources.maxRateCycle = [this] { return maxRateCycle_.load(); };
        sources.maxRate = [this] { return maxRate_.load(); };
        journal_.SetSources(sources);
        ASSERT_TRUE(journal_.Open());
    }

    // The lines written so far, each without its time stamp and the blank after it. Fails
    // the test when a line does not start with the stamp.
    std::vector<std::string> Entries() {
        // Closing completes the file before it is read. The journal is opened again below, and
        // since Open appends, a test may go on writing.
        journal_.Close();
        // Lines are kept whole, time stamp included, so callers compare them with kStamp, a blank
        // and the text. An empty line counts as an entry too.
        std::vector<std::string> entries;
        std::istringstream in(ReadFile(kPath));
        std::string line;
        while (std::getline(in, line)) entries.push_back(line);
        EXPECT_TRUE(journal_.Open());
        return entries;
    }

    // The snapshot the fixture's dialog gives, with the given queue figures.
    static std::string Snapshot(const char* limit = "NO", const char* queue = "12",
                                const char* maxQueue = "12") {
        // Starts with a blank so that it can be appended directly to a text such as "START is
        // pressed.". The highest queue defaults to 12, like the queue itself, because a snapshot
        // counts its own figure: the highest goes from 0 to 12 before it is shown.
        return std::string(" MAX is OFF. ORDERS QUEUE HAS REACHED THE LIMIT = ") + limit +
               ". TRANS NUMBER PER SECOND = 200. TRANS PER SEC PREV = 199. ORDERS QUEUE = " +
               queue + ". MAX ORDERS QUEUE = " + maxQueue +
               ". LAST MAX TRANS SENT SPEED = 0. MAX TRANS SENT SPEED = 0. ORDERS NUMBER = 100. "
               "SEND ORDERS is ON. KILL ORDERS is ON. CALC ORDERS STAT is ON. WRITE TRANS "
               "RESULTS is ON. WRITE ORDERS RESULTS is OFF. WRITE ERRORS is OFF. WRITE "
               "TRANSACTIONS is OFF.";
    }

    InMemoryDialogModel model_;
    std::string capacity_;
    // The figures are atomic because a worker thread's snapshot may read them while the test
    // thread changes them.
    std::atomic<uint64_t> queue_{0};  // the orders queue the program showed last
    // The run's figures the snapshot reports.
    std::atomic<uint32_t> lastSecond_{0};
    std::atomic<uint32_t> maxRateCycle_{0};
    std::atomic<uint32_t> maxRate_{0};
    EventJournal journal_{model_, &FixedMoment, kPath};
};

TEST_F(EventJournalTest, StartAndEndOfTheProgramEachStartWithAnEmptyLine) {
    journal_.WriteJournalStarted();
    journal_.WriteJournalStopped();
    journal_.Close();
    // The second program start appends to the same file.
    EventJournal second(model_, &FixedMoment, kPath);
    // Only the start entry puts an empty line before itself; the stop line follows the start line
    // directly. The empty line therefore separates one program run from the next in the appended
    // file.
    ASSERT_TRUE(second.Open());
    second.WriteJournalStarted();
    second.Close();
    const std::string s = kStamp;
    EXPECT_EQ(ReadFile(kPath), "\n" + s + " Strellix is started.\n" + s +
                                   " Strellix is stopped.\n\n" + s + " Strellix is started.\n");
}

TEST_F(EventJournalTest, EveryEntryOfTheTable) {
    struct Case {
        int id;
        int code;
        std::string text;  // empty: no line
    } cases[] = {
        {id::kStart, code::kClicked, "START is pressed." + Snapshot()},
        {id::kMax, code::kClicked, "MAX is OFF."},
        {id::kPause, code::kClicked, "PAUSE is OFF." + Snapshot()},
        {id::kWriteStatReport, code::kClicked, "STAT is saved."},
        {id::kSendNewOrder, code::kClicked, "SEND ORDERS is ON."},
        {id::kKillOrders, code::kClicked, "KILL ORDERS is ON."},
        {id::kCalcOrdersStat, code::kClicked, "CALC ORDERS STAT is ON."},
        {id::kWriteLog, code::kClicked, "WRITE TRANS RESULTS is ON."},
        {id::kWriteOrdersToLog, code::kClicked, "WRITE ORDERS RESULTS is OFF."},
        {id::kWriteToErrorLog, code::kClicked, "WRITE ERRORS is OFF."},
        {id::kWriteTransactionsToLog, code::kClicked, "WRITE TRANSACTIONS is OFF."},
        {id::kTransPerSecond, code::kEditChange, "TRANS NUMBER PER SECOND is changed to 200."},
        {id::kTransPerSecond, 0, "TRANS NUMBER PER SECOND = 200."},
        {id::kTransPerSecond, code::kEditSetFocus, ""},
        {id::kTransPerSecond, code::kEditKillFocus, ""},
        {id::kTransThreshold, code::kEditChange, "ORDERS NUMBER is changed to 100."},
        {id::kTransThreshold, 0, "ORDERS NUMBER = 100."},
        {id::kTransThreshold, code::kEditKillFocus, ""},
        {command_id::kOrdersCancellationStarted, 0, "Orders cancelation started."},
        {command_id::kOrdersCancellationFinished, 0, "Orders cancelation finished."},
        {command_id::kCapacityReport, 0, ""},  // fewer than two samples: empty report
        {id::kSentCount, 0, ""},               // ids without an entry
        {id::kRateSpin, 0, ""},
        {4711, 0, ""},
    };
    // Each case starts with a new file, so one line or none is expected. The highest queue figure
    // lives in the journal and not in the file, so it stays at 12 across the cases.
    for (const Case& c : cases) {
        journal_.WriteJournalEntry(c.id, c.code);
        std::vector<std::string> entries = Entries();
        const std::string expected = c.text.empty() ? "" : std::string(kStamp) + " " + c.text;
        EXPECT_EQ(entries.empty() ? "" : entries.back(), expected) << c.id << "/" << c.code;
        EXPECT_EQ(entries.size(), c.text.empty() ? 0u : 1u) << c.id << "/" << c.code;
        // The file is closed before it is removed, since Windows refuses to delete a file that is
        // open this way.
        journal_.Close();
        std::remove(kPath);
        ASSERT_TRUE(journal_.Open());
    }
}

TEST_F(EventJournalTest, StopEntryListsTheSnapshotAndBothRangeBlocks) {
    journal_.WriteJournalEntry(id::kStop, code::kClicked);
    journal_.Close();
    // Read as raw text because this one entry spans several lines. Each range block ends with its
    // own line break and an empty line stands before each block; the final "\n\n" is the end of
    // the second block followed by the end of the entry.
    EXPECT_EQ(ReadFile(kPath), std::string(kStamp) + " STOP is pressed." + Snapshot() +
                                   "\n\n[T] ; normal-mode ranges:\nRange_1 = "
                                   "10:00:00-10:05:00\n\n[T] ; max-mode ranges:\n\n");
}

TEST_F(EventJournalTest, MaxWritesNoSnapshotPauseWritesAll16Items) {
    model_.SetChecked(id::kMax, true);
    journal_.WriteJournalEntry(id::kMax, code::kClicked);
    // MAX is switched off again because the snapshot's first item shows it, and the expected text
    // says "MAX is OFF.".
    model_.SetChecked(id::kMax, false);
    model_.SetChecked(id::kPause, true);
    journal_.WriteJournalEntry(id::kPause, code::kClicked);
    std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::string(kStamp) + " MAX is ON.");
    EXPECT_EQ(entries[1], std::string(kStamp) + " PAUSE is ON." + Snapshot());
    // 16 items after the pause text, each after one blank and ending with its full stop.
    const std::string items = entries[1].substr(entries[1].find("PAUSE is ON.") + 12);
    EXPECT_EQ(std::count(items.begin(), items.end(), '.'), 16);
}

TEST_F(EventJournalTest, TypingIntoTheRateEditWritesOneLinePerChange) {
    model_.SetText(id::kTransPerSecond, "");
    for (const char* text : {"7", "75"}) {
        model_.SetText(id::kTransPerSecond, text);
        journal_.WriteJournalEntry(id::kTransPerSecond, code::kEditChange);
    }
    // Leaving the edit must add no third line, although the text still reads 75.
    journal_.WriteJournalEntry(id::kTransPerSecond, code::kEditKillFocus);
    std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::string(kStamp) + " TRANS NUMBER PER SECOND is changed to 7.");
    EXPECT_EQ(entries[1], std::string(kStamp) + " TRANS NUMBER PER SECOND is changed to 75.");
}

TEST_F(EventJournalTest, ControlTextsAreCutAt255Characters) {
    // 300 characters go in and 255 come out; the label and the closing full stop are not part of
    // the limit.
    model_.SetText(id::kTransThreshold, std::string(300, '9'));
    EXPECT_EQ(journal_.EntryText(id::kTransThreshold, 0),
              "ORDERS NUMBER = " + std::string(255, '9') + ".");
}

TEST_F(EventJournalTest, MaxOrdersQueueIsTheHighestSeenSinceMaxWasSwitchedOn) {
    struct Step {
        uint64_t queue;    // the orders queue as last shown, at the snapshot
        bool resetBefore;  // MAX switched on before it
        const char* maxQueue;
    } steps[] = {
        {12, false, "12"}, {40, false, "40"}, {7, false, "40"}, {7, true, "7"}, {0, false, "7"},
    };
    // The highest figure is updated before it is shown. After 12 and 40, a queue of 7 still shows
    // 40; after the reset the same 7 shows 7 and not 0, and the following 0 leaves it at 7.
    // EntryText alone is enough to move the figure.
    for (const Step& step : steps) {
        if (step.resetBefore) journal_.ResetMaxOrdersQueue();
        queue_ = step.queue;
        EXPECT_EQ(
            journal_.EntryText(id::kStart, 0),
            "START is pressed." + Snapshot("NO", std::to_string(step.queue).c_str(), step.maxQueue))
            << step.queue;
    }
    EXPECT_EQ(journal_.MaxOrdersQueue(), 7u);
}

// The snapshot's rates are the run's figures, each in its own item.
TEST_F(EventJournalTest, SnapshotRatesComeFromTheRunsFigures) {
    lastSecond_ = 250;
    maxRateCycle_ = 300;
    // Above 2147483647, so a signed format would print -294967296.
    maxRate_ = 4000000000u;  // shown unsigned
    const std::string text = journal_.EntryText(id::kStart, 0);
    EXPECT_NE(text.find(" TRANS PER SEC PREV = 250. "), std::string::npos) << text;
    EXPECT_NE(text.find(" LAST MAX TRANS SENT SPEED = 300. "), std::string::npos) << text;
    // The label also occurs inside the LAST MAX item, so it is the value that ties this match to
    // the right item.
    EXPECT_NE(text.find(" MAX TRANS SENT SPEED = 4000000000. "), std::string::npos) << text;
}

// The sending loop posts WM_APP+2 before and after the search ends; the window handles both
// later. Each line must show the state of its own moment.
TEST_F(EventJournalTest, WorkerEntriesCarryTheStateAsItWasWhenRaised) {
    journal_.PostStatusLine();
    searching = false;
    journal_.PostStatusLine();
    // Differs from the text passed to the next call, which shows that the line takes its argument
    // and does not ask the capacityReport source.
    capacity_ = "(later report)";
    journal_.PostCapacityReport("Maximum capacity has been found. x");
    journal_.PostOrdersCancellation(false);
    journal_.PostOrdersCancellation(true);
    model_.SetText(id::kTransPerSecond, "50");  // EndMaxMode restores the rate
    searching = true;
    journal_.PostMaxModeEnded();
    model_.SetText(id::kTransPerSecond, "999");  // changes after the raise are not shown

    // The window takes the notifications afterwards; they were journaled already.
    std::vector<Notification> taken;
    // Handling returns true for a marked notification but writes nothing; otherwise the file would
    // hold more than the six lines expected below.
    while (auto n = model_.TakeNotification()) {
        EXPECT_TRUE(journal_.HandleNotification(*n));
        taken.push_back(*n);
    }
    ASSERT_EQ(taken.size(), 6u);
    const std::pair<Notification::Kind, int> expectedKinds[] = {
        {Notification::Kind::kAppMessage, app_message::kStatusLine},
        {Notification::Kind::kAppMessage, app_message::kStatusLine},
        {Notification::Kind::kAppMessage, app_message::kCapacityReportDue},
        {Notification::Kind::kCommand, command_id::kOrdersCancellationStarted},
        {Notification::Kind::kCommand, command_id::kOrdersCancellationFinished},
        {Notification::Kind::kAppMessage, app_message::kMaxModeEnded},
    };
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].kind, expectedKinds[i].first) << i;
        EXPECT_EQ(taken[i].code, expectedKinds[i].second) << i;
    }

    const std::string s = std::string(kStamp) + " ";
    std::string ended = Snapshot("NO");
    // Only the rate item contains "= 200.", so the replacement leaves the other figures alone. 50
    // was the rate when the end of max mode was raised, before it became 999.
    ended.replace(ended.find("= 200."), 6, "= 50.");
    const std::vector<std::string> expected = {
        s + "PAUSE is OFF." + Snapshot("NO"),     s + "PAUSE is OFF." + Snapshot("YES"),
        s + "Maximum capacity has been found. x", s + "Orders cancelation started.",
        s + "Orders cancelation finished.",       s + "PAUSE is OFF." + ended,
    };
    EXPECT_EQ(Entries(), expected);
}

TEST_F(EventJournalTest, NotificationsPostedWithoutTheMarkAreJournaledWhenHandled) {
    Notification status;
    status.kind = Notification::Kind::kAppMessage;
    status.code = app_message::kStatusLine;
    // Copies only to take over the message kind; lParam is not given the mark in any of these
    // notifications.
    Notification capacity = status;
    capacity.code = app_message::kCapacityReportDue;
    Notification cancel;
    cancel.kind = Notification::Kind::kCommand;
    cancel.code = command_id::kOrdersCancellationStarted;
    Notification box;
    box.kind = Notification::Kind::kMessageBox;

    EXPECT_TRUE(journal_.HandleNotification(status));
    EXPECT_TRUE(journal_.HandleNotification(capacity));  // empty report: no line
    capacity_ = "Maximum capacity has been found. y";
    EXPECT_TRUE(journal_.HandleNotification(capacity));
    EXPECT_TRUE(journal_.HandleNotification(cancel));
    EXPECT_FALSE(journal_.HandleNotification(box));
    const std::string s = std::string(kStamp) + " ";
    const std::vector<std::string> expected = {
        s + "PAUSE is OFF." + Snapshot(),
        s + "Maximum capacity has been found. y",
        s + "Orders cancelation started.",
    };
    EXPECT_EQ(Entries(), expected);
}

TEST_F(EventJournalTest, WithoutAFileNothingIsWrittenAndNothingFails) {
    journal_.Close();
    std::remove(kPath);
    // Writing must not open or create the file by itself; only Open does that.
    journal_.WriteJournalStarted();
    journal_.WriteJournalEntry(id::kStart, 0);
    journal_.PostStatusLine();
    EXPECT_FALSE(std::ifstream(kPath).good());
    EXPECT_TRUE(model_.TakeNotification().has_value());  // the notification still goes out

    // Opening a file for appending creates the file but not a missing folder, so this path fails.
    EventJournal unopenable(model_, &FixedMoment, "no-such-folder/strellix.log");
    EXPECT_FALSE(unopenable.Open());
    EXPECT_FALSE(unopenable.IsOpen());
    unopenable.WriteJournalStarted();
}

// The worker raises entries while the window writes its own; every line stays whole.
TEST_F(EventJournalTest, WorkerAndWindowWriteConcurrently) {
    constexpr int kEach = 300;
    std::thread worker([this] {
        for (int i = 0; i < kEach; ++i) journal_.PostStatusLine();
    });
    for (int i = 0; i < kEach; ++i) {
        // The queue runs from 0 to 299 while the worker takes snapshots, so its lines differ in
        // their figures. They are therefore checked by their beginning and their last item, not as
        // a whole.
        queue_ = static_cast<uint64_t>(i);
        journal_.WriteJournalEntry(id::kWriteLog, 0);
    }
    // Joined before the file is read, because Entries closes the journal for a moment and a line
    // raised then would be lost.
    worker.join();
    int status = 0, window = 0;
    for (const std::string& line : Entries()) {
        if (line == std::string(kStamp) + " WRITE TRANS RESULTS is ON.") {
            ++window;
        } else {
            // Searching backwards from position 0 can only match at the start of the line, so this
            // is a prefix test. A line torn by the other thread would fail here or at the last
            // item.
            ASSERT_EQ(line.rfind(std::string(kStamp) + " PAUSE is OFF. MAX is OFF.", 0), 0u)
                << line;
            ASSERT_NE(line.find("WRITE TRANSACTIONS is OFF."), std::string::npos) << line;
            ++status;
        }
    }
    // Both totals must be 300, so a lost line shows up as well as a broken one.
    EXPECT_EQ(status, kEach);
    EXPECT_EQ(window, kEach);
}

}  // namespace
}  // namespace strellix
