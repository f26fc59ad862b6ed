/*
 * Turns cumulative run figures into rows by subtracting the sample that closed the row before from
 * the new one, which then becomes the next baseline. The baseline at the start of the last row is
 * kept as well, so a short final stretch can undo that row and add it again longer. Queue readings
 * taken before bursts follow the same scheme with their own sum and count. Rows and baselines are
 * touched only under the mutex.
 */
#include "strellix/measure/per_second_series.h"

namespace strellix {

namespace {
constexpr int64_t kSecondUs = 1000000;
}  // namespace

const char* SeriesPhaseName(SeriesPhase phase) {
    switch (phase) {
        case SeriesPhase::kRun:
            return "run";
        case SeriesPhase::kSearch:
            return "search";
        case SeriesPhase::kHold:
            return "hold";
        case SeriesPhase::kCancel:
            return "cancel";
        case SeriesPhase::kAfterEnd:
            return "after-end";
        case SeriesPhase::kMixed:
            return "mixed";
    }
    // Reached only by a value outside the enum.
    return "run";
}

void PerSecondSeries::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.clear();
    last_ = SeriesSample();
    rowStart_ = SeriesSample();
    readings_ = lastReadings_ = rowStartReadings_ = Readings();
    nextDueUs_.store(kSecondUs, std::memory_order_relaxed);
}

bool PerSecondSeries::Add(const SeriesSample& sample, bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t span = sample.runUs - last_.runUs;
    // Equal times are refused too: a row of length zero would divide by zero in the target rate.
    if (span <= 0) return false;
    // Tested again under the lock, because another thread may have added the row since the caller
    // read NextDueUs.
    if (!final && sample.runUs < nextDueUs_.load()) return false;
    SeriesPhase phase = sample.phase;
    // The end of a run does not change what the run was doing.
    if (final && phase == SeriesPhase::kRun && !rows_.empty()) phase = rows_.back().phase;
    // With the last row ending at 10.0 s, a final sample at 10.3 s replaces it by one from 9.0 to
    // 10.3 s, while one at 10.6 s gets its own row. Without any row yet, even 0.2 s gets one.
    if (final && span < kSecondUs / 2 && !rows_.empty()) {
        // The last part-second is too short for a row of its own: the last row takes it, so
        // that no send or reply falls in no row and no short row looks like a dip.
        rows_.pop_back();
        last_ = rowStart_;
        lastReadings_ = rowStartReadings_;
    }
    AddRowLocked(sample, phase);
    // Rows stay on whole seconds of the run clock even when a sample comes late.
    nextDueUs_.store((sample.runUs / kSecondUs + 1) * kSecondUs, std::memory_order_relaxed);
    return true;
}

bool PerSecondSeries::AddAfterEnd(const SeriesSample& sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sample.runUs <= last_.runUs) return false;
    // A change in the queue or the late sends alone adds no row.
    if (sample.replies == last_.replies && sample.errors == last_.errors &&
        sample.orderEvents == last_.orderEvents && sample.sent == last_.sent) {
        return false;
    }
    AddRowLocked(sample, SeriesPhase::kAfterEnd);
    return true;
}

void PerSecondSeries::NoteQueueBeforeBurst(int64_t queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    readings_.sum += queue;
    ++readings_.count;
}

void PerSecondSeries::AddRowLocked(const SeriesSample& sample, SeriesPhase phase) {
    const int64_t span = sample.runUs - last_.runUs;
    SeriesRow row;
    row.endS = static_cast<double>(sample.runUs) / 1e6;
    row.spanS = static_cast<double>(span) / 1e6;
    row.asked = sample.asked - last_.asked;
    // Divides by the real length, so 1,500 asked in 1.5 s gives 1,000.
    row.targetRate = static_cast<int32_t>(static_cast<double>(row.asked) / row.spanS + 0.5);
    row.sent = sample.sent - last_.sent;
    row.replies = sample.replies - last_.replies;
    row.orderEvents = sample.orderEvents - last_.orderEvents;
    row.errors = sample.errors - last_.errors;
    row.queue = sample.queue;
    const HistogramCounts placed = sample.placed.Since(last_.placed);
    row.placedCount = placed.Count();
    row.placedP50Us = placed.Percentile(50);
    row.placedP99Us = placed.Percentile(99);
    row.placed = SparseHistogram::Of(placed);
    row.phase = phase;
    const int64_t readings = readings_.count - lastReadings_.count;
    row.backlog = readings > 0 ? static_cast<double>(readings_.sum - lastReadings_.sum) / readings
                               : static_cast<double>(sample.queue);
    row.lateSends = sample.lateSends - last_.lateSends;
    // Taken from bucket differences, so it is a bucket bound, not the exact delay.
    row.lateMaxUs = row.lateSends > 0 ? sample.lateness.Since(last_.lateness).Max() : 0;
    rows_.push_back(row);
    // Must come before last_ is overwritten, or the start of this row would be lost for the final
    // merge.
    rowStart_ = last_;
    last_ = sample;
    rowStartReadings_ = lastReadings_;
    lastReadings_ = readings_;
}

std::vector<SeriesRow> PerSecondSeries::Rows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
}

}  // namespace strellix
