#include "strellix/app/results_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "strellix/measure/run_statistics.h"
#include "strellix/platform/program_version.h"
#include "strellix/settings/pacing.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"

namespace strellix {

TimeFigures TimeFigures::From(const HistogramCounts& counts) {
    TimeFigures f;
    f.counts = counts;
    f.count = counts.Count();
    f.meanUs = counts.Mean();
    f.minUs = counts.Min();
    f.p50Us = counts.Percentile(50);
    f.p90Us = counts.Percentile(90);
    f.p99Us = counts.Percentile(99);
    f.p99_9Us = counts.Percentile(99.9);
    f.maxUs = counts.Max();
    return f;
}

uint64_t ResultsData::RejectedTotal() const {
    uint64_t total = 0;
    for (const auto& [code, n] : rejectedSends) total += n;
    return total;
}

namespace {

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

}  // namespace

ResultsData CollectResults(const RunStatistics& stats, const ::SettingsBlock& s,
                           const MaxModeOutcome& maxMode) {
    const RunResults& r = stats.Results();
    ResultsData d;
    d.version = ProgramVersion();
    d.rows = r.series.Rows();
    const int32_t startRate = d.rows.empty() ? s.transPerSecond.load() : d.rows.front().targetRate;
    d.settings = {
        {"settings-file", SettingsPath()},
        {"trans-per-second", Number(startRate)},
        {"trans-threshold", Number(s.transThreshold.load())},
        {"pacing", s.pacing.load() == static_cast<int32_t>(Pacing::kEven) ? "even" : "burst"},
        {"send-trans-approach", Number(s.sendTransApproach.load())},
        {"kill-order-percent", Number(s.killOrderPercent.load())},
        {"calc-orders-stat", Number(s.calcOrdersStat.load() ? 1 : 0)},
        {"send-new-order", Number(s.sendNewOrder.load() ? 1 : 0)},
        {"kill-orders", Number(s.killOrders.load() ? 1 : 0)},
        {"trans-count-increment", Number(s.transCountIncrement.load())},
        {"trans-count-increment-interval", Number(s.transCountIncrementInterval.load())},
        {"max-limit", Number(s.maxLimit.load())},
        {"max-duration", Number(s.maxDuration.load())},
        {"max-trans-count-increment-interval", Number(s.maxTransCountIncrementInterval.load())},
        {"cancel-orders-after-max", Number(s.cancelOrdersAfterMax.load() ? 1 : 0)},
        {"write-log", Number(s.writeLog.load() ? 1 : 0)},
        {"write-transactions-to-log", Number(s.writeTransactionsToLog.load() ? 1 : 0)},
        {"write-orders-to-log", Number(s.writeOrdersToLog.load() ? 1 : 0)},
    };
    d.startTime = FullTimestamp(r.StartTime()).c_str();
    d.endTime = FullTimestamp(r.EndTime()).c_str();
    d.durationS = static_cast<double>(r.DurationUs()) / 1e6;
    const StatisticsSnapshot snap = stats.Snapshot();
    d.sent = snap.sentCount;
    d.received = snap.receivedCount;
    d.placed = snap.placedCount;
    d.errors = snap.errorCount;
    // The target asked for: each row's rate over its span; a run without rows, the rate now.
    double asked = 0, span = 0;
    for (const SeriesRow& row : d.rows) {
        asked += row.targetRate * row.spanS;
        span += row.spanS;
    }
    d.targetRate = span > 0 ? asked / span : startRate;
    d.achievedRate = d.durationS > 0 ? static_cast<double>(d.sent) / d.durationS : 0.0;
    d.lateSends = r.LateSends();
    d.lateness = TimeFigures::From(r.Lateness().Snapshot());
    d.rejectedSends = r.rejectedSends.Counts();
    d.replyCodes = r.replyCodes.Counts();
    d.orderStatuses = r.orderStatuses.Counts();
    d.orderEvents = r.OrderEvents();
    d.maxMode = maxMode;
    d.placedTime = TimeFigures::From(r.FromSend(TimeKind::kPlaced).Snapshot());
    d.errorTime = TimeFigures::From(r.FromSend(TimeKind::kError).Snapshot());
    d.placementTime = TimeFigures::From(r.FromSend(TimeKind::kPlacement).Snapshot());
    d.placedIntended = TimeFigures::From(r.FromIntended(TimeKind::kPlaced).Snapshot());
    d.errorIntended = TimeFigures::From(r.FromIntended(TimeKind::kError).Snapshot());
    d.placementIntended = TimeFigures::From(r.FromIntended(TimeKind::kPlacement).Snapshot());
    return d;
}

bool ParseCapacityReport(const std::string& report, MaxModeOutcome& outcome) {
    const size_t rateTab = report.rfind('\t');
    if (rateTab == std::string::npos || rateTab == 0) return false;
    const int32_t rate = std::atoi(report.c_str() + rateTab + 1);
    if (rate <= 0) return false;
    outcome.capacity = rate;
    const size_t intervalTab = report.rfind('\t', rateTab - 1);
    if (intervalTab != std::string::npos) {
        outcome.searchInterval = report.substr(intervalTab + 1, rateTab - intervalTab - 1);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace strellix
