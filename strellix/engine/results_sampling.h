// Feeding the run's per-second series (strellix/measure/per_second_series.h) from the live
// figures of the engine: counters, the orders queue, the target rate, the placed times.
//
// Thread safety: any thread; takes timingLock and the order registry lock briefly, so the
// caller must hold neither.
#ifndef STRELLIX_ENGINE_RESULTS_SAMPLING_H_
#define STRELLIX_ENGINE_RESULTS_SAMPLING_H_

namespace strellix {

class OrderRegistry;
class RunStatistics;

// Adds a row to the series of `stats` when one is due: at each whole second of the run clock,
// or with `final` (the end of a run) for the last part-second. Does nothing while recording
// is off (RunResults::SetRecording).
void SampleRunSeries(RunStatistics& stats, OrderRegistry& registry, bool final);

// The end of a run, right after Stop: the last part-second's row and the end time. Only the
// first call after a Start counts.
void FinishRunResults(RunStatistics& stats, OrderRegistry& registry);

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RESULTS_SAMPLING_H_
