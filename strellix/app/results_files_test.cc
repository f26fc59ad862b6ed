#include "strellix/app/results_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strellix/app/fail_conditions.h"
#include "strellix/app/results_data.h"
#include "strellix/settings/settings_block.h"

namespace strellix {
namespace {

// A small run: 10 placed times of 1..10 ms (bucket midpoints within 0.4%), 2 errors, two rows.
ResultsData SampleData() {
    ResultsData d;
    d.version = "1.2.3+gabcdef0";
    d.settings = {{"settings-file", "C:\\run\\settings.ini"},
                  {"trans-per-second", "100"},
                  {"pacing", "even"}};
    d.startTime = "2024/03/05 14:07:09.042";
    d.endTime = "2024/03/05 14:07:11.042";
    d.durationS = 2;
    d.targetRate = 100;
    d.achievedRate = 98;
    d.sent = 196;
    d.received = 190;
    d.placed = 10;
    d.errors = 2;
    d.queueWaits = 3;
    d.rejectedSends = {{-3, 4}};
    d.replyCodes = {{3, 188}, {4, 2}};
    HistogramCounts placed;
    for (uint64_t ms = 1; ms <= 10; ++ms) placed.Add(ms * 1000);
    d.placedTime = TimeFigures::From(placed);
    d.placedIntended = TimeFigures::From(placed);
    SeriesRow row;
    row.endS = 1.001;
    row.spanS = 1.001;
    row.targetRate = 100;
    row.sent = 100;
    row.placedCount = 5;
    row.placedP50Us = 3000;
    row.placedP99Us = 5000;
    d.rows = {row, row};
    d.rows[1].endS = 2.0;
    d.rows[1].phase = SeriesPhase::kHold;
    return d;
}

TEST(FailConditionsTest, ParsedConditionsAndTheirMessages) {
    const ResultsData d = SampleData();
    const struct {
        const char* text;
        bool holds;
    } cases[] = {
        {"placed.p99>5ms", true},     {"placed.p99 > 10ms", false},
        {"placed.p50>=5000us", true}, {"placed.max<=0.01s", true},
        {"placed.count==10", true},   {"placed.p99.9!=10ms", false},
        {"placed.p99_9<1ms", false},  {"placed_intended.min<2ms", true},
        {"error.p99>0us", false},     {"errors>0", true},
        {"errors>2", false},          {"achieved<0.99", true},
        {"achieved<0.98", false},     {"achieved_rate>=98", true},
        {"rejected==4", true},        {"sent<196", false},
        {"placed>9", true},           {"late_sends>0", false},
        {"queue_waits>2", true},      {"queue_waits>3", false},
    };
    for (const auto& c : cases) {
        FailCondition condition;
        std::string error;
        ASSERT_TRUE(ParseFailCondition(c.text, condition, error)) << c.text << ": " << error;
        const std::vector<std::string> failed = FailedConditions({condition}, d);
        EXPECT_EQ(failed.size(), c.holds ? 1u : 0u) << c.text;
    }
    FailCondition condition;
    std::string error;
    ASSERT_TRUE(ParseFailCondition("placed.p99>5ms", condition, error));
    EXPECT_EQ(FailedConditions({condition}, d),
              std::vector<std::string>{"placed.p99>5ms: placed.p99 is 10.000 ms"});
}

TEST(FailConditionsTest, BadConditionsSayWhatIsWrong) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"placed.p99", "expected <figure><comparison><value>"},
        {">5ms", "expected <figure><comparison><value>"},
        {"placed.p99=5ms", "unknown comparison '='"},
        {"placed.p98>5ms", "unknown field 'p98'"},
        {"replies.p99>5ms", "unknown time 'replies'"},
        {"latency>5", "unknown figure 'latency'"},
        {"placed.p99>5", "a time needs a unit"},
        {"placed.p99>5 min", "a time needs a unit"},
        {"errors>0ms", "'errors' takes a plain number, not 'ms'"},
        {"errors>", "the value is not a number"},
        {"achieved<abc", "the value is not a number"},
    };
    for (const auto& c : cases) {
        FailCondition condition;
        std::string error;
        EXPECT_FALSE(ParseFailCondition(c.text, condition, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}

TEST(ResultsFilesTest, JsonCsvAndReportCarryTheFigures) {
    const ResultsData d = SampleData();
    const std::string json = ResultsJson(d);
    for (const char* part : {
             "{\n  \"version\": \"1.2.3+gabcdef0\",\n  \"settings\": {",
             "\"settings-file\": \"C:\\\\run\\\\settings.ini\"",
             "\"trans-per-second\": 100",
             "\"pacing\": \"even\"",
             "\"start_time\": \"2024/03/05 14:07:09.042\"",
             "\"achieved_rate\": 98,",
             "\"rejected_sends\": {\"-3\": 4}",
             "\"queue_waits\": 3,",
             "\"replies_by_code\": {\"3\": 188, \"4\": 2}",
             "\"capacity\": null",
             "\"placed\": {\"count\": 10, \"mean_us\": 5500, \"min_us\": 1000, \"p50_us\": 5008, "
             "\"p90_us\": 8992, \"p95_us\": 10000, \"p99_us\": 10000, \"p99_9_us\": 10000, "
             "\"max_us\": 10000}",
             "\"error\": {\"count\": 0,",
             "\"placed_intended\": {\"count\": 10,",
         }) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }

    // The sending loop's pauses are a run's own: a result without them (a merge) has no key.
    EXPECT_EQ(json.find("send_pauses"), std::string::npos);
    ResultsData paused = d;
    paused.sendPauses = SendPauseFigures{12500, 3250000, 4, 1, 0, 20500};
    EXPECT_NE(ResultsJson(paused).find(
                  "\"late_sends\": {\"count\": 0, \"mean_us\": 0, \"p50_us\": 0, \"p99_us\": 0, "
                  "\"max_us\": 0},\n    \"send_pauses\": {\"max_us\": 12500, \"max_at_s\": 3.25, "
                  "\"over_1ms\": 4, \"over_10ms\": 1, \"over_100ms\": 0, \"over_1ms_total_us\": "
                  "20500},\n    \"queue_waits\": 3,"),
              std::string::npos)
        << ResultsJson(paused);

    EXPECT_EQ(ResultsCsv(d),
              "time_s,target_rate,sent,replies,order_events,queue,placed_p50_us,placed_p99_us,"
              "errors,phase\n1.001,100,100,0,0,0,3000,5000,0,run\n2.000,100,100,0,0,0,3000,5000,0,"
              "hold\n");

    ResultsData withRun = d;
    withRun.commandLine = "strellix-headless --seconds 2 --fail-if 'errors > 0'";
    withRun.conditions = {{"errors > 0", true}, {"placed.p99>1s", false}};
    withRun.maxMode.used = true;
    withRun.maxMode.capacity = 150;
    const std::string html = ReportHtml(withRun);
    for (const char* part :
         {"id=\"chart-rate\"", "id=\"chart-queue\"", "id=\"chart-placed\"",
          "id=\"chart-percentiles\"", "id=\"chart-errors\"", "id=\"chart-error-share\"",
          "id=\"chart-distribution\"", "<table id=\"summary\">",
          "<td>Strellix version</td><td>1.2.3+gabcdef0</td>", "<table id=\"settings\">",
          "<td>reply with an order</td><td>10</td><td>5.500</td><td>1.000</td><td>5.008</td>"
          "<td>8.992</td><td>10.000</td>",
          "<td>errors &gt; 0</td><td class=\"fail\">failed</td>",
          "<td>placed.p99&gt;1s</td><td class=\"pass\">passed</td>",
          "<code id=\"command-line\">strellix-headless --seconds 2 --fail-if 'errors &gt; 0'",
          "<td>pacing</td><td>even</td>", "data-phase=\"hold\"", "capacity found 150/s",
          "<td>errors</td><td>2 (1.05% of the replies)</td>"}) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("partial-second"), std::string::npos);
    // A last row of 0.6 s is said to be one, rather than shown as a dip without a word.
    ResultsData shortEnd = d;
    shortEnd.rows[1].spanS = 0.6;
    EXPECT_NE(ReportHtml(shortEnd).find("covers 0.60 s"), std::string::npos);
}

TEST(ResultsFilesTest, AchievedRateIsOverTheTimeTheRunHadToSend) {
    // Five seconds at 200/s, stopped 0.1 s before the end of the last slice, whose burst had
    // gone out: every send asked for was made.
    RunReading reading;
    reading.counters.sentCount = 1000;
    reading.askedSends = 1000;
    reading.startRate = 200;
    reading.durationUs = 4900000;
    reading.sendingUs = 5000000;
    for (int second = 1; second <= 5; ++second) {
        SeriesRow row;
        row.endS = second == 5 ? 4.9 : second;
        row.spanS = second == 5 ? 0.9 : 1;
        row.targetRate = 200;
        row.sent = 200;
        reading.rows.push_back(row);
    }
    const ResultsData d = CollectResults(reading, SettingsBlock(), MaxModeOutcome());
    EXPECT_DOUBLE_EQ(d.durationS, 4.9);
    EXPECT_DOUBLE_EQ(d.targetRate, 200);
    EXPECT_DOUBLE_EQ(d.achievedRate, 200);
    EXPECT_DOUBLE_EQ(d.AchievedRatio(), 1.0);
    EXPECT_NE(ResultsJson(d).find("\"sending_s\": 5,"), std::string::npos);
    EXPECT_EQ(d.settings[1], (std::pair<std::string, std::string>{"trans-per-second", "200"}));
}

TEST(ResultsFilesTest, CapacityReportGivesRateAndInterval) {
    MaxModeOutcome outcome;
    EXPECT_TRUE(ParseCapacityReport(
        "Maximum capacity has been found. Rates are:\t08:24:15-08:24:17\t100", outcome));
    EXPECT_EQ(outcome.capacity, 100);
    EXPECT_EQ(outcome.searchInterval, "08:24:15-08:24:17");
    MaxModeOutcome none;
    EXPECT_FALSE(ParseCapacityReport("", none));
    EXPECT_EQ(none.capacity, 0);
}

}  // namespace
}  // namespace strellix
