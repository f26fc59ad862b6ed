/*
 * Sums the results of several runs into one. Add folds a run into sum_: counters and rates are
 * added, histograms merged, and the rows handed to series_. Percentiles cannot be added, so Result
 * takes a copy of sum_ and derives them from the merged histograms, which also lets more runs be
 * added afterwards. Result then judges what needs all the runs at once: whether they overlapped
 * and which started apart from the rest. AddResultsFiles feeds the merger from disk, MergeResults
 * from memory.
 */
#include "strellix/app/results_merge.h"

#include <algorithm>
#include <cstdlib>

#include "strellix/app/results_format.h"
#include "strellix/app/results_reading.h"
#include "strellix/platform/host_name.h"
#include "strellix/platform/program_version.h"

namespace strellix {

namespace {

constexpr int64_t kStartsApartUs = 1000000;
const char kDiffers[] = "(differs between the sources)";

void AddCounts(std::map<int32_t, uint64_t>& into, const std::map<int32_t, uint64_t>& from) {
    for (const auto& [code, n] : from) into[code] += n;
}

// The first run's settings; then each one that another run lacks or has with another value
// says that it differs.
void MergeSettings(std::vector<std::pair<std::string, std::string>>& into,
                   const std::vector<std::pair<std::string, std::string>>& from, bool first) {
    if (first) {
        into = from;
        return;
    }
    for (auto& [name, value] : into) {
        // Once a value reads kDiffers it stays so, since a later run's value does not match that
        // text either. The init capture is there because a structured binding cannot be captured
        // by name before C++20.
        const auto it = std::find_if(from.begin(), from.end(),
                                     [&name = name](const auto& p) { return p.first == name; });
        if (it == from.end() || it->second != value) value = kDiffers;
    }
}

// Merges the buckets only; the count, mean and percentiles beside them are not valid until Result
// calls TimeFigures::From.
void AddTime(TimeFigures& into, const TimeFigures& from) { into.counts.Merge(from.counts); }

}  // namespace

bool ResultsMerger::Add(const std::string& file, const ResultsData& d,
                        std::vector<std::string>& warnings) {
    for (const Seen& s : seen_) {
        // Checked before anything is added, so a repeated run leaves the sum untouched. The file
        // name takes no part, so a renamed copy is still caught.
        if (s.startUtcUs == d.startUtcUs && s.endUtcUs == d.endUtcUs && s.host == d.host &&
            s.label == d.label) {
            warnings.push_back("'" + file + "' holds the same run as '" + s.file + "' (" + d.label +
                               ", started " + UtcTimeText(d.startUtcUs) + "): counted once");
            return false;
        }
    }
    const bool first = seen_.empty();
    seen_.push_back({file, d.label, d.host, d.startUtcUs, d.endUtcUs});
    ResultsData& m = sum_;
    MergeSettings(m.settings, d.settings, first);
    // The first run is taken as it is, so that the initial value in sum_ does not compete with
    // real times. The text of the start moves together with the UTC time it belongs to.
    if (first || d.startUtcUs < m.startUtcUs) {
        m.startUtcUs = d.startUtcUs;
        earliestStartTime_ = d.startTime;
    }
    if (first || d.endUtcUs > m.endUtcUs) {
        m.endUtcUs = d.endUtcUs;
        latestEndTime_ = d.endTime;
    }
    // Side by side, the longest sending time stands for the merge while the rates add: two
    // terminals at 100/s make 200/s.
    m.sendingS = std::max(m.sendingS, d.sendingS);
    m.targetRate += d.targetRate;
    m.achievedRate += d.achievedRate;
    m.askedSends += d.askedSends;
    m.sent += d.sent;
    m.received += d.received;
    m.placed += d.placed;
    m.errors += d.errors;
    m.outstanding += d.outstanding;
    m.waitedMs = std::max(m.waitedMs, d.waitedMs);
    m.queueWaits += d.queueWaits;
    m.lateSends += d.lateSends;
    AddCounts(m.rejectedSends, d.rejectedSends);
    AddCounts(m.replyCodes, d.replyCodes);
    AddCounts(m.orderStatuses, d.orderStatuses);
    // Goes by the order of adding, not by time: the first run added that has a refusal keeps the
    // place.
    if (m.firstRefusal.empty() && !d.firstRefusal.empty()) {
        m.firstRefusal = d.label + ": " + d.firstRefusal;
    }
    m.cancellationSends += d.cancellationSends;
    m.orderEvents += d.orderEvents;
    if (d.maxMode.used) {
        m.maxMode.used = true;
        // Runs without max mode leave the flags alone. One that used it and found no capacity
        // clears the flag for good, and Result then drops the partial total.
        everyCapacity_ = everyCapacity_ && d.maxMode.capacity > 0;
        everyHeld_ = everyHeld_ && d.maxMode.heldRate > 0;
        everyThroughput_ = everyThroughput_ && d.maxMode.replyThroughput >= 0;
        m.maxMode.capacity += d.maxMode.capacity;
        m.maxMode.heldRate += d.maxMode.heldRate;
        // A negative throughput means none was found; the floor of 0 keeps it from lowering the
        // others' total.
        m.maxMode.replyThroughput += std::max(0.0, d.maxMode.replyThroughput);
    }
    AddTime(m.placedTime, d.placedTime);
    AddTime(m.errorTime, d.errorTime);
    AddTime(m.placementTime, d.placementTime);
    AddTime(m.placedIntended, d.placedIntended);
    AddTime(m.errorIntended, d.errorIntended);
    AddTime(m.placementIntended, d.placementIntended);
    AddTime(m.lateness, d.lateness);
    AddTime(m.cancellationError, d.cancellationError);
    series_.Add(d.startUtcUs, d.rows);

    ResultsSource source;
    source.file = file;
    source.label = d.label;
    source.host = d.host;
    source.startUtcUs = d.startUtcUs;
    source.durationS = d.durationS;
    source.targetRate = d.targetRate;
    source.achievedRate = d.achievedRate;
    source.sent = d.sent;
    source.errors = d.errors;
    source.placedP50Us = d.placedTime.p50Us;
    source.placedP99Us = d.placedTime.p99Us;
    m.sources.push_back(source);
    return true;
}

ResultsData ResultsMerger::Result(std::vector<std::string>& warnings) const {
    ResultsData m = sum_;
    m.version = ProgramVersion();
    m.host = platform::HostName();
    m.label = "merge of " + std::to_string(seen_.size()) + " runs";
    m.startTime = earliestStartTime_;
    m.endTime = latestEndTime_;
    // Two 10 s runs that start a third of a second apart give 10.33 s, more than either.
    m.durationS = static_cast<double>(m.endUtcUs - m.startUtcUs) / 1e6;
    if (!m.maxMode.used || !everyCapacity_) m.maxMode.capacity = 0;
    if (!m.maxMode.used || !everyHeld_) m.maxMode.heldRate = 0;
    if (!m.maxMode.used || !everyThroughput_) m.maxMode.replyThroughput = -1;
    for (TimeFigures* t :
         {&m.placedTime, &m.errorTime, &m.placementTime, &m.placedIntended, &m.errorIntended,
          &m.placementIntended, &m.lateness, &m.cancellationError}) {
        *t = TimeFigures::From(t->counts);
    }
    m.rows = series_.Rows(m.startUtcUs);
    // From here on at least one run is needed, for front() and for the index of the median.
    if (seen_.empty()) return m;

    const Seen* lastToStart = &seen_.front();
    const Seen* firstToEnd = &seen_.front();
    std::vector<int64_t> starts;
    for (const Seen& s : seen_) {
        // The runs share a moment exactly when the last start is not after the first end, so these
        // two runs decide it. On a tie the strict comparisons keep the run added first.
        if (s.startUtcUs > lastToStart->startUtcUs) lastToStart = &s;
        if (s.endUtcUs < firstToEnd->endUtcUs) firstToEnd = &s;
        starts.push_back(s.startUtcUs);
    }
    if (lastToStart->startUtcUs > firstToEnd->endUtcUs) {
        warnings.push_back("the runs never all ran at the same time: '" + firstToEnd->file +
                           "' ended (" + UtcTimeText(firstToEnd->endUtcUs) + ") before '" +
                           lastToStart->file + "' started (" +
                           UtcTimeText(lastToStart->startUtcUs) + ")");
    }
    // Starts are compared with their median, so that one early run does not mark all others.
    std::sort(starts.begin(), starts.end());
    // The lower middle start when the count is even: with starts at 0 and 5 s the median is 0 and
    // only the later run is marked.
    const int64_t median = starts[(starts.size() - 1) / 2];
    for (ResultsSource& s : m.sources) {
        s.startApart = std::llabs(s.startUtcUs - median) > kStartsApartUs;
    }
    return m;
}

std::vector<std::string> AddResultsFiles(const std::vector<std::string>& files,
                                         ResultsMerger& merger,
                                         std::vector<std::string>& warnings) {
    std::vector<std::string> errors;
    for (const std::string& file : files) {
        ResultsData run;
        std::string error;
        if (!ReadResultsFile(file, run, error)) {
            // The merger keeps the runs added before the first error, so a caller checks the
            // returned list before it uses Result.
            errors.push_back(error);
        } else if (errors.empty()) {
            merger.Add(file, run, warnings);
        }
    }
    return errors;
}

ResultsData MergeResults(const std::vector<MergeSource>& sources,
                         std::vector<std::string>& warnings) {
    ResultsMerger merger;
    for (const MergeSource& s : sources) merger.Add(s.file, s.data, warnings);
    return merger.Result(warnings);
}

}  // namespace strellix
