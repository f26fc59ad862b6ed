// strellix.log, the event journal: one line for each program start and end, each operator
// action in the main dialog, and each state report of max mode, many of them with a snapshot
// of the dialog's main figures.
//
// Who calls what:
//   - the front end (dialog or headless program), on its window thread:
//       Open() when the main window is built, WriteJournalStarted() right after the first
//       settings load, WriteJournalEntry(id, code) after the handler of every command the
//       window receives (not while it initialises), WriteJournalEntry(1055, 0) on timer 4,
//       HandleNotification(n) for every notification it takes from the dialog model, and
//       WriteJournalStopped() and Close() when the window goes;
//   - run control (window thread): ResetMaxOrdersQueue() when MAX is checked;
//   - the sending loop (worker thread), instead of posting the notification itself:
//       PostStatusLine()               for WM_APP+2 (also before and after the search ends),
//       PostMaxModeEnded()             for WM_APP+1,
//       PostCapacityReport(text)       for WM_APP+3, with the text of CapacityReport,
//       PostOrdersCancellation(false)  for command 1058, (true) for command 1059.
//     Each Post function builds and writes its journal line at once, from the state as it is
//     when it is called (the worker never waits for the window, so the window would otherwise
//     see a later state), and then posts the notification to the dialog model with
//     kJournalWrittenMark in lParam, so that HandleNotification does not write it again.
//     A notification posted without the mark is journaled when the front end handles it.
//
// Sources: the journal reads the operator's inputs (the check boxes, the rate and threshold
// edits) from the dialog model; the figures it reports come from the engine (max mode) and the
// run statistics, which the program hands over with SetSources before any other thread starts. A
// source is called without any journal lock held, from the thread that writes the entry; the
// status-line sources may be called while the sending loop holds rateLock, so they must not
// take rateLock (maxSearching is a plain flag). The capacity report of a Post call is passed
// as text for the same reason.
//
// Lines: "%s %s\n" with the full time stamp and the entry text, written with one write and
// flushed. An entry with an empty text writes nothing. When strellix.log cannot be opened
// the program runs without a journal and every call does nothing (silently).
//
// Thread safety: every member may be called from any thread. One journal lock serialises the
// file and the highest orders-queue figure; it ranks below every program lock (locks.h) like
// the dialog model's own lock: nothing else is taken while it is held, so a writer may hold
// rateLock or the registry lock when it calls in.
#ifndef STRELLIX_MEASURE_EVENT_JOURNAL_H_
#define STRELLIX_MEASURE_EVENT_JOURNAL_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "strellix/measure/time_stamp.h"

namespace strellix {

class DialogModel;
struct Notification;

// Notification codes of WM_COMMAND as the journal reads them.
namespace notification_code {
constexpr int kClicked = 0;             // BN_CLICKED; also the code of the snapshot items
constexpr int kEditSetFocus = 0x0100;   // EN_SETFOCUS
constexpr int kEditKillFocus = 0x0200;  // EN_KILLFOCUS
constexpr int kEditChange = 0x0300;     // EN_CHANGE
}  // namespace notification_code

// Marks (in Notification::lParam) a notification whose journal line was written when it was
// raised.
constexpr intptr_t kJournalWrittenMark = 0x4A524E4C;

// The engine's state the journal reports. An unset function reads as: maxSearching true,
// every report empty.
struct JournalSources {
    // maxSearching of max mode: the snapshot says "ORDERS QUEUE HAS REACHED THE LIMIT = NO"
    // while it is true, "YES" otherwise. Called from the worker too (may hold rateLock).
    std::function<bool()> maxSearching;
    // The Stop entry's two blocks (each a list of lines ending with a line break), read on
    // the window thread.
    std::function<std::string()> normalRangesReport;
    std::function<std::string()> maxRangesReport;
    // The capacity report, read on the window thread for a WM_APP+3 posted without the mark;
    // empty when there are fewer than two samples (then no line is written).
    std::function<std::string()> capacityReport;
    // The orders queue as the program last showed it, for the snapshot's ORDERS QUEUE and
    // MAX ORDERS QUEUE; unset: 0. Called from the worker too (may hold rateLock).
    std::function<uint64_t()> ordersQueue;
    // The run's figures of the snapshot's TRANS PER SEC PREV, LAST MAX TRANS SENT SPEED and
    // MAX TRANS SENT SPEED (the run statistics'); unset: 0. Called from the worker too.
    std::function<uint32_t()> lastSecondRate;
    std::function<uint32_t()> maxRateCycle;
    std::function<uint32_t()> maxRate;
};

class EventJournal {
public:
    // `now` gives the time stamps (tests pass a fixed moment). The caller keeps `model`
    // alive. The file is named relative to the working directory.
    EventJournal(DialogModel& model, MomentSource now, std::string path = "strellix.log");
    ~EventJournal();  // closes the file (without the "stopped" line)
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    // Opens strellix.log for appending (a journal already open stays as it is). False when
    // it cannot be opened; the program then goes on without a journal.
    bool Open();
    void Close();
    bool IsOpen() const;

    // Set before other threads use the journal.
    void SetSources(JournalSources sources);

    // Receives the text of every warning (the headless program prints it on standard error).
    // Called on the thread that raised the warning, with no journal lock held.
    using WarningListener = std::function<void(std::string_view text)>;
    // Set before other threads use the journal.
    void SetWarningListener(WarningListener listener);
    // A warning for the user (the engine's, from any thread): "<stamp> <text>" is written
    // at once, and the text goes to the warning listener.
    void PostWarning(std::string_view text);

    // An empty line, then "<stamp> Strellix is started.".
    void WriteJournalStarted();
    // "<stamp> Strellix is stopped." (before Close).
    void WriteJournalStopped();
    // "<stamp> <text>": a line of the program's own, such as a settings warning (any thread).
    void WriteNote(std::string_view text);

    // The entry of command or control `id` with notification `code`, built from the dialog
    // model's current state and written when its text is not empty. Ids without an entry
    // write nothing.
    void WriteJournalEntry(int id, int code);

    // The text WriteJournalEntry(id, code) would write now; empty for none. Reading it
    // notes the orders queue of a snapshot, as writing does.
    std::string EntryText(int id, int code);

    // The worker's notifications (see the top of this file). Each writes its line now and
    // then posts the notification with kJournalWrittenMark.
    void PostMaxModeEnded();                           // WM_APP+1: entry 1055
    void PostStatusLine();                             // WM_APP+2: entry 1055
    void PostCapacityReport(std::string_view report);  // WM_APP+3: entry 1060, `report`
    void PostOrdersCancellation(bool finished);        // command 1058 or 1059

    // Window thread: the journal's handling of a notification the front end took from the
    // model. Writes the line of WM_APP+1 and +2 (entry 1055 with code 0), WM_APP+3 (entry
    // 1060) and of a command (its entry, code taken from wParam) unless the notification
    // carries kJournalWrittenMark. Returns false for a message box (not a journal matter).
    bool HandleNotification(const Notification& notification);

    // MAX checked: the highest orders-queue figure of the snapshot starts again at 0.
    void ResetMaxOrdersQueue();
    // The highest orders-queue figure seen by a snapshot since the last reset.
    uint32_t MaxOrdersQueue() const;

private:
    DialogModel& Model() const { return model_; }
    // The status snapshot: 16 items, each after one blank.
    std::string Snapshot();
    // "TRANS NUMBER PER SECOND%s%s." and "ORDERS NUMBER%s%s." for an edit and a code.
    std::string EditEntry(const char* label, int controlId, int code) const;
    std::string CheckEntry(const char* label, int controlId) const;
    // Writes "<stamp> <text>\n" when the journal is open and the text is not empty.
    void WriteLine(std::string_view text);

    DialogModel& model_;
    const std::string path_;
    const MomentSource now_;
    JournalSources sources_;
    WarningListener warningListener_;

    mutable std::mutex mutex_;  // guards file_ and maxOrdersQueue_
    std::FILE* file_ = nullptr;
    uint32_t maxOrdersQueue_ = 0;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_EVENT_JOURNAL_H_
