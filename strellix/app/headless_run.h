// The headless program: the main window's life without a window.
//
// RunHeadless plays the operator of the dialog on the calling thread, which takes the role of
// the window thread: it opens the event journal, loads the settings, fills the dialog model
// as the window would, presses Start (and MAX with --max), runs for the given seconds (with
// --max until max mode has ended, at most that long), presses Stop and closes as the window
// does (settings saved, statistics report appended). Meanwhile it handles the dialog model's
// notifications (journal lines, message boxes, which it prints and answers with OK or Yes),
// fires the window's timers (periodic statistics report, max-mode status lines), prints one
// status line a second and, at the end, a summary. An interrupt (Ctrl-C) presses Stop.
//
// It writes the files the dialog writes: strellix.log, transactions.log, stat.log and
// trans_reply_search.log in the working directory, and first-trans-id and the options to
// settings.ini.
//
// Thread safety: call once per process, from the main thread.
#ifndef STRELLIX_APP_HEADLESS_RUN_H_
#define STRELLIX_APP_HEADLESS_RUN_H_

#include <cstdint>
#include <string>

namespace strellix {

struct HeadlessOptions;
class TerminalLink;

// Exit codes of the program.
constexpr int kExitCompleted = 0;        // the run completed (time up, max mode ended, Ctrl-C)
constexpr int kExitFailed = 1;           // Start failed, or the run ended by itself
constexpr int kExitBadArguments = 2;     // the command line could not be used
constexpr int kExitConditionFailed = 3;  // a --fail-if condition held after the run

// Installs `link` as the terminal link and runs the program. Returns the exit code. Status
// lines and the summary go to stdout, message boxes and errors to stderr.
int RunHeadless(const HeadlessOptions& options, TerminalLink& link);

// The figures of the final summary.
struct HeadlessSummary {
    double seconds = 0;  // from Start to Stop
    std::string ending;  // why the run ended, e.g. "time is up"
    int64_t sent = 0;
    int64_t received = 0;
    int64_t placed = 0;
    int64_t errors = 0;
    int64_t queueWaits = 0;  // sends that waited for room in the orders queue
    // The dialog's duration texts (average, minimum, maximum); empty when there was none.
    std::string placedTimes[3];
    std::string errorTimes[3];
    std::string placementTimes[3];
    bool maxModeUsed = false;
    bool searchEnded = false;    // the orders queue reached its limit: the search ended
    std::string capacityReport;  // the journal's capacity text (empty: fewer than two samples)
    // The hold phase of max mode: whether one began, how long it lasted, the replies
    // received during it and the rate held.
    bool held = false;
    double holdSeconds = 0;
    int64_t holdReplies = 0;
    int32_t heldRate = 0;
    // The orders queue when the hold began and when it ended.
    int64_t holdQueueStart = 0;
    int64_t holdQueueEnd = 0;
};

// The summary as printed: one figure a line, ending with a line break.
std::string FormatSummary(const HeadlessSummary& summary);

struct ResultsData;
// The lines the summary adds from the results: replies still awaited at the reading (when
// there were any), achieved rate, late sends and the percentiles
// of the three times (and of the placed time from the intended send time).
std::string FormatResultsSummary(const ResultsData& data);

}  // namespace strellix

#endif  // STRELLIX_APP_HEADLESS_RUN_H_
