#include "strellix/app/results_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "strellix/measure/run_results.h"
#include "strellix/platform/host_name.h"
#include "strellix/platform/program_version.h"
#include "strellix/settings/pacing.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"

namespace strellix {

// Keeps the histogram itself beside the figures read from it, because the lossless JSON writes its
// buckets from counts.
TimeFigures TimeFigures::From(const HistogramCounts& counts) {
    TimeFigures f;
    f.counts = counts;
    f.count = counts.Count();
    f.meanUs = counts.Mean();
    f.minUs = counts.Min();
    f.p50Us = counts.Percentile(50);
    f.p90Us = counts.Percentile(90);
    f.p95Us = counts.Percentile(95);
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

// Ten significant digits hold any int32 exactly (2147483647 has ten), and %g drops trailing zeros,
// so a rate of 100 becomes "100".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

}  // namespace

ResultsData CollectResults(const RunReading& r, const SettingsBlock& s,
                           const MaxModeOutcome& maxMode) {
    ResultsData d;
    d.version = ProgramVersion();
    d.rows = r.rows;
    const int32_t startRate = r.startRate >= 0 ? r.startRate : s.transPerSecond.load();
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
    d.startTime = FullTimestamp(r.start).c_str();
    d.endTime = FullTimestamp(r.end).c_str();
    d.host = platform::HostName();
    d.label = d.host;
    d.startUtcUs = r.startUtcUs;
    d.endUtcUs = r.endUtcUs;
    d.durationS = static_cast<double>(r.durationUs) / 1e6;
    d.sendingS = static_cast<double>(r.sendingUs) / 1e6;
    d.counters = r.counters;
    d.sent = r.counters.sentCount;
    d.received = r.counters.receivedCount;
    d.placed = r.counters.placedCount;
    d.errors = r.counters.errorCount;
    d.outstanding = r.outstanding;
    d.waitedMs = r.waitedMs;
    // The target: the sends the slices asked for over the time the run had to send them, the
    // window of the achieved rate; a run that asked for none, the rate it started with.
    d.askedSends = r.askedSends;
    d.targetRate = r.askedSends > 0 && d.sendingS > 0
                       ? static_cast<double>(r.askedSends) / d.sendingS
                       : static_cast<double>(startRate);
    // Over the time the run had to send: a Stop in the middle of a slice whose burst has gone
    // out does not count as sending too fast, nor one before a burst as too slow.
    d.cancellationSends = r.cancellationSends;
    d.cancellationError = TimeFigures::From(r.cancellation[static_cast<int>(TimeKind::kError)]);
    d.achievedRate =
        d.sendingS > 0 ? static_cast<double>(d.sent - d.cancellationSends) / d.sendingS : 0.0;
    d.queueWaits = r.queueWaits;
    d.lateSends = r.lateSends;
    d.lateness = TimeFigures::From(r.lateness);
    d.sendPauses = r.sendPauses;
    d.rejectedSends = r.rejectedSends;
    d.firstRefusal = r.firstRefusal;
    d.replyCodes = r.replyCodes;
    d.orderStatuses = r.orderStatuses;
    d.orderEvents = r.orderEvents;
    d.maxMode = maxMode;
    const auto kind = [](TimeKind k) { return static_cast<int>(k); };
    d.placedTime = TimeFigures::From(r.fromSend[kind(TimeKind::kPlaced)]);
    d.errorTime = TimeFigures::From(r.fromSend[kind(TimeKind::kError)]);
    d.placementTime = TimeFigures::From(r.fromSend[kind(TimeKind::kPlacement)]);
    d.placedIntended = TimeFigures::From(r.fromIntended[kind(TimeKind::kPlaced)]);
    d.errorIntended = TimeFigures::From(r.fromIntended[kind(TimeKind::kError)]);
    d.placementIntended = TimeFigures::From(r.fromIntended[kind(TimeKind::kPlacement)]);
    return d;
}

// Works from the end of the text: the last tab starts the rate and the tab before it starts the
// interval, so "...:\t08:24:15-08:24:17\t100" gives 100 and the text between the tabs. When it
// returns false, outcome is untouched.
bool ParseCapacityReport(const std::string& report, MaxModeOutcome& outcome) {
    const size_t rateTab = report.rfind('\t');
    // With the tab at position 0, rateTab - 1 below would wrap round to npos, and the second
    // search would find the same tab again.
    if (rateTab == std::string::npos || rateTab == 0) return false;
    // atoi gives 0 for text that does not start with a number, so the next test rejects it along
    // with rates of zero or less.
    const int32_t rate = std::atoi(report.c_str() + rateTab + 1);
    if (rate <= 0) return false;
    outcome.capacity = rate;
    const size_t intervalTab = report.rfind('\t', rateTab - 1);
    // With a single tab the rate still counts, and searchInterval keeps what it held.
    if (intervalTab != std::string::npos) {
        outcome.searchInterval = report.substr(intervalTab + 1, rateTab - intervalTab - 1);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error) {
    // Binary mode keeps each "\n" as it is, where text mode on Windows would write "\r\n". Opening
    // already empties an existing file, so a later failure does not bring the old contents back.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first in the condition so that the file is closed after a short write too. Its
    // result counts because buffered data may be written, and fail, only at this point.
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace strellix
