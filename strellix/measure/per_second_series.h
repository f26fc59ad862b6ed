// The per-second series of a run: for every second of the run clock, the target rate, what
// was sent, answered and placed in it, the orders queue at its end and before its bursts (the
// backlog), the sends that went out behind schedule and the percentiles of the placed time
// within it.
//
// The series is fed cumulative figures (counters and copies of the placed-time and lateness
// histograms) and stores the differences between two rows, so the hot paths keep nothing per
// second.
//
// Thread safety: every member may be called from any thread; a mutex guards the rows.
#ifndef STRELLIX_MEASURE_PER_SECOND_SERIES_H_
#define STRELLIX_MEASURE_PER_SECOND_SERIES_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/sparse_histogram.h"

namespace strellix {

// What the run was doing in a row: sending at its target rate, in max mode searching for the
// highest rate or holding the rate found, cancelling its orders after max mode, or (after the
// end of the run) receiving the replies that were still in flight.
// A row merged from several runs whose phases differ is kMixed.
enum class SeriesPhase : int { kRun = 0, kSearch, kHold, kCancel, kAfterEnd, kMixed };

// The phase's name in the results files: "run", "search", "hold", "cancel", "after-end",
// "mixed".
const char* SeriesPhaseName(SeriesPhase phase);

// Cumulative figures of the run at one moment of the run clock.
struct SeriesSample {
    int64_t runUs = 0;  // run-clock microseconds
    int64_t asked = 0;  // sends the slices begun so far asked for
    int64_t sent = 0;
    int64_t replies = 0;
    int64_t orderEvents = 0;
    int64_t errors = 0;
    int64_t queue = 0;                      // orders queue now (not cumulative)
    int64_t lateSends = 0;                  // sends that went out behind schedule so far
    HistogramCounts placed;                 // the placed-time histogram so far
    HistogramCounts lateness;               // how far behind, of the late sends so far
    SeriesPhase phase = SeriesPhase::kRun;  // the phase now
};

// One row: the figures between the previous row (or the start) and `endS`.
struct SeriesRow {
    double endS = 0;         // run-clock seconds at the end of the row
    double spanS = 0;        // its length (about one second)
    int64_t asked = 0;       // sends the slices begun in the row asked for
    int32_t targetRate = 0;  // asked / spanS, rounded: the target of the row's own slices
    int64_t sent = 0;
    int64_t replies = 0;
    int64_t orderEvents = 0;
    int64_t errors = 0;
    int64_t queue = 0;  // the orders queue at the end of the row
    uint64_t placedCount = 0;
    uint64_t placedP50Us = 0;  // 0 when nothing was placed in the row
    uint64_t placedP99Us = 0;
    SparseHistogram placed;                 // the placed times of the row: its non-empty buckets
    SeriesPhase phase = SeriesPhase::kRun;  // the phase at the end of the row
    // The backlog: the mean of the orders queue read just before each burst of the row (what
    // the terminal had not answered when the next sends were due); in a row without a burst
    // (paused, the cancellation after max mode, after the end) the queue at its end.
    double backlog = 0;
    int64_t lateSends = 0;   // sends of the row that went out behind schedule
    uint64_t lateMaxUs = 0;  // how far behind the most delayed of them was (within its bucket)
    // False for a row read from results written before the rows carried these figures: its
    // backlog is then its queue, and its late sends are unknown (0).
    bool backlogKnown = true;
    bool lateKnown = true;
};

class PerSecondSeries {
public:
    // Forgets every row; the next row starts at run-clock 0 with all figures 0.
    void Clear();
    // The run-clock time from which the next row is due: a cheap check before building a sample.
    int64_t NextDueUs() const { return nextDueUs_.load(std::memory_order_relaxed); }
    // Adds a row ending at `sample` when the sample reaches the next whole second of the run
    // clock; with `final` (the end of the run) a row for the last part-second when it lasted
    // at least half a second, or else the last row is extended to take it in, so a run of N
    // seconds has N rows and every send is in one. A final sample of phase kRun keeps the
    // phase of the row before it.
    // Returns whether a row was added. Samples older than the last row are ignored.
    bool Add(const SeriesSample& sample, bool final);
    // After the final row: one more row (phase kAfterEnd) up to `sample` when a reply, an
    // error or an order event came since, so that the rows add up to the run's totals.
    // Returns whether a row was added.
    bool AddAfterEnd(const SeriesSample& sample);
    // The orders queue read just before a burst goes out (the sending loop, a few times a
    // second): it counts in the backlog of the row it falls in.
    void NoteQueueBeforeBurst(int64_t queue);
    std::vector<SeriesRow> Rows() const;

private:
    // The queue readings before the bursts so far: their sum and their number.
    struct Readings {
        int64_t sum = 0;
        int64_t count = 0;
    };

    void AddRowLocked(const SeriesSample& sample, SeriesPhase phase);

    mutable std::mutex mutex_;  // guards everything below except nextDueUs_
    std::vector<SeriesRow> rows_;
    SeriesSample last_;                         // the figures at the end of the last row
    SeriesSample rowStart_;                     // the figures at the start of the last row
    Readings readings_;                         // so far
    Readings lastReadings_, rowStartReadings_;  // at the end and the start of the last row
    std::atomic<int64_t> nextDueUs_{1000000};
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_PER_SECOND_SERIES_H_
