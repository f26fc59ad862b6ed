// Feeding the run's per-second series (strellix/measure/per_second_series.h) from the live
// figures of the engine (counters, the orders queue, the target rate, the placed times), and
// the one reading of a finished run's figures.
//
// Thread safety: any thread; takes timingLock and the order registry lock briefly, so the
// caller must hold neither.
#ifndef STRELLIX_ENGINE_RESULTS_SAMPLING_H_
#define STRELLIX_ENGINE_RESULTS_SAMPLING_H_

#include "strellix/measure/per_second_series.h"
#include "strellix/measure/run_reading.h"

namespace strellix {

class OrderRegistry;
class RunStatistics;

// How long the reading of a finished run waits at most for the replies still in flight: as
// long as Stop waits for the worker.
constexpr int kRepliesWaitMs = 5000;
// The reading stops waiting sooner when no reply came for this long: a terminal that lost
// its server answers no more.
constexpr int kRepliesStallMs = 1000;

// Adds a row to the series of `stats` when one is due: at each whole second of the run clock,
// or with `final` (the end of a run) for the last part-second. `phase` is what the run does
// now. Does nothing while recording is off (RunResults::SetRecording).
void SampleRunSeries(RunStatistics& stats, OrderRegistry& registry, SeriesPhase phase, bool final);

// The orders queue just before a burst of the sending loop goes out, for the backlog of the
// series' row (SeriesRow::backlog). Does nothing while recording is off.
void NoteQueueBeforeBurst(RunStatistics& stats, OrderRegistry& registry);

// The end of a run, right after Stop: the last part-second's row and the end time. Only the
// first call after a Start counts.
void FinishRunResults(RunStatistics& stats, OrderRegistry& registry);

// After FinishRunResults: waits until the orders queue is empty and no reply or placement
// came for a moment, at most `waitMs` (and no longer than kRepliesStallMs without a reply),
// adds a row for what came after the end, and takes the run's figures in one reading. Its
// `outstanding` tells the transactions still awaiting their reply then, `waitedMs` the wait.
// Outputs made from the reading agree with each other; replies that come later still show
// in the dialog and in later statistics reports.
RunReading ReadFinishedRun(RunStatistics& stats, OrderRegistry& registry, int waitMs);

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RESULTS_SAMPLING_H_
