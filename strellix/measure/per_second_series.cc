#include "strellix/measure/per_second_series.h"

namespace strellix {

namespace {
constexpr int64_t kSecondUs = 1000000;
}  // namespace

void PerSecondSeries::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.clear();
    last_ = SeriesSample();
    nextDueUs_.store(kSecondUs, std::memory_order_relaxed);
}

bool PerSecondSeries::Add(const SeriesSample& sample, bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t span = sample.runUs - last_.runUs;
    if (final ? span < kSecondUs / 2 : sample.runUs < nextDueUs_.load()) return false;
    if (span <= 0) return false;
    SeriesRow row;
    row.endS = static_cast<double>(sample.runUs) / 1e6;
    row.spanS = static_cast<double>(span) / 1e6;
    row.targetRate = sample.targetRate;
    row.sent = sample.sent - last_.sent;
    row.replies = sample.replies - last_.replies;
    row.orderEvents = sample.orderEvents - last_.orderEvents;
    row.errors = sample.errors - last_.errors;
    row.queue = sample.queue;
    const HistogramCounts placed = sample.placed.Since(last_.placed);
    row.placedCount = placed.Count();
    row.placedP50Us = placed.Percentile(50);
    row.placedP99Us = placed.Percentile(99);
    rows_.push_back(row);
    last_ = sample;
    // Rows stay on whole seconds of the run clock even when a sample comes late.
    nextDueUs_.store((sample.runUs / kSecondUs + 1) * kSecondUs, std::memory_order_relaxed);
    return true;
}

std::vector<SeriesRow> PerSecondSeries::Rows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
}

}  // namespace strellix
