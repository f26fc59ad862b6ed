// Readings of the run statistics: plain copies taken at one moment.
//
// StatisticsSnapshot holds what the dialog shows (the counters and the three response-time
// records); RunReading adds everything the run recorded for its results. A front end takes one
// RunReading when a run has ended and makes every output of the run from it (the console
// summary, the results files and the report page), so that no two of them tell different
// figures.
//
// Thread safety: plain values.
#ifndef STRELLIX_MEASURE_RUN_READING_H_
#define STRELLIX_MEASURE_RUN_READING_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/per_second_series.h"
#include "strellix/measure/response_stat.h"
#include "strellix/measure/time_stamp.h"

namespace strellix {

// A copy of the statistics taken under timingLock (the statistics report, tests).
struct StatisticsSnapshot {
    ResponseStat placedStat;     // replies that carried an order number
    ResponseStat errorStat;      // replies counted as errors
    ResponseStat placementStat;  // send to the first new-order event
    uint32_t firstRunTransId = 0;
    int32_t sentCount = 0;
    int32_t receivedCount = 0;
    int32_t placedCount = 0;
    int32_t errorCount = 0;
    int32_t maxRateCycle = 0;
    int32_t maxRate = 0;
};

// The pauses of a run's sends (RunResults::RecordSendPause).
struct SendPauseFigures {
    int64_t longestUs = 0;    // the longest pause of a send
    int64_t longestAtUs = 0;  // the run clock of that send
    int64_t over1ms = 0;      // pauses longer than 1 ms, 10 ms, 100 ms
    int64_t over10ms = 0;
    int64_t over100ms = 0;
    int64_t totalOver1msUs = 0;  // the time of the pauses longer than 1 ms, together
};

// The three response times of the results, by the index of TimeKind (run_results.h).
constexpr int kReadingTimeKinds = 3;

// Every figure of a run at one moment. Counters and histograms that move together (a reply's
// count and its time) agree: they were copied under the lock their recording holds.
struct RunReading {
    StatisticsSnapshot counters;  // the dialog's figures
    int64_t queueWaits = 0;       // sends that waited for room in the orders queue
    int64_t lateSends = 0;        // sends that went out behind their schedule
    HistogramCounts lateness;     // how far behind, of the late sends
    SendPauseFigures sendPauses;  // the sending loop's pauses
    HistogramCounts fromSend[kReadingTimeKinds];
    HistogramCounts fromIntended[kReadingTimeKinds];
    std::map<int32_t, uint64_t> rejectedSends;  // by the library's result code
    std::string firstRefusal;                   // "<result>: <message>" of the first; "" none
    int64_t cancellationSends = 0;  // kills sent by the cancellation after max mode (in sent)
    HistogramCounts cancellation[kReadingTimeKinds];  // their response times, from the send
    std::map<int32_t, uint64_t> replyCodes;
    std::map<int32_t, uint64_t> orderStatuses;
    int64_t orderEvents = 0;
    std::vector<SeriesRow> rows;  // the per-second series
    LocalMoment start;            // Start, with time-shift
    LocalMoment end;              // the end of the run (Stop), with time-shift
    int64_t durationUs = 0;       // run clock from the start of sending to the end of the run
    int64_t startUtcUs = 0;       // UTC microseconds since 1970 at run-clock 0
    int64_t endUtcUs = 0;         // and at the end of the run (0: not ended)
    int64_t sendingUs = 0;        // the time the run had to send (RunResults::SendingUs)
    int64_t askedSends = 0;       // sends the run's slices asked for
    int32_t startRate = -1;       // the target rate of its first slice; -1: none began
    // Filled by whoever waited for the replies before reading (results_sampling.h):
    int64_t outstanding = 0;  // transactions still awaiting their reply at the reading
    int64_t waitedMs = 0;     // how long the reading waited for replies after the end
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_RUN_READING_H_
