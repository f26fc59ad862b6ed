#include "strellix/measure/series_merge.h"

#include <cmath>

namespace strellix {

namespace {

constexpr int64_t kSecondUs = 1000000;

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

void SeriesMerger::Add(int64_t startUtcUs, const std::vector<SeriesRow>& rows) {
    for (const SeriesRow& r : rows) {
        const double middleS = r.endS - r.spanS / 2;
        const int64_t middleUs = startUtcUs + std::llround(middleS * 1e6);
        auto [it, fresh] = seconds_.try_emplace(FloorDiv(middleUs, kSecondUs));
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
    }
}

std::vector<SeriesRow> SeriesMerger::Rows(int64_t originUtcUs) const {
    std::vector<SeriesRow> rows;
    rows.reserve(seconds_.size());
    for (const auto& [second, sum] : seconds_) {
        SeriesRow m = sum;
        m.endS = static_cast<double>((second + 1) * kSecondUs - originUtcUs) / 1e6;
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
