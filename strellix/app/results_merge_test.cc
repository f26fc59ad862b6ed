/*
 * Checks the path of a result from memory to JSON text, back through the parser and into a merged
 * result. SampleRun makes runs whose placed times are an arithmetic series, so that expected
 * counts and percentiles can be worked out by hand. WrittenAndRead passes a run through
 * ResultsJson and ParseResultsJson, so that a merge works on what a file would give. The tests
 * cover a plain round trip, rows without the later figures, the percentiles of a mixture, the
 * warnings of a merge and the reason given for each unusable text.
 */
#include "strellix/app/results_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strellix/app/results_files.h"
#include "strellix/app/results_reading.h"

namespace strellix {
namespace {

constexpr int64_t kSecond = 1000000;
// 1,800,000,000 seconds after the Unix epoch is 2027/01/15 08:00:00 UTC, the same moment as the
// start text in SampleRun.
constexpr int64_t kT0 = 1'800'000'000 * kSecond;

// A run of `seconds` rows whose placed times are `first`, `first + step`, ... one after the
// other, `perSecond` of them a second, and every other time kind empty but the errors.
ResultsData SampleRun(const std::string& label, int64_t startUtcUs, int seconds, int perSecond,
                      uint64_t first, uint64_t step) {
    ResultsData d;
    d.version = "1.0.0";
    d.settings = {{"trans-per-second", std::to_string(perSecond)}, {"pacing", "even"}};
    d.label = label;
    d.host = label + "-host";
    d.startUtcUs = startUtcUs;
    d.endUtcUs = startUtcUs + seconds * kSecond;
    // Both texts are fixed, whatever `startUtcUs` and `seconds` are: they fit a run of ten seconds
    // from kT0. No test compares them.
    d.startTime = "2027/01/15 08:00:00.000";
    d.endTime = "2027/01/15 08:00:10.000";
    d.durationS = d.sendingS = seconds;
    d.targetRate = d.achievedRate = perSecond;
    d.askedSends = d.sent = d.received = d.placed = int64_t{seconds} * perSecond;
    d.errors = 1;
    d.replyCodes = {{3, static_cast<uint64_t>(d.received)}};
    HistogramCounts placed, errors;
    // One error time, to go with `errors` = 1 above.
    errors.Add(first);
    uint64_t us = first;
    // `us` runs on from one second to the next: with 100 a second from 1000 by 1, second 1 holds
    // 1000 to 1099 and second 2 starts at 1100.
    for (int s = 1; s <= seconds; ++s) {
        HistogramCounts second;
        for (int i = 0; i < perSecond; ++i, us += step) {
            second.Add(us);
            placed.Add(us);
        }
        SeriesRow row;
        row.endS = s;
        row.spanS = 1;
        row.asked = row.sent = row.replies = perSecond;
        row.targetRate = perSecond;
        row.placed = SparseHistogram::Of(second);
        // Taken from the histogram that goes into the row, because the parser refuses a row whose
        // placed_count is not the sum of its buckets.
        row.placedCount = second.Count();
        row.placedP50Us = second.Percentile(50);
        row.placedP99Us = second.Percentile(99);
        d.rows.push_back(row);
    }
    d.placedTime = d.placedIntended = TimeFigures::From(placed);
    d.errorTime = TimeFigures::From(errors);
    return d;
}

// The run as written to its JSON file and read back.
ResultsData WrittenAndRead(const ResultsData& d) {
    ResultsData back;
    std::string error;
    // EXPECT rather than ASSERT, which can only be used in a function returning void. After a
    // failure the caller goes on with a default result.
    EXPECT_TRUE(ParseResultsJson(ResultsJson(d), back, error)) << error;
    return back;
}

TEST(ResultsReadingTest, AResultReadBackIsTheResultWritten) {
    ResultsData d = SampleRun("a", kT0, 3, 1000, 100, 37);
    d.label = "tab\t\"quoted\" \xc0\xff";  // code page 1251 bytes stay bytes
    d.lateSends = 2;
    d.lateness.counts.Add(2000);
    d.lateness.counts.Add(900000);
    // The figures are made again once both times are in the counts: the parser compares the
    // written figures with the histogram, and takes lateSends from the written count, here 2.
    d.lateness = TimeFigures::From(d.lateness.counts);
    d.rows[1].phase = SeriesPhase::kHold;
    // 12.25 is exact in binary and has two decimals, as many as the JSON gives a backlog, so it
    // can be compared for equality below.
    d.rows[1].backlog = 12.25;
    d.rows[1].lateSends = 2;
    d.rows[1].lateMaxUs = 900000;
    const ResultsData back = WrittenAndRead(d);
    EXPECT_EQ(back.label, d.label);
    EXPECT_EQ(back.host, d.host);
    EXPECT_EQ(back.startUtcUs, d.startUtcUs);
    EXPECT_EQ(back.endUtcUs, d.endUtcUs);
    EXPECT_EQ(back.settings, d.settings);
    EXPECT_EQ(back.sent, d.sent);
    EXPECT_EQ(back.replyCodes, d.replyCodes);
    // Pointers to members let one loop check three kinds of time: 3000 placed times, one error and
    // two late sends.
    const TimeFigures ResultsData::*times[] = {&ResultsData::placedTime, &ResultsData::errorTime,
                                               &ResultsData::lateness};
    for (const auto time : times) {
        const HistogramCounts& a = (d.*time).counts;
        const HistogramCounts& b = (back.*time).counts;
        EXPECT_EQ(b.Count(), a.Count());
        EXPECT_EQ(b.Sum(), a.Sum());
        EXPECT_EQ(b.Min(), a.Min());
        EXPECT_EQ(b.Max(), a.Max());
        for (int i = 0; i < HistogramCounts::kBucketCount; ++i) {
            // ASSERT stops at the first bucket that differs, instead of reporting a failure for
            // each one.
            ASSERT_EQ(b.BucketCount(i), a.BucketCount(i)) << i;
        }
    }
    ASSERT_EQ(back.rows.size(), d.rows.size());
    for (size_t i = 0; i < d.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i].placed.Buckets(), d.rows[i].placed.Buckets()) << i;
        EXPECT_EQ(back.rows[i].endS, d.rows[i].endS) << i;
        EXPECT_EQ(back.rows[i].phase, d.rows[i].phase) << i;
        EXPECT_EQ(back.rows[i].backlog, d.rows[i].backlog) << i;
        EXPECT_EQ(back.rows[i].lateSends, d.rows[i].lateSends) << i;
        EXPECT_EQ(back.rows[i].lateMaxUs, d.rows[i].lateMaxUs) << i;
        EXPECT_TRUE(back.rows[i].backlogKnown && back.rows[i].lateKnown) << i;
    }
}

// The text with every row's figures that came after results format 1 began taken out, as an
// earlier version wrote it.
std::string WithoutNewRowFigures(std::string text) {
    // The three later figures are the last keys of a row, so the cut goes from the comma before
    // the backlog up to the row's closing brace, which stays. Each pass removes the match it
    // found, so the loop ends when no row has one left.
    for (size_t at; (at = text.find(", \"backlog\": ")) != std::string::npos;) {
        text.erase(at, text.find('}', at) - at);
    }
    return text;
}

TEST(ResultsMergeTest, FilesOfAnEarlierVersionStillMergeWithoutTheNewFigures) {
    ResultsData oldRun = SampleRun("old", kT0, 2, 100, 1000, 3);
    // A queue other than 0, so that the backlog taken from it can be told from a default.
    for (SeriesRow& row : oldRun.rows) row.queue = 30;
    const std::string oldText = WithoutNewRowFigures(ResultsJson(oldRun));
    // Makes sure the cut worked; otherwise the rest would test a file of the present format.
    ASSERT_EQ(oldText.find("late_max_us"), std::string::npos);
    ResultsData old;
    std::string error;
    ASSERT_TRUE(ParseResultsJson(oldText, old, error)) << error;
    ASSERT_EQ(old.rows.size(), 2u);
    EXPECT_FALSE(old.rows[0].backlogKnown || old.rows[0].lateKnown);
    EXPECT_EQ(old.rows[0].backlog, 30);  // the only queue reading it has

    // Alongside a new run: the seconds they share know neither figure; the new run's last
    // second, alone, knows both.
    ResultsData fresh = SampleRun("new", kT0, 3, 100, 1000, 3);
    for (SeriesRow& row : fresh.rows) {
        row.backlog = 5;
        row.lateSends = 1;
        row.lateMaxUs = 1500;
    }
    std::vector<std::string> warnings;
    // The old run has two seconds and the new one three from the same start, so rows 0 and 1 are
    // shared and row 2 is the new run's alone.
    const ResultsData m =
        MergeResults({{"old.json", old}, {"new.json", WrittenAndRead(fresh)}}, warnings);
    ASSERT_EQ(m.rows.size(), 3u);
    EXPECT_FALSE(m.rows[0].lateKnown);
    EXPECT_FALSE(m.rows[1].backlogKnown);
    // The backlogs still add, 30 from the old run's queue and 5 from the new run, although the sum
    // is marked as not known.
    EXPECT_EQ(m.rows[1].backlog, 35);
    EXPECT_TRUE(m.rows[2].backlogKnown && m.rows[2].lateKnown);
    EXPECT_EQ(m.rows[2].lateSends, 1);
    // Written and read again, the unknown figures stay unknown rather than becoming 0.
    const std::string merged = ResultsJson(m);
    // All three figures are null together in a shared second, since the old run knew none of them.
    EXPECT_NE(merged.find("\"backlog\": null, \"late_sends\": null, \"late_max_us\": null"),
              std::string::npos);
    const ResultsData again = WrittenAndRead(m);
    EXPECT_FALSE(again.rows[0].lateKnown);
    EXPECT_TRUE(again.rows[2].lateKnown);
    EXPECT_EQ(again.rows[2].lateMaxUs, 1500u);
    EXPECT_NE(ReportHtml(again).find("do not carry them"), std::string::npos);
}

TEST(ResultsMergeTest, MergedPercentilesAreThoseOfTheMixtureAndCountsAdd) {
    // Terminal a answers in 1.0..2.0 ms, terminal b in 10..30 ms, as many times each.
    const ResultsData a = SampleRun("a", kT0, 10, 100, 1000, 1);
    // A third of a second later is still the same wall-clock second for the rows: the merge below
    // has 10 rows, not 11.
    const ResultsData b = SampleRun("b", kT0 + kSecond / 3, 10, 100, 10000, 20);
    // The reference: the histograms of both runs added directly, without the files or the merger.
    HistogramCounts all = a.placedTime.counts;
    all.Merge(b.placedTime.counts);
    std::vector<std::string> warnings;
    const ResultsData m =
        MergeResults({{"a.json", WrittenAndRead(a)}, {"b.json", WrittenAndRead(b)}}, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(m.sent, a.sent + b.sent);
    EXPECT_EQ(m.errors, 2);
    EXPECT_EQ(m.replyCodes.at(3), static_cast<uint64_t>(a.received + b.received));
    EXPECT_EQ(m.placedTime.count, 2000u);
    EXPECT_DOUBLE_EQ(m.targetRate, 200);
    // Compared exactly, not within a tolerance, because adding the same buckets must give the same
    // percentiles.
    for (double p : {10.0, 50.0, 75.0, 90.0, 99.0, 99.9}) {
        EXPECT_EQ(m.placedTime.counts.Percentile(p), all.Percentile(p)) << p;
    }
    // The mixture's p90 is b's 80th percentile (26 ms), nowhere near the average of the two
    // p90s (15 ms); its median is the top of a's range.
    EXPECT_NEAR(static_cast<double>(m.placedTime.p90Us), 26000, 26000 * 0.005);
    EXPECT_NEAR(static_cast<double>(m.placedTime.p50Us), 2000, 2000 * 0.005);
    EXPECT_EQ(m.placedTime.minUs, 1000u);
    EXPECT_EQ(m.placedTime.maxUs, b.placedTime.maxUs);
    EXPECT_EQ(m.startUtcUs, kT0);
    // b started later and is as long as a, so its end is the latest.
    EXPECT_EQ(m.endUtcUs, b.endUtcUs);
    // Rows by wall-clock second: every second has a row of each run.
    ASSERT_EQ(m.rows.size(), 10u);
    int64_t rowsSent = 0;
    for (const SeriesRow& row : m.rows) {
        EXPECT_EQ(row.placedCount, 200u);
        rowsSent += row.sent;
    }
    EXPECT_EQ(rowsSent, m.sent);
    ASSERT_EQ(m.sources.size(), 2u);
    EXPECT_EQ(m.sources[1].label, "b");
    EXPECT_EQ(m.sources[1].placedP99Us, b.placedTime.p99Us);
    // A start a third of a second after the other does not count as apart; the next test has one
    // of five seconds.
    EXPECT_FALSE(m.sources[0].startApart);
    // The merged result is itself a results file that merges again.
    ResultsData again;
    std::string error;
    ASSERT_TRUE(ParseResultsJson(ResultsJson(m), again, error)) << error;
    EXPECT_EQ(again.placedTime.p99Us, m.placedTime.p99Us);
}

TEST(ResultsMergeTest, WarnsOfTheSameRunTwiceRunsApartAndLateStarts) {
    const ResultsData a = SampleRun("a", kT0, 2, 10, 1000, 1);
    const ResultsData late = SampleRun("late", kT0 + 5 * kSecond, 2, 10, 1000, 1);
    std::vector<std::string> warnings;
    // Runs a and b cover seconds 0 to 2 and the late one 5 to 7, so no moment has all three. The
    // copy has the label, host, start and end of a.
    const ResultsData m = MergeResults({{"a.json", a},
                                        {"copy.json", a},
                                        {"late.json", late},
                                        {"b.json", SampleRun("b", kT0, 2, 10, 5, 1)}},
                                       warnings);
    // The duplicate is noticed while runs are added and the gap only when the result is made,
    // hence the order of the two warnings.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'copy.json' holds the same run as 'a.json'"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("never all ran at the same time: 'a.json' ended"), std::string::npos)
        << warnings[1];
    // Three runs of 2 seconds at 10 a second; with the copy it would be 80.
    EXPECT_EQ(m.sent, 60);  // the copy counted once
    ASSERT_EQ(m.sources.size(), 3u);
    // The copy has no line among the sources, so index 1 is the late run and index 2 is b.
    EXPECT_TRUE(m.sources[1].startApart);
    EXPECT_FALSE(m.sources[2].startApart);
}

TEST(ResultsReadingTest, FilesThatCannotBeUsedSayWhy) {
    // Two seconds of 100 sends: the patterns below rely on 200 for the whole run and 100 for a
    // row.
    const std::string good = ResultsJson(SampleRun("a", kT0, 2, 100, 1000, 3));
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        const size_t at = good.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        std::string text = good;
        // Without a match the text is returned unchanged, since replace() at npos would throw; the
        // EXPECT has already reported it.
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // SampleRun gives the same run each time, so this is the text the p99 has in `good`. The first
    // place it occurs is the one changed.
    const std::string placedP99 =
        "\"p99_us\": " + std::to_string(SampleRun("a", kT0, 2, 100, 1000, 3).placedTime.p99Us);
    // A newer file that this program cannot even parse is still called newer.
    std::string newerAndBroken = replaced("\"results_format\": 1", "\"results_format\": 2");
    // The 13 characters are the key, colon, space and opening brace, so that the settings open as
    // an array and are closed by a brace.
    newerAndBroken.replace(newerAndBroken.find("\"settings\": {"), 13, "\"settings\": [");
    // Each text has one thing wrong, and `reason` is a part of the message expected. The half file
    // is there twice to check both the general words and the detail. An empty text or an array is
    // refused by its first character, and an object with other keys only after it was read whole.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {good.substr(0, good.size() / 2), "not valid JSON (cut short or edited?): line"},
        {good.substr(0, good.size() / 2), "the text ends early"},
        {good + "x", "more text after the end"},
        {replaced(placedP99, "\"p99_us\": 1"),
         "disagree with its histograms (was it edited?): \"placed\" p99"},
        {replaced("\"results_format\": 1", "\"results_format\": 2"), "results format 2 is newer"},
        {newerAndBroken, "results format 2 is newer"},
        {replaced("\"sub_buckets\": 128", "\"sub_buckets\": 64"), "another layout"},
        {good.substr(0, good.find(",\n  \"results_format\"")) + "\n}\n", "it has no histograms"},
        {"{\"name\": \"something else\"}", "it is not a results file"},
        {"[1, 2]", "it is not a results file"},
        {"", "it is not a results file"},
        {"{\"version\": \"1\", ", "the text ends early"},
        {replaced("\"placed_count\": 100", "\"placed_count\": 99"),
         "does not add up to its placed_count"},
        {replaced("\"label\": \"a\"", "\"label\": \"a\", \"label\": \"b\""),
         "\"label\" is given twice"},
        {replaced("\"phase\": \"run\"", "\"phase\": \"walk\""), "unknown phase \"walk\""},
        {replaced("\"sent\": 200", "\"sent\": -"), "expected a whole number"},
        {replaced("\"backlog\": 0.00", "\"backlog\": -1"), "a row with a negative backlog"},
        {replaced("\"late_sends\": 0", "\"late_sends\": -1"), "expected a whole number"},
    };
    for (const auto& c : cases) {
        ResultsData d;
        std::string error;
        EXPECT_FALSE(ParseResultsJson(c.text, d, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << "\n  got: " << error;
    }
    ResultsData d;
    std::string error;
    EXPECT_FALSE(ReadResultsFile("no-such-file.json", d, error));
    // The reader of files puts the path in front of the reason, so that one of many files can be
    // found.
    EXPECT_NE(error.find("'no-such-file.json': cannot read it"), std::string::npos) << error;
}

}  // namespace
}  // namespace strellix
