#include "strellix/engine/results_sampling.h"

#include <chrono>
#include <thread>

#include "strellix/measure/run_statistics.h"
#include "strellix/tracking/order_registry.h"

namespace strellix {

namespace {

// How long nothing may come, with the orders queue empty, before the run counts as quiet:
// a placement's order event may follow its reply.
constexpr int kQuietMs = 50;
constexpr int kPollMs = 10;

SeriesSample TakeSample(RunStatistics& stats, OrderRegistry& registry, SeriesPhase phase) {
    RunResults& results = stats.Results();
    SeriesSample sample;
    sample.runUs = stats.NowUs();
    sample.phase = phase;
    sample.asked = results.AskedSends();
    sample.sent = stats.sentCount.load(std::memory_order_relaxed);
    sample.replies = stats.receivedCount.load(std::memory_order_relaxed);
    sample.errors = stats.errorCount.load(std::memory_order_relaxed);
    sample.orderEvents = results.OrderEvents();
    sample.lateSends = results.LateSends();
    {
        ExclusiveLock lock(registry);
        sample.queue = static_cast<int64_t>(registry.SentCount());
    }
    sample.placed = results.FromSend(TimeKind::kPlaced).Snapshot();
    sample.lateness = results.Lateness().Snapshot();
    return sample;
}

int64_t QueueSize(OrderRegistry& registry) {
    ExclusiveLock lock(registry);
    return static_cast<int64_t>(registry.SentCount());
}

}  // namespace

void SampleRunSeries(RunStatistics& stats, OrderRegistry& registry, SeriesPhase phase, bool final) {
    if (!RunResults::Recording()) return;
    RunResults& results = stats.Results();
    // The final row skips the due time, so the end of the run is recorded even shortly after the
    // previous row.
    if (!final && stats.NowUs() < results.series.NextDueUs()) return;
    results.series.Add(TakeSample(stats, registry, phase), final);
}

void NoteQueueBeforeBurst(RunStatistics& stats, OrderRegistry& registry) {
    if (!RunResults::Recording()) return;
    stats.Results().series.NoteQueueBeforeBurst(QueueSize(registry));
}

void FinishRunResults(RunStatistics& stats, OrderRegistry& registry) {
    // A repeated call after the end adds no second closing row and leaves the recorded end time
    // alone.
    if (stats.Results().Ended()) return;
    SampleRunSeries(stats, registry, SeriesPhase::kRun, true);
    stats.Results().MarkEnded(stats.NowUs());
}

RunReading ReadFinishedRun(RunStatistics& stats, OrderRegistry& registry, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(waitMs);
    // What moves while replies come: the replies and the placements.
    const auto progress = [&stats] {
        const StatisticsSnapshot s = stats.Snapshot();
        return int64_t{s.receivedCount} + s.placementStat.count;
    };
    int64_t seen = progress();
    Clock::time_point lastChange = start;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const int64_t current = progress();
        if (current != seen) {
            seen = current;
            lastChange = now;
        }
        const int64_t queue = QueueSize(registry);
        if (queue == 0 && now - lastChange >= std::chrono::milliseconds(kQuietMs)) break;
        if (queue > 0 && now - lastChange >= std::chrono::milliseconds(kRepliesStallMs)) break;
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    RunReading reading = stats.Read();
    reading.outstanding = QueueSize(registry);
    if (RunResults::Recording() && stats.Results().Ended()) {
        // The replies that came after the end get a row of their own, made from the reading
        // itself, so that the rows add up to its totals.
        SeriesSample sample;
        sample.runUs = stats.NowUs();
        sample.asked = reading.askedSends;
        sample.sent = reading.counters.sentCount;
        sample.replies = reading.counters.receivedCount;
        sample.errors = reading.counters.errorCount;
        sample.orderEvents = reading.orderEvents;
        sample.lateSends = reading.lateSends;
        sample.queue = reading.outstanding;
        sample.placed = reading.fromSend[static_cast<int>(TimeKind::kPlaced)];
        sample.lateness = reading.lateness;
        if (stats.Results().series.AddAfterEnd(sample))
            reading.rows = stats.Results().series.Rows();
    }
    reading.waitedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return reading;
}

}  // namespace strellix
