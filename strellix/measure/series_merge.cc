/*
 * Sums the rows of several runs in a map keyed by UTC second and reads the sums back on one time
 * axis. Add only accumulates; Rows works on copies and fills in what cannot be added: end times
 * and percentiles. It can therefore be called between Adds and with other origins.
 */
#include "strellix/measure/series_merge.h"

#include <algorithm>
#include <cmath>

namespace strellix {

namespace {

constexpr int64_t kMergeSecondUs = 1000000;

// The whole UTC second that holds `utcUs` (also before 1970).
int64_t UtcSecondOf(int64_t utcUs) {
    // Division rounds towards zero, so a negative remainder takes one off: -1 gives 0 - 1 = -1,
    // while -1000000 leaves no remainder and stays -1.
    return utcUs / kMergeSecondUs - (utcUs % kMergeSecondUs < 0 ? 1 : 0);
}

}  // namespace

void SeriesMerger::Add(int64_t startUtcUs, const std::vector<SeriesRow>& rows) {
    for (const SeriesRow& r : rows) {
        // A row that ends exactly on a second boundary would fall into the next second if its end
        // were used.
        const double middleS = r.endS - r.spanS / 2;
        const int64_t middleUs = startUtcUs + std::llround(middleS * 1e6);
        // The first row's phase must be taken over, not compared with the default one.
        auto [it, fresh] = seconds_.try_emplace(UtcSecondOf(middleUs));
        SeriesRow& m = it->second;
        if (fresh) {
            m.phase = r.phase;
        } else if (m.phase != r.phase) {
            m.phase = SeriesPhase::kMixed;
        }
        m.asked += r.asked;
        m.targetRate += r.targetRate;
        m.sent += r.sent;
        m.replies += r.replies;
        m.orderEvents += r.orderEvents;
        m.errors += r.errors;
        m.queue += r.queue;
        m.placed.Merge(r.placed);
        // The runs' backlogs add up as their queues do; the latest send of the second is the
        // latest of any run's.
        m.backlog += r.backlog;
        m.lateSends += r.lateSends;
        m.lateMaxUs = std::max(m.lateMaxUs, r.lateMaxUs);
        m.backlogKnown = m.backlogKnown && r.backlogKnown;
        m.lateKnown = m.lateKnown && r.lateKnown;
    }
}

std::vector<SeriesRow> SeriesMerger::Rows(int64_t originUtcUs) const {
    std::vector<SeriesRow> rows;
    rows.reserve(seconds_.size());
    for (const auto& [second, sum] : seconds_) {
        SeriesRow m = sum;
        m.endS = static_cast<double>((second + 1) * kMergeSecondUs - originUtcUs) / 1e6;
        m.spanS = 1;
        m.placedCount = m.placed.Count();
        if (m.placedCount > 0) {
            const HistogramCounts placed = m.placed.Dense();
            m.placedP50Us = placed.Percentile(50);
            m.placedP99Us = placed.Percentile(99);
        }
        rows.push_back(std::move(m));
    }
    return rows;
}

}  // namespace strellix
