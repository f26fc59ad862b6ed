#include "strellix/app/results_merge.h"

#include <algorithm>

#include "strellix/app/results_format.h"
#include "strellix/measure/series_merge.h"
#include "strellix/platform/host_name.h"
#include "strellix/platform/program_version.h"

namespace strellix {

namespace {

constexpr int64_t kStartsApartUs = 1000000;

bool SameRun(const ResultsData& a, const ResultsData& b) {
    return a.startUtcUs == b.startUtcUs && a.endUtcUs == b.endUtcUs && a.host == b.host &&
           a.label == b.label;
}

void AddCounts(std::map<int32_t, uint64_t>& into, const std::map<int32_t, uint64_t>& from) {
    for (const auto& [code, n] : from) into[code] += n;
}

// The settings every source has with one value; the others say that they differ.
std::vector<std::pair<std::string, std::string>> CommonSettings(
    const std::vector<const MergeSource*>& sources) {
    std::vector<std::pair<std::string, std::string>> common;
    for (const auto& [name, value] : sources.front()->data.settings) {
        bool same = true;
        for (const MergeSource* s : sources) {
            const auto& settings = s->data.settings;
            const auto it = std::find_if(settings.begin(), settings.end(),
                                         [&name = name](const auto& p) { return p.first == name; });
            if (it == settings.end() || it->second != value) same = false;
        }
        common.emplace_back(name, same ? value : "(differs between the sources)");
    }
    return common;
}

TimeFigures MergedTime(const std::vector<const MergeSource*>& sources,
                       TimeFigures ResultsData::*time) {
    HistogramCounts sum;
    for (const MergeSource* s : sources) sum.Merge((s->data.*time).counts);
    return TimeFigures::From(sum);
}

}  // namespace

ResultsData MergeResults(const std::vector<MergeSource>& all, std::vector<std::string>& warnings) {
    std::vector<const MergeSource*> sources;
    for (const MergeSource& s : all) {
        const auto earlier =
            std::find_if(sources.begin(), sources.end(),
                         [&s](const MergeSource* e) { return SameRun(e->data, s.data); });
        if (earlier != sources.end()) {
            warnings.push_back("'" + s.file + "' holds the same run as '" + (*earlier)->file +
                               "' (" + s.data.label + ", started " +
                               UtcTimeText(s.data.startUtcUs) + "): counted once");
            continue;
        }
        sources.push_back(&s);
    }

    ResultsData m;
    m.version = ProgramVersion();
    m.host = platform::HostName();
    m.label = "merge of " + std::to_string(sources.size()) + " runs";
    m.settings = CommonSettings(sources);

    const MergeSource* first = sources.front();
    const MergeSource* last = sources.front();
    const MergeSource* lastToStart = sources.front();
    const MergeSource* firstToEnd = sources.front();
    bool everyCapacity = true, everyHeld = true, everyThroughput = true;
    for (const MergeSource* s : sources) {
        const ResultsData& d = s->data;
        if (d.startUtcUs < first->data.startUtcUs) first = s;
        if (d.endUtcUs > last->data.endUtcUs) last = s;
        if (d.startUtcUs > lastToStart->data.startUtcUs) lastToStart = s;
        if (d.endUtcUs < firstToEnd->data.endUtcUs) firstToEnd = s;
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
        if (m.firstRefusal.empty() && !d.firstRefusal.empty()) {
            m.firstRefusal = d.label + ": " + d.firstRefusal;
        }
        m.cancellationSends += d.cancellationSends;
        m.orderEvents += d.orderEvents;
        if (d.maxMode.used) {
            m.maxMode.used = true;
            everyCapacity = everyCapacity && d.maxMode.capacity > 0;
            everyHeld = everyHeld && d.maxMode.heldRate > 0;
            everyThroughput = everyThroughput && d.maxMode.replyThroughput >= 0;
            m.maxMode.capacity += d.maxMode.capacity;
            m.maxMode.heldRate += d.maxMode.heldRate;
            m.maxMode.replyThroughput += std::max(0.0, d.maxMode.replyThroughput);
        }
    }
    // A total of max mode's figures only when every run that used it found one.
    if (!m.maxMode.used || !everyCapacity) m.maxMode.capacity = 0;
    if (!m.maxMode.used || !everyHeld) m.maxMode.heldRate = 0;
    if (!m.maxMode.used || !everyThroughput) m.maxMode.replyThroughput = -1;
    if (lastToStart->data.startUtcUs > firstToEnd->data.endUtcUs) {
        warnings.push_back("the runs never all ran at the same time: '" + firstToEnd->file +
                           "' ended (" + UtcTimeText(firstToEnd->data.endUtcUs) + ") before '" +
                           lastToStart->file + "' started (" +
                           UtcTimeText(lastToStart->data.startUtcUs) + ")");
    }

    m.startTime = first->data.startTime;
    m.endTime = last->data.endTime;
    m.startUtcUs = first->data.startUtcUs;
    m.endUtcUs = last->data.endUtcUs;
    m.durationS = static_cast<double>(m.endUtcUs - m.startUtcUs) / 1e6;

    m.placedTime = MergedTime(sources, &ResultsData::placedTime);
    m.errorTime = MergedTime(sources, &ResultsData::errorTime);
    m.placementTime = MergedTime(sources, &ResultsData::placementTime);
    m.placedIntended = MergedTime(sources, &ResultsData::placedIntended);
    m.errorIntended = MergedTime(sources, &ResultsData::errorIntended);
    m.placementIntended = MergedTime(sources, &ResultsData::placementIntended);
    m.lateness = MergedTime(sources, &ResultsData::lateness);
    m.cancellationError = MergedTime(sources, &ResultsData::cancellationError);

    std::vector<TimedSeries> series;
    std::vector<int64_t> starts;
    for (const MergeSource* s : sources) {
        series.push_back({s->data.startUtcUs, &s->data.rows});
        starts.push_back(s->data.startUtcUs);
    }
    m.rows = MergeSeries(series, m.startUtcUs);

    // Starts are compared with their median, so that one early run does not mark all others.
    std::sort(starts.begin(), starts.end());
    const int64_t median = starts[(starts.size() - 1) / 2];
    for (const MergeSource* s : sources) {
        const ResultsData& d = s->data;
        ResultsSource row;
        row.file = s->file;
        row.label = d.label;
        row.host = d.host;
        row.startUtcUs = d.startUtcUs;
        row.durationS = d.durationS;
        row.targetRate = d.targetRate;
        row.achievedRate = d.achievedRate;
        row.sent = d.sent;
        row.errors = d.errors;
        row.placedP50Us = d.placedTime.p50Us;
        row.placedP99Us = d.placedTime.p99Us;
        row.startApart = std::llabs(d.startUtcUs - median) > kStartsApartUs;
        m.sources.push_back(row);
    }
    return m;
}

}  // namespace strellix
