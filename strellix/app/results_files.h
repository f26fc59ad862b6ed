// The three results files of a run, as text: the JSON object, the CSV of the per-second series
// and the self-contained HTML report page.
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_RESULTS_FILES_H_
#define STRELLIX_APP_RESULTS_FILES_H_

#include <string>

namespace strellix {

struct ResultsData;

// One JSON object (ends with a line break). Keys: version, settings, start_time, end_time,
// duration_s, target_rate, achieved_rate, counts (sent, received, placed, errors, late_sends,
// rejected_sends, replies_by_code, order_events, order_events_by_status), max_mode (used,
// capacity, held_rate, reply_throughput), and the times placed, error, placement and
// placed_intended, each with count, mean_us, min_us, p50_us, p90_us, p99_us, p99_9_us and
// max_us; then error_intended and placement_intended, and the keys of results_format.h
// (format version, label, host, UTC times, every histogram, the series, the sources).
std::string ResultsJson(const ResultsData& data);

// A header line, then one line per row of the series:
// time_s,target_rate,sent,replies,order_events,queue,placed_p50_us,placed_p99_us,errors,phase,
// backlog,late_sends,late_max_us (the last three empty where a merged row does not know them)
std::string ResultsCsv(const ResultsData& data);

// The report page: inline SVG charts and the summary table, nothing fetched from anywhere.
std::string ReportHtml(const ResultsData& data);

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_FILES_H_
