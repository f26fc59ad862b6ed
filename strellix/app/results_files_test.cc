/*
 * Checks the results of a run from raw reading to written page. Fail conditions are parsed and
 * judged, the JSON and HTML are searched for exact pieces of text, the CSV is compared whole, and
 * the collecting of figures is compared number by number. The tests of judged conditions and of
 * written output start from one hand-made run, SampleData, and alter copies of it, so a figure
 * changed there shifts the expected texts of several tests. Chart shapes are checked by reading
 * the points back out of the SVG with ChartPoints.
 */
#include "strellix/app/results_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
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
    // The path has backslashes to exercise the JSON escaping. Of the other two values one reads as
    // a number and one does not, so 100 is expected bare and even in quotes.
    d.settings = {{"settings-file", "C:\\run\\settings.ini"},
                  {"trans-per-second", "100"},
                  {"pacing", "even"}};
    d.startTime = "2024/03/05 14:07:09.042";
    d.endTime = "2024/03/05 14:07:11.042";
    // The figures agree with one another: 2 s at 100/s ask for 200 sends, 196 sent make 98/s, and
    // the reply codes 188 + 2 add up to the 190 received. The report's error share rests on them,
    // 2 of 190 being 1.05%.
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
    // Of the ten times the fifth gives the p50 and the ninth the p90. Read back from buckets they
    // are 5008 and 8992 us instead of 5000 and 9000, hence the odd figures in the expected texts;
    // mean, min and max come out exact.
    for (uint64_t ms = 1; ms <= 10; ++ms) placed.Add(ms * 1000);
    d.placedTime = TimeFigures::From(placed);
    d.placedIntended = TimeFigures::From(placed);
    SeriesRow row;
    // A span slightly above 1 s must not be taken for a short row: the report of this run is
    // expected to have no partial-second mark.
    row.endS = 1.001;
    row.spanS = 1.001;
    row.targetRate = 100;
    row.sent = 100;
    row.placedCount = 5;
    row.placedP50Us = 3000;
    row.placedP99Us = 5000;
    // The second row differs from the first in its end and phase alone, which lets the tests
    // expect the same figures twice.
    d.rows = {row, row};
    d.rows[1].endS = 2.0;
    d.rows[1].phase = SeriesPhase::kHold;
    return d;
}

// A condition that holds is one that fails the run, so FailedConditions returns one text for it
// and none otherwise. Many cases sit on a border: p99 is exactly 10 ms, so "> 10ms" does not hold,
// while max "<=0.01s" does because units are brought to one scale. "achieved" is the ratio 98 /
// 100, so it is below 0.99 but not below 0.98, whereas "achieved_rate" is the 98/s itself.
// "errors" is the counter and "error" the time, which has nothing recorded here.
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
        // An assertion that ends the test, since judging a condition that did not parse would tell
        // nothing about the data.
        ASSERT_TRUE(ParseFailCondition(c.text, condition, error)) << c.text << ": " << error;
        const std::vector<std::string> failed = FailedConditions({condition}, d);
        EXPECT_EQ(failed.size(), c.holds ? 1u : 0u) << c.text;
    }
    FailCondition condition;
    std::string error;
    ASSERT_TRUE(ParseFailCondition("placed.p99>5ms", condition, error));
    // The message repeats the condition and adds the value that was found, so a log line explains
    // itself.
    EXPECT_EQ(FailedConditions({condition}, d),
              std::vector<std::string>{"placed.p99>5ms: placed.p99 is 10.000 ms"});
}

// Each text breaks one part of figure, comparison and value, and the message must name that part:
// p98 is refused as a field of a known time, replies as a time, latency as a figure. A time needs
// a known unit, which "5" and "5 min" lack, and a plain count must have none.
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
        // A part of the message is enough, so the words around it can change without breaking the
        // test.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}

TEST(ResultsFilesTest, JsonCsvAndReportCarryTheFigures) {
    const ResultsData d = SampleData();
    const std::string json = ResultsJson(d);
    // Pieces are searched for instead of comparing the whole object, so new keys between them do
    // no harm. Changes of spacing or of key order within a piece do.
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
    // The values are given in the order of the struct's fields: longest pause, when it came, the
    // counts over 1, 10 and 100 ms, and the total. The moment is in microseconds here and in
    // seconds in the file, 3250000 becoming 3.25.
    paused.sendPauses = SendPauseFigures{12500, 3250000, 4, 1, 0, 20500};
    // The expected text reaches from the key before to the key after, which also proves the commas
    // around the optional object.
    EXPECT_NE(ResultsJson(paused).find(
                  "\"late_sends\": {\"count\": 0, \"mean_us\": 0, \"p50_us\": 0, \"p99_us\": 0, "
                  "\"max_us\": 0},\n    \"send_pauses\": {\"max_us\": 12500, \"max_at_s\": 3.25, "
                  "\"over_1ms\": 4, \"over_10ms\": 1, \"over_100ms\": 0, \"over_1ms_total_us\": "
                  "20500},\n    \"queue_waits\": 3,"),
              std::string::npos)
        << ResultsJson(paused);

    // The first row knows its backlog and late sends, the second does not. An unknown figure must
    // stay apart from a real zero: it is an empty field in the CSV and null in the JSON.
    ResultsData withFigures = d;
    withFigures.rows[0].backlog = 12.5;
    withFigures.rows[0].lateSends = 4;
    withFigures.rows[0].lateMaxUs = 2600;
    withFigures.rows[1].backlogKnown = withFigures.rows[1].lateKnown = false;
    // The CSV is compared whole because its columns are told apart by position. The three unknown
    // fields still leave their commas, so both rows have 13 columns.
    EXPECT_EQ(ResultsCsv(withFigures),
              "time_s,target_rate,sent,replies,order_events,queue,placed_p50_us,placed_p99_us,"
              "errors,phase,backlog,late_sends,late_max_us\n"
              "1.001,100,100,0,0,0,3000,5000,0,run,12.50,4,2600\n"
              "2.000,100,100,0,0,0,3000,5000,0,hold,,,\n");
    const std::string rowsJson = ResultsJson(withFigures);
    for (const char* part : {"\"backlog\": 12.50, \"late_sends\": 4, \"late_max_us\": 2600}",
                             "\"backlog\": null, \"late_sends\": null, \"late_max_us\": null}"}) {
        EXPECT_NE(rowsJson.find(part), std::string::npos) << part;
    }

    ResultsData withRun = d;
    // The command line and the conditions contain ">", which must reach the page as &gt; or it
    // could be read as markup.
    withRun.commandLine = "strellix-headless --seconds 2 --fail-if 'errors > 0'";
    // The flag beside each text says whether the condition held, and true is shown as failed.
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
    // The page has to work from inline SVG and tables alone, without scripts.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("partial-second"), std::string::npos);
    // A last row of 0.6 s is said to be one, rather than shown as a dip without a word.
    ResultsData shortEnd = d;
    shortEnd.rows[1].spanS = 0.6;
    EXPECT_NE(ReportHtml(shortEnd).find("covers 0.60 s"), std::string::npos);
}

// The points ("x,y x,y ...") of the first line of the chart `id`.
std::vector<std::pair<double, double>> ChartPoints(const std::string& html, const std::string& id) {
    std::vector<std::pair<double, double>> points;
    // The chart's id is the anchor: the first polyline after it is taken, so a chart's main line
    // must be drawn before its other lines.
    const size_t chart = html.find("id=\"" + id + "\"");
    if (chart == std::string::npos) return points;
    // The 8 added below is the length of the text points=", so the substring starts at the first
    // digit and ends before the closing quote.
    const size_t at = html.find("points=\"", html.find("<polyline", chart));
    const size_t end = html.find('"', at + 8);
    const std::string text = html.substr(at + 8, end - at - 8);
    double x = 0, y = 0;
    int used = 0;
    // %n stores how many characters were read and does not count as a conversion, so a full pair
    // returns 2. For "0,225 50,133.5" the first round uses 5 characters, and the next %lf skips
    // the space. At the end of the text sscanf returns EOF and the loop stops.
    for (const char* p = text.c_str(); std::sscanf(p, "%lf,%lf%n", &x, &y, &used) == 2; p += used) {
        points.push_back({x, y});
    }
    return points;
}

TEST(ResultsFilesTest, ReportNamesCodesAndStatusesAndDrawsBacklogAndLateSends) {
    ResultsData d = SampleData();
    d.replyCodes = {{3, 180}, {4, 7}, {5, 3}};
    // Statuses 0 and 7 both read as Filled and must keep separate rows, told apart by their
    // numbers, after Active and Killed.
    d.orderStatuses = {{0, 3}, {1, 10}, {2, 4}, {7, 1}};
    // Three whole seconds. The queue at each row's end (just after a burst) is far from the
    // backlog, so a chart drawn from it would not have these shapes.
    d.rows.resize(3, d.rows[0]);
    // Backlog, late sends and longest lateness each go from nothing through half to their largest
    // value, so all three charts must show the same three heights. The queue does not: 100 of 600
    // would lie far below the middle.
    const struct {
        int64_t queue;
        double backlog;
        int64_t late;
        uint64_t lateMaxUs;
    } rows[] = {{100, 0, 0, 0}, {140, 20, 2, 1250}, {600, 40, 4, 2500}};
    for (size_t i = 0; i < 3; ++i) {
        d.rows[i].endS = static_cast<double>(i + 1);
        d.rows[i].spanS = 1;
        d.rows[i].queue = rows[i].queue;
        d.rows[i].backlog = rows[i].backlog;
        d.rows[i].lateSends = rows[i].late;
        d.rows[i].lateMaxUs = rows[i].lateMaxUs;
    }
    const std::string html = ReportHtml(d);
    for (const char* part : {
             "<tr><td>3</td><td class=\"text\">executed: with an order number the order was "
             "placed, without one the kill was done (not an error)</td><td>180</td></tr>",
             "<tr><td>4</td><td class=\"text\">the terminal library's code (without an order "
             "number: an error)</td><td>7</td></tr>",
             "<tr><td>5</td><td class=\"text\">the terminal library's code",
             "see the documentation of the terminal's transaction library",
             // Active and Killed first, then what reads as Filled, each with its number.
             "<tr><td>1</td><td class=\"text\">Active</td><td>10</td></tr>\n<tr><td>2</td>"
             "<td class=\"text\">Killed</td><td>4</td></tr>\n<tr><td>0</td><td class=\"text\">"
             "Filled</td><td>3</td></tr>\n<tr><td>7</td><td class=\"text\">Filled</td><td>1</td>"
             "</tr>",
             "<td>refused sends by result code</td><td>-3: 4</td>",
             "id=\"backlog-note\"",
             "Orders queue before the bursts (backlog)",
         }) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    // With every row's readings known, the page must not carry the notes about missing ones.
    EXPECT_EQ(html.find("earlier version"), std::string::npos);
    // Each chart spans 0 to its largest value: the plot's bottom is y 225, its top y 42.
    const auto ys = [&html](const char* id) {
        std::vector<double> out;
        for (const auto& point : ChartPoints(html, id)) out.push_back(point.second);
        return out;
    };
    // The plot is 225 - 42 = 183 high, and y grows downwards. Half of the largest value lies 91.5
    // above the bottom, at 133.5. All three numbers are exact in binary, so comparing with == is
    // sound.
    const std::vector<double> levels = {225.0, 133.5, 42.0};
    EXPECT_EQ(ys("chart-queue"), levels);
    EXPECT_EQ(ys("chart-late"), levels);
    EXPECT_EQ(ys("chart-late-max"), levels);

    // A second from results of an earlier version: no late sends drawn for it, and its queue
    // stands in for the backlog, as the page says.
    d.rows[1].lateKnown = d.rows[1].backlogKnown = false;
    d.rows[1].backlog = 40;
    const std::string older = ReportHtml(d);
    // The middle second is left out, which leaves two of three points. Drawing it as zero would
    // give three.
    EXPECT_EQ(ChartPoints(older, "chart-late").size(), 2u);
    EXPECT_NE(older.find("Seconds from results of an earlier version have no such reading"),
              std::string::npos);
    EXPECT_NE(older.find("Seconds from results of an earlier version do not carry them"),
              std::string::npos);

    // No order events with order statistics off: the page says why.
    d.orderStatuses.clear();
    // Without order events the page looks to this setting for the reason, so both the empty map
    // and the 0 are needed.
    d.settings.push_back({"calc-orders-stat", "0"});
    // A refusal code with a known meaning is shown with its words before the count, unlike the
    // bare -3 above.
    d.rejectedSends = {{6, 2}};
    const std::string off = ReportHtml(d);
    EXPECT_NE(off.find("No order events (order statistics were off, calc-orders-stat=0"),
              std::string::npos);
    EXPECT_NE(off.find("<td>6 (terminal not connected to its server): 2"), std::string::npos);
}

// The achieved rate divides by the time given to sending, not by the length of the run: 1000 sends
// over 5 s are 200/s, while over 4.9 s they would be 204.08/s, more than was asked for. The ratio
// is then exactly 1.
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
        // The last row is cut to 0.9 s but still has its full 200 sends, because its burst had
        // already gone out.
        row.endS = second == 5 ? 4.9 : second;
        row.spanS = second == 5 ? 0.9 : 1;
        row.targetRate = 200;
        row.sent = 200;
        reading.rows.push_back(row);
    }
    const ResultsData d = CollectResults(reading, SettingsBlock(), MaxModeOutcome());
    // The duration stays the true 4.9 s; the 5 s of sending are reported beside it.
    EXPECT_DOUBLE_EQ(d.durationS, 4.9);
    EXPECT_DOUBLE_EQ(d.targetRate, 200);
    EXPECT_DOUBLE_EQ(d.achievedRate, 200);
    EXPECT_DOUBLE_EQ(d.AchievedRatio(), 1.0);
    EXPECT_NE(ResultsJson(d).find("\"sending_s\": 5,"), std::string::npos);
    // The setting shown is the rate the run started with, and its place in the list is fixed as
    // the second.
    EXPECT_EQ(d.settings[1], (std::pair<std::string, std::string>{"trans-per-second", "200"}));
}

// The report line is split by tabs into a sentence, the interval in which the capacity was found,
// and the rate. An empty report is refused and leaves the capacity at 0, which the JSON writes as
// null.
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
