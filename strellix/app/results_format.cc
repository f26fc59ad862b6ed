/*
 * Turns histograms, per-second rows and merge sources into the JSON text that lets results be
 * merged later without loss. LosslessResultsJson is the top of it and builds on the others: each
 * histogram becomes exact totals plus runs of buckets, and each row carries its own runs. The
 * functions keep no state and build text by appending, so the order of the calls is the order of
 * the keys. Texts from outside go through JsonString, while the fixed names are written as they
 * are.
 */
#include "strellix/app/results_format.h"

#include <cstdio>

#include "strellix/app/results_data.h"
#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/sparse_histogram.h"
#include "strellix/platform/civil_time.h"

namespace strellix {

namespace {

// A run of buckets goes on over this many empty buckets: "0," costs less than a new run.
constexpr uint32_t kLongestGapInRun = 3;

std::string U64(uint64_t v) { return std::to_string(v); }
std::string I64(int64_t v) { return std::to_string(v); }

// The default keeps ten significant digits and drops trailing zeros, so 98.0 is written as 98.
// Callers pass a fixed number of decimals where a column should look even.
std::string Real(double v, const char* format = "%.10g") {
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Backlog and late figures are null when the row does not know them, since a 0 would be merged as
// a real reading. The phase name is put between quotes without escaping, so it must stay a plain
// word.
std::string RowJson(const SeriesRow& r) {
    return "{\"end_s\": " + Real(r.endS, "%.6f") + ", \"span_s\": " + Real(r.spanS, "%.6f") +
           ", \"asked\": " + I64(r.asked) + ", \"target_rate\": " + I64(r.targetRate) +
           ", \"sent\": " + I64(r.sent) + ", \"replies\": " + I64(r.replies) +
           ", \"order_events\": " + I64(r.orderEvents) + ", \"errors\": " + I64(r.errors) +
           ", \"queue\": " + I64(r.queue) + ", \"phase\": \"" + SeriesPhaseName(r.phase) +
           "\", \"placed_count\": " + U64(r.placedCount) +
           ", \"placed_p50_us\": " + U64(r.placedP50Us) +
           ", \"placed_p99_us\": " + U64(r.placedP99Us) +
           ", \"placed\": " + BucketRunsJson(r.placed) +
           ", \"backlog\": " + (r.backlogKnown ? Real(r.backlog, "%.2f") : "null") +
           ", \"late_sends\": " + (r.lateKnown ? I64(r.lateSends) : "null") +
           ", \"late_max_us\": " + (r.lateKnown ? U64(r.lateMaxUs) : "null") + "}";
}

// File, label and host are free text and are escaped; the times and rates are bare numbers.
std::string SourceJson(const ResultsSource& s) {
    return "{\"file\": " + JsonString(s.file) + ", \"label\": " + JsonString(s.label) +
           ", \"host\": " + JsonString(s.host) + ", \"start_utc_us\": " + I64(s.startUtcUs) +
           ", \"duration_s\": " + Real(s.durationS) + ", \"target_rate\": " + Real(s.targetRate) +
           ", \"achieved_rate\": " + Real(s.achievedRate) + ", \"sent\": " + I64(s.sent) +
           ", \"errors\": " + I64(s.errors) + ", \"placed_p50_us\": " + U64(s.placedP50Us) +
           ", \"placed_p99_us\": " + U64(s.placedP99Us) +
           ", \"start_apart\": " + (s.startApart ? "true" : "false") + "}";
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            // Six characters and the closing null need 7 of the 8 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The numbers come from HistogramCounts itself, so the text follows a change of the layout. Bucket
// indexes in files written before such a change would then stand for other values.
std::string HistogramLayoutJson() {
    return "{\"kind\": \"log-linear\", \"unit\": \"us\", \"sub_buckets\": " +
           U64(HistogramCounts::kSubCount) +
           ", \"bucket_count\": " + I64(HistogramCounts::kBucketCount) + "}";
}

// Buckets must come in ascending order, as the gap is an unsigned difference. Buckets 5, 6, 9 and
// 20 with counts 2, 1, 4 and 1 give [[5,2,1,0,0,4],[20,1]]: the gap of two before 9 is filled with
// zeros, the gap of ten before 20 starts a new run.
std::string BucketRunsJson(const SparseHistogram& histogram) {
    std::string out = "[";
    bool open = false;
    uint32_t next = 0;  // the bucket after the last one written
    for (const BucketCount& b : histogram.Buckets()) {
        // "open" is tested first because next is 0 before the first bucket: a histogram starting
        // at bucket 2 would otherwise be taken for a run going on, and its index would never be
        // written.
        if (open && b.bucket - next <= kLongestGapInRun) {
            for (; next < b.bucket; ++next) out += ",0";
        } else {
            // Appended piece by piece: MinGW's g++ 12 at -O3 takes "[" + std::string for an
            // overlapping copy (-Wrestrict).
            if (open) out += "],";
            out += '[';
            out += U64(b.bucket);
            open = true;
        }
        out += ',';
        out += U64(b.count);
        next = b.bucket + 1;
    }
    // Closes the last run. With no buckets nothing was opened, and the result is [].
    if (open) out += "]";
    return out + "]";
}

// Sum, min and max are written beside the buckets because a bucket gives only a range of values,
// from which they could not be recovered exactly.
std::string HistogramJson(const HistogramCounts& h) {
    return "{\"count\": " + U64(h.Count()) + ", \"sum_us\": " + U64(h.Sum()) +
           ", \"min_us\": " + U64(h.Min()) + ", \"max_us\": " + U64(h.Max()) +
           ", \"buckets\": " + BucketRunsJson(SparseHistogram::Of(h)) + "}";
}

std::string UtcTimeText(int64_t utcUs) {
    // C++ division rounds towards zero, so the remainder is made non-negative for times before day
    // 0. For -1 the microseconds are 999999, the second is -1, the second of the day 86399 and the
    // day -1.
    const int64_t us = ((utcUs % 1000000) + 1000000) % 1000000;
    const int64_t seconds = (utcUs - us) / 1000000;
    const int64_t secondOfDay = ((seconds % 86400) + 86400) % 86400;
    int64_t year;
    int month, day;
    platform::CivilFromDays((seconds - secondOfDay) / 86400, year, month, day);
    char text[48];
    // The casts matter: %d takes an int, and an int64_t passed in its place would be undefined
    // behaviour.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", static_cast<int>(year),
                  month, day, static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60),
                  static_cast<int>(us));
    return text;
}

// The text begins with a comma and leaves the object open, so the caller must have written a key
// before it and must close the brace after it.
std::string LosslessResultsJson(const ResultsData& d) {
    std::string o;
    o += ",\n  \"results_format\": " + I64(kResultsFormat);
    o += ",\n  \"label\": " + JsonString(d.label);
    o += ",\n  \"host\": " + JsonString(d.host);
    o += ",\n  \"start_utc_us\": " + I64(d.startUtcUs);
    o += ",\n  \"end_utc_us\": " + I64(d.endUtcUs);
    o += ",\n  \"start_utc\": " + JsonString(UtcTimeText(d.startUtcUs));
    o += ",\n  \"histogram_layout\": " + HistogramLayoutJson();
    // The table holds references, so no histogram is copied; it is valid only as long as d. An
    // empty histogram is still written, with count 0 and no buckets, so the set of keys is the
    // same in every file.
    const struct {
        const char* key;
        const TimeFigures& time;
    } times[] = {{"placed", d.placedTime},
                 {"error", d.errorTime},
                 {"placement", d.placementTime},
                 {"placed_intended", d.placedIntended},
                 {"error_intended", d.errorIntended},
                 {"placement_intended", d.placementIntended},
                 {"late_sends", d.lateness},
                 {"cancellation_error", d.cancellationError}};
    o += ",\n  \"histograms\": {";
    bool first = true;
    for (const auto& t : times) {
        o += first ? "\n    \"" : ",\n    \"";
        first = false;
        o += std::string(t.key) + "\": " + HistogramJson(t.time.counts);
    }
    o += "\n  }";
    o += ",\n  \"series\": [";
    first = true;
    for (const SeriesRow& row : d.rows) {
        o += first ? "\n    " : ",\n    ";
        first = false;
        o += RowJson(row);
    }
    // An empty series closes on the same line as [], and a filled one puts the bracket on its own
    // line.
    o += d.rows.empty() ? "]" : "\n  ]";
    o += ",\n  \"sources\": [";
    first = true;
    for (const ResultsSource& source : d.sources) {
        o += first ? "\n    " : ",\n    ";
        first = false;
        o += SourceJson(source);
    }
    o += d.sources.empty() ? "]" : "\n  ]";
    return o;
}

}  // namespace strellix
