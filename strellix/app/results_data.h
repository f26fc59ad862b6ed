// The figures of a finished run as the front ends present them (the console summary, JSON,
// CSV, the report page and the --fail-if conditions), made from the one reading of the run
// (RunReading) and the settings.
//
// Thread safety: CollectResults reads the settings' atomics; the data itself is a plain value.
#ifndef STRELLIX_APP_RESULTS_DATA_H_
#define STRELLIX_APP_RESULTS_DATA_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/per_second_series.h"
#include "strellix/measure/run_reading.h"

namespace strellix {
struct SettingsBlock;

// One response time: its histogram and the figures read from it (microseconds).
struct TimeFigures {
    HistogramCounts counts;
    uint64_t count = 0;
    double meanUs = 0;
    uint64_t minUs = 0, p50Us = 0, p90Us = 0, p95Us = 0, p99Us = 0, p99_9Us = 0, maxUs = 0;

    static TimeFigures From(const HistogramCounts& counts);
};

// What max mode found; filled by the front end, which sees its events.
struct MaxModeOutcome {
    bool used = false;            // MAX was switched on in this run
    int32_t capacity = 0;         // the capacity report's rate; 0: none
    std::string searchInterval;   // the capacity report's interval, e.g. "08:24:15-08:24:17"
    int32_t heldRate = 0;         // the rate held after the search; 0: none
    double replyThroughput = -1;  // replies a second while holding; below 0: not measured
};

// One run of a merged result, as the report's table of sources shows it.
struct ResultsSource {
    std::string file;  // the results file it was read from
    std::string label, host;
    int64_t startUtcUs = 0;
    double durationS = 0;
    double targetRate = 0, achievedRate = 0;
    int64_t sent = 0, errors = 0;
    uint64_t placedP50Us = 0, placedP99Us = 0;
    bool startApart = false;  // started more than a second from the sources' median start
};

struct ResultsData {
    std::string version;  // the program's version (ProgramVersion) that made the run
    // The settings in force (name as in settings.ini, value as text; numbers stay numbers).
    std::vector<std::pair<std::string, std::string>> settings;
    std::string startTime, endTime;  // "2024/03/05 14:07:09.042", local time with time-shift
    double durationS = 0;            // run clock from the start of sending to the end
    double sendingS = 0;             // the time the run had to send: to its last slice's end
    double targetRate = 0;           // sends a second asked for, over sendingS
    int64_t askedSends = 0;          // sends the run's slices asked for
    double achievedRate = 0;         // sends a second made, over sendingS
    int64_t sent = 0, received = 0, placed = 0, errors = 0;
    StatisticsSnapshot counters;  // the dialog's figures behind the counts above
    int64_t outstanding = 0;      // transactions awaiting their reply when the figures were read
    int64_t waitedMs = 0;         // how long the reading waited for replies after the end
    int64_t queueWaits = 0;       // sends that waited for room in the orders queue
    int64_t lateSends = 0;        // sends that went out behind their schedule
    TimeFigures lateness;         // of the late sends
    // The sending loop's pauses (a run's own figures; a merge of runs has none).
    std::optional<SendPauseFigures> sendPauses;
    std::map<int32_t, uint64_t> rejectedSends, replyCodes, orderStatuses;
    std::string firstRefusal;  // "<result>: <the library's message>" of the first refused send
    // The cancellation after max mode: its kills (counted in `sent`, not in the achieved
    // rate) and their error replies' times, kept out of the run's times.
    int64_t cancellationSends = 0;
    TimeFigures cancellationError;
    int64_t orderEvents = 0;
    MaxModeOutcome maxMode;
    TimeFigures placedTime, errorTime, placementTime;              // from the send
    TimeFigures placedIntended, errorIntended, placementIntended;  // from the intended time
    std::vector<SeriesRow> rows;
    // Where and when the run ran: the label (--label, by default the host name), the
    // computer, and UTC microseconds since 1970 at run-clock 0 (the rows' end_s count from
    // there) and at the end of the run.
    std::string label, host;
    int64_t startUtcUs = 0, endUtcUs = 0;
    // A merged result: the runs it was made of, in the order given (empty for one run).
    std::vector<ResultsSource> sources;
    // Filled by the front end for the report: how the program was started, and each --fail-if
    // condition with whether it held (failed the run).
    std::string commandLine;
    std::vector<std::pair<std::string, bool>> conditions;

    // Achieved over target; 0 when nothing was asked for.
    double AchievedRatio() const { return targetRate > 0 ? achievedRate / targetRate : 0.0; }
    uint64_t RejectedTotal() const;
};

ResultsData CollectResults(const RunReading& reading, const SettingsBlock& settings,
                           const MaxModeOutcome& maxMode);

// A capacity report text ("...:\t<first>-<last>\t<rate>") into `outcome`; false when it has
// no rate.
bool ParseCapacityReport(const std::string& report, MaxModeOutcome& outcome);

// Writes `text` to `path` as a whole (replacing the file); false with `error` on failure.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_DATA_H_
