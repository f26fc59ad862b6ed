#include "strellix/engine/results_sampling.h"

#include "strellix/measure/run_statistics.h"
#include "strellix/settings/settings_block.h"
#include "strellix/tracking/order_registry.h"

namespace strellix {

void SampleRunSeries(RunStatistics& stats, OrderRegistry& registry, bool final) {
    if (!RunResults::Recording()) return;
    RunResults& results = stats.Results();
    SeriesSample sample;
    sample.runUs = stats.NowUs();
    if (!final && sample.runUs < results.series.NextDueUs()) return;
    sample.targetRate = GlobalSettings().transPerSecond.load(std::memory_order_relaxed);
    sample.sent = stats.sentCount.load(std::memory_order_relaxed);
    sample.replies = stats.receivedCount.load(std::memory_order_relaxed);
    sample.errors = stats.errorCount.load(std::memory_order_relaxed);
    sample.orderEvents = results.OrderEvents();
    {
        ExclusiveLock lock(registry);
        sample.queue = static_cast<int64_t>(registry.SentCount());
    }
    sample.placed = results.FromSend(TimeKind::kPlaced).Snapshot();
    results.series.Add(sample, final);
}

void FinishRunResults(RunStatistics& stats, OrderRegistry& registry) {
    if (stats.Results().Ended()) return;
    SampleRunSeries(stats, registry, true);
    stats.Results().MarkEnded(stats.NowUs());
}

}  // namespace strellix
