/*
 * Checks the printed text of FormatSummary and FormatResultsSummary without a run: tests fill the
 * structs by hand, format them and compare single lines picked by label. Expected strings include
 * the column padding, so a changed width in a formatter fails here too. Much of the attention goes
 * to wording that depends on absent or zero values, such as a time never taken or a hold without
 * length.
 */
#include "strellix/app/headless_run.h"

#include <gtest/gtest.h>

#include <string>

#include "strellix/app/results_data.h"

namespace strellix {
namespace {

// The line of the summary that starts with `label`.
std::string Line(const std::string& summary, const std::string& label) {
    // The two blanks are the summary's indent, so a deeper line is reached by giving the label two
    // more, as in "  error reply:". The first match wins. On a last line without a break, find
    // returns npos and substr clips the huge count to the end of the text.
    const size_t start = summary.find("  " + label);
    if (start == std::string::npos) return "(missing)";
    return summary.substr(start, summary.find('\n', start) - start);
}

TEST(HeadlessSummaryTest, CapacityAndThroughputOfMaxMode) {
    HeadlessSummary s;
    s.seconds = 12.34;
    s.ending = "max mode has ended";
    s.sent = 1400;
    s.placedTimes[0] = "00:00.284";
    s.placedTimes[1] = "00:00.001";
    s.placedTimes[2] = "00:00.849";
    s.errorTimes[2] = "00:01.000";  // only a maximum shown
    s.maxModeUsed = true;
    s.searchEnded = true;
    // Tabs set off the interval and the rate; the formatter prints the rate first and drops the
    // sentence before them.
    s.capacityReport =
        "Maximum capacity has been found. \"Search interval\" and \"TRANS NUMBER PER SECOND\" "
        "are:\t08:24:15-08:24:17\t100";
    // Throughput is replies over hold time, 601 / 2.0 = 300.5 a second; heldRate is only quoted
    // beside it.
    s.held = true;
    s.holdSeconds = 2.0;
    s.holdReplies = 601;
    s.heldRate = 500;
    const std::string text = FormatSummary(s);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Summary: 12.3 s, max mode has ended");
    EXPECT_EQ(Line(text, "sent:"), "  sent:                1400");
    EXPECT_EQ(Line(text, "reply with an order:"),
              "  reply with an order: average 00:00.284, minimum 00:00.001, maximum 00:00.849");
    EXPECT_EQ(Line(text, "error reply:"),
              "  error reply:         average -, minimum -, maximum 00:01.000");
    EXPECT_EQ(Line(text, "order placement:"), "  order placement:     none");
    EXPECT_EQ(Line(text, "capacity found:"),
              "  capacity found:      100 transactions/s (search 08:24:15-08:24:17)");
    EXPECT_EQ(Line(text, "reply throughput:"),
              "  reply throughput:    300.5 replies/s while the rate of 500/s was held (601 "
              "replies in 2.0 s)");
}

TEST(HeadlessSummaryTest, MaxModeThatFoundNothing) {
    // The third row has a hold of zero seconds, where a rate would mean dividing by zero. The last
    // gives a report without tab-separated fields, which must come through unchanged.
    struct Case {
        bool maxModeUsed, searchEnded;
        std::string report;
        bool held;
        double holdSeconds;
        std::string capacity, throughput;
    } cases[] = {
        {false, false, "", false, 0, "not searched (no --max)", "not measured (no --max)"},
        {true, false, "", false, 0, "none (the orders queue did not reach its limit)",
         "none (no rate was held)"},
        {true, true, "", true, 0, "none (the search ended before two rate samples)",
         "none (the hold lasted no time)"},
        {true, true, "odd report", false, 0, "odd report", "none (no rate was held)"},
    };
    for (const Case& c : cases) {
        HeadlessSummary s;
        s.maxModeUsed = c.maxModeUsed;
        s.searchEnded = c.searchEnded;
        s.capacityReport = c.report;
        s.held = c.held;
        s.holdSeconds = c.holdSeconds;
        const std::string text = FormatSummary(s);
        EXPECT_EQ(Line(text, "capacity found:"), "  capacity found:      " + c.capacity);
        EXPECT_EQ(Line(text, "reply throughput:"), "  reply throughput:    " + c.throughput);
    }
}

TEST(HeadlessSummaryTest, ResultsLinesTellRefusalsOutstandingRepliesAndLongTimes) {
    ResultsData d;
    d.achievedRate = 100;
    d.targetRate = 100;
    d.rejectedSends = {{3, 40}};
    d.firstRefusal = "3: Wrong transaction: QUANTITY is missing";
    d.outstanding = 12;
    d.waitedMs = 5000;
    HistogramCounts error;
    // Microseconds in, milliseconds out: 23789568 prints as 23789.568, nine characters, which
    // would fill a column of nine and touch its neighbour.
    for (uint64_t us : {563200u, 743424u, 23789568u, 23846052u}) error.Add(us);
    d.errorTime = TimeFigures::From(error);
    const std::string text = FormatResultsSummary(d);
    EXPECT_EQ(Line(text, "refused:"),
              "  refused:             40 of the sends (the terminal refused them: no reply; first, "
              "result 3: Wrong transaction: QUANTITY is missing)");
    EXPECT_EQ(Line(text, "awaiting reply:"),
              "  awaiting reply:      12 transactions had no reply 5.0 s after the end: they are "
              "not in these figures");
    // Times of five digits before the point keep a blank between the columns.
    const std::string errors = Line(text, "  error reply:");
    EXPECT_EQ(errors.find("23789568"), std::string::npos) << errors;
    EXPECT_NE(errors.find(" 23789.568 23846.052"), std::string::npos) << errors;
    // Short times keep their columns of nine.
    ResultsData plain;
    HistogramCounts placed;
    // A single sample makes all five figures the same.
    placed.Add(3224);
    plain.placedTime = TimeFigures::From(placed);
    EXPECT_EQ(Line(FormatResultsSummary(plain), "  with an order:"),
              "    with an order:     3.224    3.224    3.224    3.224    3.224");
    // Without refused sends the line is left out, not printed with a zero.
    EXPECT_EQ(Line(FormatResultsSummary(plain), "refused:"), "(missing)");
}

}  // namespace
}  // namespace strellix
