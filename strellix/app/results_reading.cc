/*
 * Turns the text of a results file into a ResultsData, or refuses the whole of it with one reason.
 * ReadResultsFile loads the bytes and ParseResultsJson goes through the keys once, handing nested
 * objects to the Read functions, which share one JsonReader and so must consume their values in
 * turn. Written figures and histograms are kept aside until the end, because they stand under
 * different keys, and then compared. Faults found by the readers arrive as JsonError and others as
 * Unusable; either way the caller's data stays as it was.
 */
#include "strellix/app/results_reading.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "strellix/app/json_reader.h"
#include "strellix/app/results_data.h"
#include "strellix/app/results_format.h"
#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/sparse_histogram.h"

namespace strellix {

namespace {

// A results file that cannot be used for a reason other than its syntax.
struct Unusable {
    // Becomes the error text as it is, and ReadResultsFile puts the path before it, as in
    // "'a.json': it ends before it starts".
    std::string why;
};

// The figures of a time object as written, to be checked against its histogram.
struct WrittenTime {
    // False when the file lacks the object; its figures are then not checked at all.
    bool present = false;
    uint64_t count = 0, minUs = 0, maxUs = 0;
    double meanUs = 0;
    // A figure that is absent is skipped by CheckTime, not compared as 0.
    bool hasMin = false, hasMax = false, hasMean = false;  // late_sends has no min
    std::map<double, uint64_t> percentiles;                // percent -> value
};

// `present` tells a histogram that is missing, which makes the file unusable, from one that is
// there with no times in it.
struct WrittenHistogram {
    bool present = false;
    HistogramCounts counts;
};

// Keys of one object: a key given twice is refused.
class SeenKeys {
public:
    // Holds a reference, so it must not outlive the reader. Each object needs a SeenKeys of its
    // own, as the same key may occur in different objects.
    explicit SeenKeys(JsonReader& reader) : reader_(reader) {}
    void Note(const std::string& key) {
        if (!seen_.insert(key).second) reader_.Fail("the key \"" + key + "\" is given twice");
    }
    bool Has(const char* key) const { return seen_.count(key) != 0; }

private:
    JsonReader& reader_;
    std::set<std::string> seen_;
};

// Reads an object whose keys are codes and whose values are counts, such as {"3": 200}.
std::map<int32_t, uint64_t> ReadCodeCounts(JsonReader& r) {
    std::map<int32_t, uint64_t> counts;
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        int32_t code = 0;
        // sscanf alone would accept "12abc", "+5" or "007"; writing the number back and comparing
        // lets only the plain form through, so that no two keys can mean the same code. "-3"
        // passes.
        if (std::sscanf(key.c_str(), "%d", &code) != 1 || std::to_string(code) != key) {
            r.Fail("a code that is not a whole number: \"" + key + "\"");
        }
        // The count is read as an argument of emplace, so it is consumed whether or not the code
        // is new.
        if (!counts.emplace(code, r.Unsigned()).second) {
            r.Fail("the code " + key + " is given twice");
        }
    }
    return counts;
}

// Only collects what is written; CheckTime compares it later, when the histogram is there too.
// Unknown keys are skipped, so an added figure does not make a file unusable.
WrittenTime ReadTime(JsonReader& r) {
    // The percent is both the key in `percentiles` and what CheckTime passes to the histogram, so
    // it has to be the number that the name stands for.
    static const std::pair<const char*, double> kPercentiles[] = {
        {"p50_us", 50}, {"p90_us", 90}, {"p95_us", 95}, {"p99_us", 99}, {"p99_9_us", 99.9}};
    WrittenTime t;
    t.present = true;
    SeenKeys seen(r);
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        seen.Note(key);
        if (key == "count") {
            t.count = r.Unsigned();
        } else if (key == "mean_us") {
            t.meanUs = r.Number();
            t.hasMean = true;
        } else if (key == "min_us") {
            t.minUs = r.Unsigned();
            t.hasMin = true;
        } else if (key == "max_us") {
            t.maxUs = r.Unsigned();
            t.hasMax = true;
        } else {
            bool known = false;
            for (const auto& [name, percent] : kPercentiles) {
                if (key == name) {
                    t.percentiles[percent] = r.Unsigned();
                    known = true;
                }
            }
            if (!known) r.Skip();
        }
    }
    return t;
}

// Runs of buckets ("[[first, count, ...], ...]"), handed to `add` as bucket and count in
// ascending order of bucket.
template <typename Add>
void ReadBucketRuns(JsonReader& r, Add add) {
    int64_t next = 0;  // the lowest bucket the next run may start at
    r.BeginArray();
    while (r.NextItem()) {
        r.BeginArray();
        uint64_t first = 0;
        if (!r.NextUnsigned(first)) r.Fail("an empty run of buckets");
        // After the run [5, 2, 7], which gives bucket 5 two and bucket 6 seven, `next` is 8: a run
        // starting at 7 would only continue this one. A `first` too large for int64_t turns
        // negative in the cast and is refused here as well.
        if (static_cast<int64_t>(first) < next) r.Fail("runs of buckets out of order");
        uint64_t bucket = first;
        uint64_t n = 0;
        while (r.NextUnsigned(n)) {
            // Checked before each call, so that `add` may use the bucket as an index without a
            // check of its own.
            if (bucket >= static_cast<uint64_t>(HistogramCounts::kBucketCount)) {
                r.Fail("a bucket beyond the layout's " +
                       std::to_string(HistogramCounts::kBucketCount));
            }
            add(static_cast<uint32_t>(bucket), n);
            ++bucket;
        }
        // A run such as [5] names a bucket but gives no count for it.
        if (bucket == first) r.Fail("a run of buckets without counts");
        next = static_cast<int64_t>(bucket) + 1;
    }
}

WrittenHistogram ReadHistogram(JsonReader& r) {
    WrittenHistogram h;
    h.present = true;
    uint64_t count = 0, sum = 0, min = 0, max = 0;
    // Starts with a zero for every bucket of the layout, since the runs leave out empty stretches.
    std::vector<uint64_t> buckets(HistogramCounts::kBucketCount, 0);
    SeenKeys seen(r);
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        seen.Note(key);
        if (key == "count") {
            count = r.Unsigned();
        } else if (key == "sum_us") {
            sum = r.Unsigned();
        } else if (key == "min_us") {
            min = r.Unsigned();
        } else if (key == "max_us") {
            max = r.Unsigned();
        } else if (key == "buckets") {
            ReadBucketRuns(r, [&](uint32_t bucket, uint64_t n) { buckets[bucket] = n; });
        } else {
            r.Skip();
        }
    }
    // Needed before the parts are joined: a key left out would otherwise pass as 0, which is a
    // valid value for an empty histogram.
    for (const char* needed : {"count", "sum_us", "min_us", "max_us", "buckets"}) {
        if (!seen.Has(needed)) r.Fail(std::string("a histogram without \"") + needed + "\"");
    }
    std::string error;
    // FromParts can refuse parts that do not go together and says why in `error`. `buckets` is
    // moved from and not used again.
    if (!HistogramCounts::FromParts(std::move(buckets), sum, min, max, h.counts, error)) {
        r.Fail(error);
    }
    // The written count is not passed to FromParts; it serves as a separate check on the sum of
    // the buckets.
    if (h.counts.Count() != count) r.Fail("a histogram whose buckets do not add up to its count");
    return h;
}

// Compares with the names of the values from 0 up to kMixed, so a phase added after kMixed would
// not be recognised. Fail does not return, which is why nothing follows it.
SeriesPhase PhaseNamed(JsonReader& r, const std::string& name) {
    for (int p = 0; p <= static_cast<int>(SeriesPhase::kMixed); ++p) {
        if (name == SeriesPhaseName(static_cast<SeriesPhase>(p)))
            return static_cast<SeriesPhase>(p);
    }
    r.Fail("an unknown phase \"" + name + "\"");
}

// The keys of a row of the series, in the order they are written. The first
// kRequiredRowKeys are in every row of format 1; the later ones came with a later version
// (older rows lack them) and may be null (a merged row whose sources lacked them).
constexpr const char* kRowKeys[] = {
    "end_s",         "span_s", "asked",   "target_rate", "sent",         "replies",
    "order_events",  "errors", "queue",   "phase",       "placed_count", "placed_p50_us",
    "placed_p99_us", "placed", "backlog", "late_sends",  "late_max_us"};
// A key's index in kRowKeys is also its case in ReadRow and its bit in the masks there. A key that
// is moved or inserted changes all of these, and a 32-bit mask has room for 32 keys.
constexpr int kRowKeyCount = static_cast<int>(sizeof kRowKeys / sizeof kRowKeys[0]);
// Counts "end_s" to "placed", the indexes 0 to 13.
constexpr int kRequiredRowKeys = 14;

SeriesRow ReadRow(JsonReader& r) {
    SeriesRow row;
    // One bit for each key by its index: `seen` for the keys given, `nulls` for those of them
    // whose value was null.
    uint32_t seen = 0, nulls = 0;
    int expected = 0;  // the key that usually comes next: one comparison a key
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        // After "sent" (4) the guess is "replies" (5); only when the guess fails does the loop
        // below search the whole table. The bound matters after the last key, when `expected` is
        // 17 and past the table.
        int k = expected < kRowKeyCount && key == kRowKeys[expected] ? expected : -1;
        for (int i = 0; k < 0 && i < kRowKeyCount; ++i) {
            if (key == kRowKeys[i]) k = i;
        }
        if (k < 0) {
            // `expected` is left alone, so an unknown key between two known ones does not upset
            // the guess.
            r.Skip();
            continue;
        }
        if (seen & (1u << k)) r.Fail("a key given twice in a row of the series");
        seen |= 1u << k;
        expected = k + 1;
        switch (k) {
            case 0:
                row.endS = r.Number();
                break;
            case 1:
                row.spanS = r.Number();
                break;
            case 2:
                row.asked = r.Signed();
                break;
            case 3:
                row.targetRate = static_cast<int32_t>(r.Signed());
                break;
            case 4:
                row.sent = r.Signed();
                break;
            case 5:
                row.replies = r.Signed();
                break;
            case 6:
                row.orderEvents = r.Signed();
                break;
            case 7:
                row.errors = r.Signed();
                break;
            case 8:
                row.queue = r.Signed();
                break;
            case 9:
                row.phase = PhaseNamed(r, r.String());
                break;
            case 10:
                row.placedCount = r.Unsigned();
                break;
            case 11:
                row.placedP50Us = r.Unsigned();
                break;
            case 12:
                row.placedP99Us = r.Unsigned();
                break;
            case 13: {
                // Gathered first, so that the row's histogram is allocated once, at its size.
                static thread_local std::vector<BucketCount> buckets;
                // The buffer outlives the call and still holds the buckets of the row before, or
                // part of a row that failed.
                buckets.clear();
                ReadBucketRuns(r, [&](uint32_t bucket, uint64_t n) {
                    // Runs may contain zeros, which a sparse histogram need not store; the buckets
                    // still arrive in ascending order.
                    if (n != 0) buckets.push_back({bucket, n});
                });
                row.placed = SparseHistogram(buckets);
                break;
            }
            case 14:
                if (r.Null()) {
                    nulls |= 1u << k;
                } else {
                    row.backlog = r.Number();
                    // Written as a negation so that a NaN would be refused too.
                    if (!(row.backlog >= 0)) r.Fail("a row with a negative backlog");
                }
                break;
            case 15:
                if (r.Null()) {
                    nulls |= 1u << k;
                } else {
                    // A minus sign is already refused by Unsigned. A count too large for int64_t
                    // becomes negative in the cast and is caught after the loop.
                    row.lateSends = static_cast<int64_t>(r.Unsigned());
                }
                break;
            default:
                if (r.Null()) {
                    nulls |= 1u << k;
                } else {
                    row.lateMaxUs = r.Unsigned();
                }
                break;
        }
    }
    // (1 << 14) - 1 sets the bits 0 to 13, one for each required key.
    constexpr uint32_t kRequired = (1u << kRequiredRowKeys) - 1;
    if ((seen & kRequired) != kRequired) r.Fail("a row of the series without all its keys");
    // Without the figures (an earlier version's row, or a merge of one): the backlog is the
    // queue at the row's end, the only reading of the queue it has.
    const uint32_t given = seen & ~nulls;
    row.backlogKnown = (given & (1u << 14)) != 0;
    if (!row.backlogKnown) row.backlog = static_cast<double>(row.queue);
    // Bits 15 and 16 must both be given: with only one of the two late figures neither counts as
    // known, and both are set to 0.
    row.lateKnown = (given & (3u << 15)) == (3u << 15);
    if (!row.lateKnown) row.lateSends = 0, row.lateMaxUs = 0;
    if (row.lateSends < 0) r.Fail("a row with a negative count of late sends");
    if (row.placed.Count() != row.placedCount) {
        r.Fail("a row whose placed histogram does not add up to its placed_count");
    }
    // A row that ends at 1 s with a span of 1 s starts at 0; with a span of 1.5 s it would start
    // before the run did. The 1e-6 allows for rounding, and the negation refuses a NaN span along
    // with 0.
    if (!(row.spanS > 0) || row.endS < row.spanS - 1e-6) r.Fail("a row with a bad span");
    return row;
}

// "late_sends" is a time object and not a plain number, so its figures go out through `late`, to
// be checked against their histogram by the caller.
void ReadCounts(JsonReader& r, ResultsData& d, WrittenTime& late) {
    SeenKeys seen(r);
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        seen.Note(key);
        if (key == "sent") {
            d.sent = r.Signed();
        } else if (key == "received") {
            d.received = r.Signed();
        } else if (key == "placed") {
            d.placed = r.Signed();
        } else if (key == "errors") {
            d.errors = r.Signed();
        } else if (key == "late_sends") {
            late = ReadTime(r);
            // The count as written; CheckTime later makes sure that the histogram has the same.
            d.lateSends = static_cast<int64_t>(late.count);
        } else if (key == "queue_waits") {
            d.queueWaits = r.Signed();
        } else if (key == "awaiting_reply") {
            d.outstanding = r.Signed();
        } else if (key == "rejected_sends") {
            d.rejectedSends = ReadCodeCounts(r);
        } else if (key == "first_refusal") {
            if (!r.Null()) d.firstRefusal = r.String();
        } else if (key == "replies_by_code") {
            d.replyCodes = ReadCodeCounts(r);
        } else if (key == "order_events") {
            d.orderEvents = r.Signed();
        } else if (key == "order_events_by_status") {
            d.orderStatuses = ReadCodeCounts(r);
        } else {
            r.Skip();
        }
    }
    // Only these four are required. The others keep their defaults when absent.
    for (const char* needed : {"sent", "received", "placed", "errors"}) {
        if (!seen.Has(needed)) r.Fail(std::string("\"counts\" without \"") + needed + "\"");
    }
}

void ReadMaxMode(JsonReader& r, MaxModeOutcome& m) {
    SeenKeys seen(r);
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        seen.Note(key);
        if (key == "used") {
            m.used = r.Bool();
        } else if (key == "capacity") {
            // A null is consumed and leaves the field as MaxModeOutcome starts it, so a run that
            // found no value does not get one here.
            if (!r.Null()) m.capacity = static_cast<int32_t>(r.Signed());
        } else if (key == "held_rate") {
            if (!r.Null()) m.heldRate = static_cast<int32_t>(r.Signed());
        } else if (key == "reply_throughput") {
            if (!r.Null()) m.replyThroughput = r.Number();
        } else {
            r.Skip();
        }
    }
}

// Bucket numbers mean the same times only under the same layout, so the file's must equal this
// program's exactly.
void ReadLayout(JsonReader& r) {
    std::map<std::string, std::string> layout;
    r.BeginObject();
    std::string key;
    while (r.NextKey(key)) {
        layout[key] = r.Peek() == JsonReader::Kind::kString ? r.String() : r.NumberText();
    }
    const std::map<std::string, std::string> ours = {
        {"kind", "log-linear"},
        {"unit", "us"},
        {"sub_buckets", std::to_string(HistogramCounts::kSubCount)},
        {"bucket_count", std::to_string(HistogramCounts::kBucketCount)}};
    // Compares whole maps of texts: a missing key, an extra one or a different value all make the
    // layout another one. With a file saying 64 where kSubCount is 128, the histograms could not
    // be added.
    if (layout != ours) {
        throw Unusable{"its histograms have another layout than this program's (" +
                       HistogramLayoutJson() + ")"};
    }
}

// The histogram is what gets used, so a written figure that differs from it means that one of the
// two was changed. Throws Unusable at the first difference.
void CheckTime(const char* name, const WrittenTime& t, const HistogramCounts& h) {
    const std::string prefix = std::string("\"") + name + "\" ";
    const auto disagree = [&](const std::string& field, double written, double made) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: written %.10g, its histogram gives %.10g",
                      field.c_str(), written, made);
        throw Unusable{"its figures disagree with its histograms (was it edited?): " + prefix +
                       text};
    };
    if (t.count != h.Count()) disagree("count", static_cast<double>(t.count), h.Count());
    // With no times there is nothing to compare the other figures with.
    if (t.count == 0) return;
    if (t.hasMin && t.minUs != h.Min()) disagree("min_us", t.minUs, h.Min());
    if (t.hasMax && t.maxUs != h.Max()) disagree("max_us", t.maxUs, h.Max());
    // The mean is a fraction and loses digits when written, so it may differ by a millionth: 0.002
    // us for a mean of 2000 us. Below 1 us the allowance stays at 1e-6. The whole numbers are
    // compared exactly.
    if (t.hasMean && std::fabs(t.meanUs - h.Mean()) > 1e-6 * std::max(1.0, h.Mean())) {
        disagree("mean_us", t.meanUs, h.Mean());
    }
    for (const auto& [percent, value] : t.percentiles) {
        if (value != h.Percentile(percent)) {
            char field[32];
            // %g writes 99 as "p99" and 99.9 as "p99.9".
            std::snprintf(field, sizeof field, "p%g", percent);
            disagree(field, static_cast<double>(value), static_cast<double>(h.Percentile(percent)));
        }
    }
}

// The results format a text claims, found by a plain search when the text does not parse.
int ClaimedFormat(std::string_view text) {
    // Returns 0 when no number is found, which is never newer than this program's format, so the
    // caller then reports the syntax error.
    const size_t at = text.find("\"results_format\":");
    if (at == std::string_view::npos) return 0;
    int format = 0;
    // 17 is the length of the quoted key with its colon. The piece is copied because sscanf needs
    // a terminated string and a string_view has no such promise.
    const std::string rest(text.substr(at + 17, 24));
    return std::sscanf(rest.c_str(), " %d", &format) == 1 ? format : 0;
}

}  // namespace

bool ParseResultsJson(std::string_view text, ResultsData& data, std::string& error) {
    // The index of a name is its slot in `written`, `histograms` and the `times` table at the end,
    // so the orders must agree. The first six are also keys of the top level; 6 is filled from
    // "counts" and 7 from "cancellation".
    static const char* const kTimeNames[] = {"placed",         "error",
                                             "placement",      "placed_intended",
                                             "error_intended", "placement_intended",
                                             "late_sends",     "cancellation_error"};
    constexpr int kTimes = 8;
    // Filled instead of `data`, so that a text that fails halfway leaves the caller's result
    // untouched.
    ResultsData d;
    WrittenTime written[kTimes];
    WrittenHistogram histograms[kTimes];
    uint64_t format = 0;
    try {
        JsonReader r(text);
        SeenKeys seen(r);
        if (r.Peek() != JsonReader::Kind::kObject) throw Unusable{"it is not a results file"};
        r.BeginObject();
        std::string key;
        while (r.NextKey(key)) {
            seen.Note(key);
            int time = -1;
            // Only the first six: the last two names are keys of "histograms" alone, and at the
            // top level they are skipped as unknown.
            for (int i = 0; i < 6; ++i) {
                if (key == kTimeNames[i]) time = i;
            }
            if (time >= 0) {
                written[time] = ReadTime(r);
            } else if (key == "version") {
                d.version = r.String();
            } else if (key == "settings") {
                r.BeginObject();
                std::string name;
                while (r.NextKey(name)) {
                    // Settings are kept in the order of the file, and a number as the text it was
                    // written in, so 30000 does not change its form.
                    d.settings.emplace_back(
                        name, r.Peek() == JsonReader::Kind::kString ? r.String() : r.NumberText());
                }
            } else if (key == "start_time") {
                d.startTime = r.String();
            } else if (key == "end_time") {
                d.endTime = r.String();
            } else if (key == "duration_s") {
                d.durationS = r.Number();
            } else if (key == "sending_s") {
                d.sendingS = r.Number();
            } else if (key == "target_rate") {
                d.targetRate = r.Number();
            } else if (key == "asked_sends") {
                d.askedSends = r.Signed();
            } else if (key == "achieved_rate") {
                d.achievedRate = r.Number();
            } else if (key == "counts") {
                ReadCounts(r, d, written[6]);
            } else if (key == "max_mode") {
                ReadMaxMode(r, d.maxMode);
            } else if (key == "cancellation") {
                r.BeginObject();
                std::string part;
                while (r.NextKey(part)) {
                    if (part == "sends") {
                        d.cancellationSends = r.Signed();
                    } else if (part == "error") {
                        written[7] = ReadTime(r);
                    } else {
                        r.Skip();
                    }
                }
            } else if (key == "results_format") {
                format = r.Unsigned();
                // Refused as soon as it is read, because what follows in a newer format may have a
                // shape that the code below would misreport as a fault.
                if (format > static_cast<uint64_t>(kResultsFormat)) {
                    throw Unusable{"its results format " + std::to_string(format) +
                                   " is newer than this program reads (" +
                                   std::to_string(kResultsFormat) + "): use a newer program"};
                }
            } else if (key == "label") {
                d.label = r.String();
            } else if (key == "host") {
                d.host = r.String();
            } else if (key == "start_utc_us") {
                d.startUtcUs = r.Signed();
            } else if (key == "end_utc_us") {
                d.endUtcUs = r.Signed();
            } else if (key == "histogram_layout") {
                ReadLayout(r);
            } else if (key == "histograms") {
                // Needs its own set: "placed", for one, is a key both here and at the top level,
                // and would be refused as given twice.
                SeenKeys names(r);
                r.BeginObject();
                std::string name;
                while (r.NextKey(name)) {
                    names.Note(name);
                    int i = 0;
                    while (i < kTimes && name != kTimeNames[i]) ++i;
                    // `i` reached the end without a match: a histogram this program does not know
                    // is passed over.
                    if (i == kTimes) {
                        r.Skip();
                    } else {
                        histograms[i] = ReadHistogram(r);
                    }
                }
            } else if (key == "series") {
                r.BeginArray();
                while (r.NextItem()) d.rows.push_back(ReadRow(r));
            } else {
                r.Skip();
            }
        }
        // Refuses text after the closing brace, such as a second result appended to the first.
        r.End();
        // The checks go from the broadest to the narrowest, so that a foreign JSON file is called
        // that, an old results file is told it lacks histograms, and only then is a single missing
        // key named.
        if (!seen.Has("version") || !seen.Has("counts")) {
            throw Unusable{"it is not a results file (no \"version\" and \"counts\")"};
        }
        if (!seen.Has("results_format")) {
            throw Unusable{
                "it has no histograms (written by a version before results_format 1), so "
                "it cannot be merged"};
        }
        for (const char* needed : {"label", "host", "start_utc_us", "end_utc_us",
                                   "histogram_layout", "histograms", "series"}) {
            if (!seen.Has(needed)) {
                throw Unusable{std::string("it is not a whole results file (no \"") + needed +
                               "\")"};
            }
        }
        // All eight histograms must be there, even those without times. The written figures may be
        // absent, and are checked only when given.
        for (int i = 0; i < kTimes; ++i) {
            if (!histograms[i].present) {
                throw Unusable{std::string("it has no histogram \"") + kTimeNames[i] + "\""};
            }
            if (written[i].present) CheckTime(kTimeNames[i], written[i], histograms[i].counts);
        }
        // Equal times are accepted, as for a run that ended at once.
        if (d.endUtcUs < d.startUtcUs) throw Unusable{"it ends before it starts"};
    } catch (const JsonError& e) {
        // The text may have failed before its format was read, so it is searched for: advice to
        // use a newer program helps more than a syntax error in a format this one does not know.
        const int claimed = ClaimedFormat(text);
        if (claimed > kResultsFormat) {
            error = "its results format " + std::to_string(claimed) +
                    " is newer than this program reads (" + std::to_string(kResultsFormat) +
                    "): use a newer program";
        } else {
            error = std::string("it is not valid JSON (cut short or edited?): ") + e.what();
        }
        return false;
    } catch (const Unusable& u) {
        error = u.why;
        return false;
    }
    TimeFigures* const times[kTimes] = {
        &d.placedTime,    &d.errorTime,         &d.placementTime, &d.placedIntended,
        &d.errorIntended, &d.placementIntended, &d.lateness,      &d.cancellationError};
    // The figures are made from the histograms; the written ones have served only as a check.
    for (int i = 0; i < kTimes; ++i) *times[i] = TimeFigures::From(histograms[i].counts);
    data = std::move(d);
    return true;
}

bool ReadResultsFile(const std::string& path, ResultsData& data, std::string& error) {
    // Binary, so that no line ending is translated and the number of bytes read matches the size
    // asked for below.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "'" + path + "': cannot read it: " + std::strerror(errno);
        return false;
    }
    // Read in one piece, straight into the text, where the size is known: a results file is
    // megabytes. A file that grows meanwhile is read on to its end.
    std::string text;
    // A path that cannot be sought in, such as a pipe, leaves `text` empty and is read wholly by
    // the loop below. So is one whose size comes back as 0 or as -1 for a failure.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        std::rewind(file);
        if (size > 0) {
            text.resize(static_cast<size_t>(size));
            // Cut to what was really read, in case the file became shorter in between; otherwise
            // zero bytes would stay at the end.
            text.resize(std::fread(text.data(), 1, text.size(), file));
        }
    }
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. It has to
    // be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "'" + path + "': cannot read it";
        return false;
    }
    if (!ParseResultsJson(text, data, error)) {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

}  // namespace strellix
