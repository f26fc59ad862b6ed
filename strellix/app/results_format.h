// The lossless part of the results JSON: the format version, where and when the run ran,
// every histogram of the run bucket by bucket, the per-second series with each second's
// histogram of the placed time, and (in a merged result) the runs it was made of. With these a
// results file can be merged with others without losing anything (results_merge.h).
//
// A histogram is written as {"count", "sum_us", "min_us", "max_us", "buckets"}, where
// "buckets" lists the non-empty buckets as runs: each run is an array of the index of its
// first bucket and the counts of that bucket and the ones after it (a zero count may stand
// inside a run). The layout that gives each index its values is the file's
// "histogram_layout" (docs/strellix-headless.md, "Results files").
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_RESULTS_FORMAT_H_
#define STRELLIX_APP_RESULTS_FORMAT_H_

#include <cstdint>
#include <string>

namespace strellix {

class HistogramCounts;
class SparseHistogram;
struct ResultsData;

// The version of the results format this program writes and the newest it reads.
constexpr int kResultsFormat = 1;

// `text` as a JSON string: quotes, backslashes and control characters escaped, bytes from
// 0x80 as \u00XX (the program's texts are code page 1251 bytes, not UTF-8).
std::string JsonString(const std::string& text);

// The layout of HistogramCounts as a JSON object (one line).
std::string HistogramLayoutJson();
// The runs of non-empty buckets: "[[first, count, ...], ...]" ("[]" when empty).
std::string BucketRunsJson(const SparseHistogram& histogram);
// A whole histogram as described above (one line).
std::string HistogramJson(const HistogramCounts& histogram);

// The keys the lossless results add to the JSON object, each on its own line(s), every one
// preceded by ",\n" so that they follow the last of the other keys.
std::string LosslessResultsJson(const ResultsData& data);

// A UTC time as RFC 3339 with microseconds, e.g. "2026-12-16T06:28:18.123456Z".
std::string UtcTimeText(int64_t utcUs);

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_FORMAT_H_
