/*
 * Turns the results of a run into one HTML page, with its styles and SVG charts inline, and
 * returns it as a string; nothing is written to disk here. ReportHtml walks the rows once to
 * collect the time series, derives the percentile and distribution curves from the histograms,
 * then appends the sections in reading order. Chart scales and draws a set of series, over the
 * shaded stretches that PhaseBands derives from the same rows. The helpers keep no state between
 * calls. Chart escapes names and labels itself, while TimeRow and the summary rows insert their
 * text as given, so text from the results has to be escaped before it reaches them.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "strellix/app/report_sources.h"
#include "strellix/app/results_data.h"
#include "strellix/app/results_files.h"
#include "strellix/measure/reply_meanings.h"
#include "strellix/measure/run_results.h"
#include "strellix/terminal/terminal_link.h"

namespace strellix {

namespace {

// One series of a chart. The name is escaped when drawn, but the colour goes into the SVG as it
// stands and must be a valid colour value.
struct Line {
    std::string name;
    std::string colour;
    // Joined in the order stored: Chart neither sorts the points nor breaks the line where one is
    // left out. Values are in the units of the axes, not in pixels.
    std::vector<std::pair<double, double>> points;  // (x, y)
};

// A label at a position given in x axis units. Chart places it without checking that it lies
// within the range of the points.
struct Tick {
    double x;
    std::string label;
};

// A shaded stretch of the x axis (a phase of max mode) and a level drawn across the chart.
struct Band {
    // In x axis units. Chart cuts the stretch to the plot area, so it may reach beyond the points.
    double from, to;
    // The label is also what PhaseBands compares to decide whether a row continues the last band.
    std::string colour, label;
};
// A level counts towards the height of the y axis, so it stays visible even when it lies above
// every point.
struct Level {
    double y;
    std::string colour, label;
};

// The format must hold exactly one conversion for a double; an integer type there would be
// undefined behaviour. Text beyond 63 characters is cut off. The SVG coordinates rely on the
// decimal point of the C locale.
std::string Fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The result fits element text and attributes in double quotes. A single quote passes unchanged,
// so attributes filled from it must keep double quotes.
std::string Escape(const std::string& text) {
    std::string out;
    // Unsigned, because plain char may be signed: the byte 0xE9 would then be negative, miss the
    // test for 0x80 and not become "&#233;".
    for (unsigned char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Bytes of another code page than UTF-8 would make the page unreadable.
                if (c >= 0x80)
                    out += "&#" + std::to_string(c) + ";";
                else
                    out += static_cast<char>(c);
        }
    }
    return out;
}

// A round step of about range/5.
double NiceStep(double range) {
    // The logarithm below needs a positive number.
    if (range <= 0) return 1;
    const double raw = range / 5;
    // The power of ten at or below the raw step. For a range of 730 the raw step is 146 and the
    // power 100.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first multiple that is not smaller than the raw step, so an axis gets about five
    // steps or fewer. For 146 that is 2 * 100 = 200.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (raw <= m * power) return m * power;
    }
    // Reached only if rounding in the logarithm leaves the raw step just above ten times the
    // power.
    return 10 * power;
}

// A line chart as inline SVG. Without `xTicks`, round ticks of the x range are drawn.
std::string Chart(const std::string& id, const std::string& title, const std::string& xLabel,
                  const std::string& yLabel, const std::vector<Line>& lines,
                  std::vector<Tick> xTicks = {}, bool xFromZero = false,
                  const std::vector<Band>& bands = {}, const std::vector<Level>& levels = {}) {
    // Size of the picture and its left, right, top and bottom margins in pixels. The plot area
    // that remains is 630 by 183.
    constexpr double W = 720, H = 270, L = 70, R = 20, T = 42, B = 45;
    // The x limits start reversed so that the first point sets both. The y axis starts at 0 in
    // every chart, which is why only its maximum is tracked.
    double minX = xFromZero ? 0 : 1e300, maxX = -1e300, maxY = 0;
    for (const Line& line : lines) {
        for (const auto& [x, y] : line.points) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    for (const Level& level : levels) maxY = std::max(maxY, level.y);
    // Still reversed means that there was no point at all; the range 0 to 1 gives an empty chart
    // with axes.
    if (minX > maxX) minX = 0, maxX = 1;
    // A single x value would make px divide by zero.
    if (maxX == minX) maxX = minX + 1;
    const double yStep = NiceStep(maxY > 0 ? maxY : 1);
    // Rounds the top up to a whole step: a maximum of 730 with steps of 200 gives 800. When all
    // values are 0 the top is one step, so py never divides by zero.
    const double topY = std::max(yStep, std::ceil(maxY / yStep) * yStep);
    const auto px = [&](double x) { return L + (x - minX) / (maxX - minX) * (W - L - R); };
    // SVG counts y downwards, so the value is subtracted: 0 lands at pixel 225 and topY at 42.
    const auto py = [&](double y) { return H - B - y / topY * (H - T - B); };

    std::string s = "<svg class=\"chart\" id=\"" + id + "\" xmlns=\"http://www.w3.org/2000/svg\" " +
                    "width=\"" + Fmt("%.0f", W) + "\" height=\"" + Fmt("%.0f", H) +
                    "\" viewBox=\"0 0 " + Fmt("%.0f", W) + " " + Fmt("%.0f", H) + "\">\n";
    s += "<text x=\"" + Fmt("%.0f", L) + "\" y=\"16\" class=\"title\">" + Escape(title) +
         "</text>\n";
    s += "<rect x=\"" + Fmt("%.0f", L) + "\" y=\"" + Fmt("%.0f", T) + "\" width=\"" +
         Fmt("%.0f", W - L - R) + "\" height=\"" + Fmt("%.0f", H - T - B) +
         "\" fill=\"none\" stroke=\"#999\"/>\n";
    // SVG paints later elements over earlier ones, so the bands come first and the grid, levels
    // and series stay visible on top of them.
    for (const Band& band : bands) {
        // A band can outlast the points. The chart of placed orders has no point for a second
        // without one, so its x axis may end before the last phase does.
        const double x0 = std::max(px(band.from), L), x1 = std::min(px(band.to), W - R);
        if (x1 <= x0) continue;
        s += "<rect class=\"phase\" data-phase=\"" + Escape(band.label) + "\" x=\"" +
             Fmt("%.1f", x0) + "\" y=\"" + Fmt("%.0f", T) + "\" width=\"" + Fmt("%.1f", x1 - x0) +
             "\" height=\"" + Fmt("%.0f", H - T - B) + "\" fill=\"" + band.colour +
             "\" opacity=\"0.18\"><title>" + Escape(band.label) + "</title></rect>\n";
    }
    for (const Level& level : levels) {
        s += "<line class=\"level\" x1=\"" + Fmt("%.1f", L) + "\" x2=\"" + Fmt("%.1f", W - R) +
             "\" y1=\"" + Fmt("%.1f", py(level.y)) + "\" y2=\"" + Fmt("%.1f", py(level.y)) +
             "\" stroke=\"" + level.colour + "\" stroke-dasharray=\"6 4\"/>\n";
        s += "<text x=\"" + Fmt("%.1f", W - R - 4) + "\" y=\"" + Fmt("%.1f", py(level.y) - 4) +
             "\" text-anchor=\"end\" fill=\"" + level.colour + "\">" + Escape(level.label) +
             "</text>\n";
    }
    // The half step of slack keeps the top grid line when the repeated additions have drifted
    // slightly above topY.
    for (double y = 0; y <= topY + yStep / 2; y += yStep) {
        s += "<line x1=\"" + Fmt("%.1f", L) + "\" x2=\"" + Fmt("%.1f", W - R) + "\" y1=\"" +
             Fmt("%.1f", py(y)) + "\" y2=\"" + Fmt("%.1f", py(y)) + "\" stroke=\"#e4e4e4\"/>\n";
        s += "<text x=\"" + Fmt("%.1f", L - 6) + "\" y=\"" + Fmt("%.1f", py(y) + 4) +
             "\" text-anchor=\"end\">" + Fmt("%g", y) + "</text>\n";
    }
    if (xTicks.empty()) {
        const double step = NiceStep(maxX - minX);
        // Starts at the first multiple of the step inside the range, so the labels are round
        // numbers even if minX is not. The small slack saves a last tick that rounding put just
        // past maxX.
        for (double x = std::ceil(minX / step) * step; x <= maxX + step / 1e6; x += step) {
            xTicks.push_back({x, Fmt("%g", x)});
        }
    }
    for (const Tick& tick : xTicks) {
        s += "<text x=\"" + Fmt("%.1f", px(tick.x)) + "\" y=\"" + Fmt("%.0f", H - B + 16) +
             "\" text-anchor=\"middle\">" + Escape(tick.label) + "</text>\n";
    }
    s += "<text x=\"" + Fmt("%.0f", (L + W - R) / 2) + "\" y=\"" + Fmt("%.0f", H - 6) +
         "\" text-anchor=\"middle\">" + Escape(xLabel) + "</text>\n";
    s += "<text transform=\"translate(14," + Fmt("%.0f", (T + H - B) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + Escape(yLabel) + "</text>\n";
    // Legend entries run from left to right above the plot, each starting where the estimate for
    // the one before it ends.
    double legendX = L;
    for (const Line& line : lines) {
        std::string points;
        for (const auto& [x, y] : line.points) {
            points += Fmt("%.1f", px(x)) + "," + Fmt("%.1f", py(y)) + " ";
        }
        // A series without points still gets its empty polyline and its legend entry.
        s += "<polyline class=\"series\" data-name=\"" + Escape(line.name) + "\" points=\"" +
             points + "\" fill=\"none\" stroke=\"" + line.colour + "\" stroke-width=\"2\"/>\n";
        // A polyline with one point paints nothing, so a dot stands in for it.
        if (line.points.size() == 1) {
            s += "<circle cx=\"" + Fmt("%.1f", px(line.points[0].first)) + "\" cy=\"" +
                 Fmt("%.1f", py(line.points[0].second)) + "\" r=\"3\" fill=\"" + line.colour +
                 "\"/>\n";
        }
        s += "<rect x=\"" + Fmt("%.1f", legendX) +
             "\" y=\"25\" width=\"10\" height=\"10\" fill=\"" + line.colour + "\"/><text x=\"" +
             Fmt("%.1f", legendX + 13) + "\" y=\"34\">" + Escape(line.name) + "</text>\n";
        // Estimates the text width at 6.2 pixels a character, plus 24 for the square and the gaps.
        // It counts the unescaped name, since an entity shows as one character. After "target",
        // 61.2 pixels wide, the next entry starts at 131.2.
        legendX += 24 + 6.2 * static_cast<double>(line.name.size());
    }
    s += "</svg>\n";
    return s;
}

// Three decimals keep every microsecond: 1234 becomes "1.234".
std::string Ms(uint64_t us) { return Fmt("%.3f", static_cast<double>(us) / 1000.0); }

// The name is inserted unescaped and must be ready for HTML. A time that was never measured shows
// "none", as zeros would read like real response times.
std::string TimeRow(const std::string& name, const TimeFigures& t) {
    if (t.count == 0)
        return "<tr><td>" + name + "</td><td>0</td><td colspan=\"9\">none</td></tr>\n";
    // The cells must keep the order of the header row that ReportHtml writes for the times table.
    return "<tr><td>" + name + "</td><td>" + std::to_string(t.count) + "</td><td>" +
           Fmt("%.3f", t.meanUs / 1000.0) + "</td><td>" + Ms(t.minUs) + "</td><td>" + Ms(t.p50Us) +
           "</td><td>" + Ms(t.p90Us) + "</td><td>" + Ms(t.p95Us) + "</td><td>" + Ms(t.p99Us) +
           "</td><td>" + Ms(t.p99_9Us) + "</td><td>" + Ms(t.maxUs) + "</td></tr>\n";
}

// The stretches of the run in each phase other than plain sending, from the rows.
std::vector<Band> PhaseBands(const std::vector<SeriesRow>& rows) {
    std::vector<Band> bands;
    for (const SeriesRow& r : rows) {
        if (r.phase == SeriesPhase::kRun) continue;
        // A row carries its end and its length, so its start has to be computed.
        const double from = r.endS - r.spanS;
        // Extends the last band when the phase is the same and there is no gap. Two search rows of
        // one second ending at 11 and 12 become one band from 10 to 12. The tolerance absorbs
        // rounding in the subtraction; a stretch of plain sending in between leaves a real gap and
        // starts a new band.
        if (!bands.empty() && bands.back().label == SeriesPhaseName(r.phase) &&
            bands.back().to >= from - 1e-9) {
            bands.back().to = r.endS;
            continue;
        }
        // The text above the charts in ReportHtml names these colours, so the two have to change
        // together.
        const char* colour = r.phase == SeriesPhase::kSearch   ? "#2ca02c"
                             : r.phase == SeriesPhase::kHold   ? "#e377c2"
                             : r.phase == SeriesPhase::kCancel ? "#ff7f0e"
                                                               : "#7f7f7f";
        bands.push_back({from, r.endS, colour, SeriesPhaseName(r.phase)});
    }
    return bands;
}

// What the link's result codes mean (strellix/terminal/terminal_link.h); nullptr for a code
// the program does not know.
const char* ResultName(int32_t result) {
    switch (result) {
        case terminal_result::kFailed:
            return "failed";
        case terminal_result::kTerminalNotFound:
            return "terminal not found";
        case terminal_result::kWrongSyntax:
            return "wrong syntax";
        case terminal_result::kAlreadyConnected:
            return "already connected";
        case terminal_result::kNotConnected:
            return "not connected";
        case terminal_result::kTerminalOffline:
            return "terminal not connected to its server";
        case terminal_result::kLibraryNotConnected:
            return "library not connected to the terminal";
        case terminal_result::kWrongParameter:
            return "wrong parameter";
        default:
            // RefusalCodes tests for this and then prints the bare number.
            return nullptr;
    }
}

// The refused sends by result code, each code with its name where the program knows one.
std::string RefusalCodes(const std::map<int32_t, uint64_t>& counts) {
    // The text goes into the summary without escaping, which works because it holds only numbers
    // and the fixed words of ResultName.
    if (counts.empty()) return "none";
    std::string out;
    // The map is sorted, so the codes come in ascending order.
    for (const auto& [code, n] : counts) {
        if (!out.empty()) out += ", ";
        out += std::to_string(code);
        if (const char* name = ResultName(code)) out += std::string(" (") + name + ")";
        out += ": ";
        out += std::to_string(n);
    }
    return out;
}

// Returns the value of the first entry with this name. A setting that is absent and one that is
// empty both give an empty string.
std::string Setting(const ResultsData& d, const std::string& name) {
    for (const auto& [key, value] : d.settings) {
        if (key == name) return value;
    }
    return "";
}

// The replies by reply code and the order events by status, each number with its name.
std::string RepliesAndEventsHtml(const ResultsData& d) {
    std::string h = "<h2>Replies and order events</h2>\n";
    // The id is the same with and without replies, so the place can be found in either case.
    if (d.replyCodes.empty()) {
        h += "<p id=\"reply-codes\">No replies.</p>\n";
    } else {
        h += "<table id=\"reply-codes\">\n<tr><th>reply code</th><th class=\"text\">meaning</th>"
             "<th>replies</th></tr>\n";
        for (const auto& [code, n] : d.replyCodes) {
            const std::string meaning =
                code == kExecutedReplyCode
                    ? "executed: with an order number the order was placed, without one "
                      "the kill was done (not an error)"
                    : "the terminal library's code (without an order number: an error)";
            // Appended piece by piece, as the results JSON's codes are (MinGW g++ -Wrestrict).
            h += "<tr><td>";
            h += std::to_string(code);
            h += "</td><td class=\"text\">" + meaning + "</td><td>";
            h += std::to_string(n);
            h += "</td></tr>\n";
        }
        h += "</table>\n";
    }
    h += "<p id=\"reply-code-source\">Reply code 3 is the one code Strellix reads itself; what "
         "any other reply code means is the terminal library's: see the documentation of the "
         "terminal's transaction library. A reply without an order number and with a code "
         "other than 3 counts as an error.</p>\n";
    if (d.orderStatuses.empty()) {
        h += "<p id=\"order-statuses\">No order events";
        // The explanation appears only for an exact "0"; results that do not carry the setting
        // just say that there were no events.
        if (Setting(d, "calc-orders-stat") == "0") {
            h += " (order statistics were off, calc-orders-stat=0: the order feed was not "
                 "started)";
        }
        h += ".</p>\n";
        return h;
    }
    // Active and Killed first, then the statuses that read as Filled.
    std::vector<std::pair<int32_t, uint64_t>> statuses;
    // Looked up by number because plain map order would put a status below 1 in front. Statuses 0,
    // 1 and 3 are listed as 1, 0, 3.
    for (int32_t first : {1, 2}) {
        const auto found = d.orderStatuses.find(first);
        if (found != d.orderStatuses.end()) statuses.push_back(*found);
    }
    for (const auto& entry : d.orderStatuses) {
        if (entry.first != 1 && entry.first != 2) statuses.push_back(entry);
    }
    h += "<table id=\"order-statuses\">\n<tr><th>status</th><th class=\"text\">name</th>"
         "<th>order events</th></tr>\n";
    for (const auto& [status, n] : statuses) {
        h += "<tr><td>";
        h += std::to_string(status);
        h += std::string("</td><td class=\"text\">") + OrderStatusWord(status) + "</td><td>";
        h += std::to_string(n);
        h += "</td></tr>\n";
    }
    h += "</table>\n<p>An order event's status is 1 (Active), 2 (Killed) or any other value "
         "(Filled), as the transaction log names them.</p>\n";
    return h;
}

// The distribution of a histogram's times: the share of the times (%) in each of ten bands
// of equal width on a log scale per decade, x being log10 of the band's lower bound in ms.
// Bands that hold nothing between the first and the last that hold something count as 0.
std::vector<std::pair<double, double>> Distribution(const HistogramCounts& h) {
    constexpr int kBandsPerDecade = 10;
    // Sorted by band number, so the first and last keys bound the occupied range. Bands below 1 ms
    // have negative numbers.
    std::map<int, uint64_t> bands;
    for (int b = 0; b < HistogramCounts::kBucketCount; ++b) {
        const uint64_t n = h.BucketCount(b);
        if (n == 0) continue;
        // The bucket that starts at 0 is raised to 1 microsecond, since 0 has no logarithm; it
        // then falls into band -30.
        const double ms =
            std::max<double>(static_cast<double>(HistogramCounts::BucketLow(b)), 1.0) / 1000;
        // The floor matters below 1 ms, where a plain cast would round towards zero: 0.5 ms gives
        // -3.01 and belongs in band -4, not -3. Likewise 25 ms gives 13.98, thus band 13, drawn at
        // x = 1.3. Several buckets may add to one band.
        bands[static_cast<int>(std::floor(std::log10(ms) * kBandsPerDecade))] += n;
    }
    std::vector<std::pair<double, double>> points;
    if (bands.empty()) return points;
    // Walks every band number, not just the stored ones, so that the curve drops to 0 in a gap
    // instead of bridging it.
    for (int band = bands.begin()->first; band <= bands.rbegin()->first; ++band) {
        const auto found = bands.find(band);
        const uint64_t n = found == bands.end() ? 0 : found->second;
        points.push_back({static_cast<double>(band) / kBandsPerDecade,
                          100.0 * static_cast<double>(n) / static_cast<double>(h.Count())});
    }
    return points;
}

// x of a percentile on a scale of nines: 90% is 1, 99% is 2, 99.9% is 3.
double Nines(double percent) { return -std::log10(1 - std::min(percent, 99.99) / 100); }

}  // namespace

// Builds the whole page from the results without changing them. The series are filled first
// because the notes and charts further down depend on what the rows turned out to hold.
std::string ReportHtml(const ResultsData& d) {
    // The loop below fills these by index, so the order target, sent, replies is fixed.
    std::vector<Line> rate = {
        {"target", "#888888", {}}, {"sent", "#1f77b4", {}}, {"replies", "#2ca02c", {}}};
    std::vector<Line> queue = {{"backlog: orders queue before the bursts", "#d62728", {}}};
    std::vector<Line> late = {{"late sends", "#9467bd", {}}};
    std::vector<Line> lateMax = {{"most delayed send", "#9467bd", {}}};
    // Set when at least one row lacks the reading; each adds a sentence to the note of its chart.
    bool backlogFromQueue = false, lateUnknown = false;
    std::vector<Line> errors = {{"error replies", "#d62728", {}}};
    std::vector<Line> errorShare = {{"errors, % of replies", "#d62728", {}}};
    std::vector<Line> placed = {{"p50", "#1f77b4", {}}, {"p99", "#ff7f0e", {}}};
    for (const SeriesRow& r : d.rows) {
        // Counts are divided by the row's own length, so a short row is comparable: 150 sends in
        // 0.5 s plot as 300 a second. A length of 0 counts as one second to avoid dividing by
        // zero.
        const double span = r.spanS > 0 ? r.spanS : 1;
        rate[0].points.push_back({r.endS, static_cast<double>(r.targetRate)});
        rate[1].points.push_back({r.endS, static_cast<double>(r.sent) / span});
        rate[2].points.push_back({r.endS, static_cast<double>(r.replies) / span});
        // Not divided by the span: a backlog is a level, not a count over time.
        queue[0].points.push_back({r.endS, r.backlog});
        backlogFromQueue = backlogFromQueue || !r.backlogKnown;
        // An unknown figure leaves no point, as a 0 would claim that nothing was late.
        if (r.lateKnown) {
            late[0].points.push_back({r.endS, static_cast<double>(r.lateSends) / span});
            lateMax[0].points.push_back({r.endS, static_cast<double>(r.lateMaxUs) / 1000});
        } else {
            lateUnknown = true;
        }
        errors[0].points.push_back({r.endS, static_cast<double>(r.errors) / span});
        // A second without replies has no share to compute and is drawn as 0.
        errorShare[0].points.push_back(
            {r.endS, r.replies > 0 ? 100.0 * static_cast<double>(r.errors) / r.replies : 0.0});
        // Seconds in which no order was placed are left out, since a response time of 0 ms would
        // be false.
        if (r.placedCount > 0) {
            placed[0].points.push_back({r.endS, static_cast<double>(r.placedP50Us) / 1000});
            placed[1].points.push_back({r.endS, static_cast<double>(r.placedP99Us) / 1000});
        }
    }
    // Denser towards the top, where Nines spreads the scale: 99 sits at 2, 99.9 at 3 and 99.99 at
    // 4.
    static const double kPercents[] = {0, 50, 75, 90, 95, 99, 99.5, 99.9, 99.95, 99.99, 100};
    std::vector<Line> percentiles;
    const struct {
        const char* name;
        const char* colour;
        const TimeFigures* t;
    } times[] = {{"reply with an order", "#1f77b4", &d.placedTime},
                 {"error reply", "#d62728", &d.errorTime},
                 {"order placement", "#2ca02c", &d.placementTime},
                 {"reply with an order, from the intended time", "#9467bd", &d.placedIntended}};
    for (const auto& time : times) {
        // A time without measurements is left out altogether, so it takes no legend entry either.
        if (time.t->count == 0) continue;
        Line line{time.name, time.colour, {}};
        for (double p : kPercents) {
            // The maximum sits one step beyond the last percentile, where it can be seen.
            const double x = p == 100 ? Nines(99.99) + 0.5 : Nines(p);
            line.points.push_back({x, static_cast<double>(time.t->counts.Percentile(p)) / 1000});
        }
        percentiles.push_back(line);
    }
    std::vector<Line> distribution;
    // Both hold log10 of milliseconds, as the points of Distribution do: 2 means 100 ms.
    double fewestMs = 1e300, mostMs = 0;
    for (const auto& time : times) {
        // Times from the intended moment are kept out of this chart. The count test also protects
        // front() and back() below, which need at least one point; this relies on the histogram
        // holding the times that the count reports.
        if (time.t->count == 0 || time.t == &d.placedIntended) continue;
        distribution.push_back({time.name, time.colour, Distribution(time.t->counts)});
        fewestMs = std::min(fewestMs, distribution.back().points.front().first);
        mostMs = std::max(mostMs, distribution.back().points.back().first);
    }
    // A tick at every decade the times span, or at every band when they span less than two.
    std::vector<Tick> msTicks;
    // Times from x = -0.4 to 2.3 span more than two decades and get ticks at 0, 1 and 2, which are
    // 1, 10 and 100 ms.
    const double tickStep = mostMs - fewestMs < 2 ? 0.1 : 1;
    // The slack on both sides keeps a tick that lies on a limit but is off by rounding. With no
    // times at all, the start value of fewestMs lies far above mostMs and the loop never runs.
    for (double x = std::ceil(fewestMs / tickStep - 1e-9) * tickStep; x <= mostMs + 1e-9;
         x += tickStep) {
        msTicks.push_back({x, Fmt("%.2g", std::pow(10.0, x))});
    }
    // The position of "max" must use the same half step as the points of the maximum computed
    // above.
    const std::vector<Tick> nineTicks = {{Nines(0), "0%"},         {Nines(90), "90%"},
                                         {Nines(99), "99%"},       {Nines(99.9), "99.9%"},
                                         {Nines(99.99), "99.99%"}, {Nines(99.99) + 0.5, "max"}};

    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Strellix run report</title>\n<style>\n"
        "body{font-family:sans-serif;margin:24px;color:#222;max-width:780px}\n"
        "h1{font-size:22px}h2{font-size:17px;margin-top:28px}\n"
        "table{border-collapse:collapse;font-size:13px}\n"
        "td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}\n"
        "td:first-child,th:first-child,td.text,th.text{text-align:left}\n"
        "svg.chart{font-size:11px;font-family:sans-serif;display:block;margin:8px 0}\n"
        "svg .title{font-size:13px;font-weight:bold}\n"
        "td.fail{color:#b00;font-weight:bold}td.pass{color:#070}\n"
        "p.note{background:#fff6d5;padding:4px 8px}code{font-size:12px}\n"
        "</style>\n</head>\n<body>\n<h1>Strellix run report</h1>\n";
    h += "<p>" + Escape(d.startTime) + " to " + Escape(d.endTime) + ", " +
         Fmt("%.1f", d.durationS) + " s of sending.</p>\n";
    if (!d.commandLine.empty()) {
        h +=
            "<p>Command line: <code id=\"command-line\">" + Escape(d.commandLine) + "</code></p>\n";
    }
    // A last row much shorter or longer than a second: its figures are per second of its own
    // span, not a dip or a peak of the load.
    for (auto r = d.rows.rbegin(); r != d.rows.rend(); ++r) {
        // Rows after the end cover the wait for replies, not sending, so the search goes back to
        // the last row before them.
        if (r->phase == SeriesPhase::kAfterEnd) continue;
        // Small timing differences pass without a note: a row of 0.97 s is ignored, one of 0.40 s
        // is reported.
        if (std::fabs(r->spanS - 1.0) > 0.05) {
            h += "<p class=\"note\" id=\"partial-second\">The last row of the charts covers " +
                 Fmt("%.2f", r->spanS) +
                 " s (the run ended within a second): its rates are per second of that span.</p>\n";
        }
        // Only that one row is judged, whether or not it got a note.
        break;
    }

    h += "<h2>Summary</h2>\n<table id=\"summary\">\n";
    // Inserts both texts as they are; each call below escapes what comes from the results as free
    // text.
    const auto row = [&h](const std::string& name, const std::string& value) {
        h += "<tr><td>" + name + "</td><td>" + value + "</td></tr>\n";
    };
    row("Strellix version", Escape(d.version));
    row("target rate", Fmt("%.1f", d.targetRate) + " /s");
    row("achieved rate", Fmt("%.1f", d.achievedRate) + " /s (" +
                             Fmt("%.1f", d.AchievedRatio() * 100) + "% of the target)");
    row("sent", std::to_string(d.sent));
    row("received", std::to_string(d.received));
    row("placed", std::to_string(d.placed));
    // The percentage is added only when there were replies to divide by.
    row("errors", std::to_string(d.errors) +
                      (d.received > 0 ? " (" +
                                            Fmt("%.2f", 100.0 * static_cast<double>(d.errors) /
                                                            static_cast<double>(d.received)) +
                                            "% of the replies)"
                                      : ""));
    // The lateness figures mean something only if at least one send was late, so they are left out
    // otherwise.
    row("late sends (behind schedule)",
        std::to_string(d.lateSends) + (d.lateSends > 0
                                           ? " (p50 " + Ms(d.lateness.p50Us) + " ms, max " +
                                                 Ms(d.lateness.maxUs) + " ms late)"
                                           : ""));
    row("queue waits (waited for room in the orders queue)", std::to_string(d.queueWaits));
    if (d.cancellationSends > 0) {
        row("kills of the cancellation after max mode",
            std::to_string(d.cancellationSends) + " (in sent, not in the achieved rate)");
    }
    if (d.outstanding > 0) {
        row("awaiting reply", std::to_string(d.outstanding) + " transactions had no reply " +
                                  Fmt("%.1f", static_cast<double>(d.waitedMs) / 1000) +
                                  " s after the end (not in these figures)");
    }
    row("refused sends by result code",
        RefusalCodes(d.rejectedSends) +
            (d.firstRefusal.empty() ? "" : " (first: " + Escape(d.firstRefusal) + ")"));
    if (d.maxMode.used) {
        row("capacity found", d.maxMode.capacity > 0
                                  ? std::to_string(d.maxMode.capacity) + " /s (search " +
                                        Escape(d.maxMode.searchInterval) + ")"
                                  : "none");
        if (d.maxMode.heldRate > 0) {
            row("held rate", std::to_string(d.maxMode.heldRate) + " /s");
            // A negative throughput means that there is no figure. A throughput of 0 is a measured
            // value and is shown.
            if (d.maxMode.replyThroughput >= 0) {
                row("reply throughput while holding",
                    Fmt("%.1f", d.maxMode.replyThroughput) + " replies/s");
            }
        }
    }
    h += "</table>\n";
    h += RepliesAndEventsHtml(d);
    // Appended unchanged, so the function has to return finished HTML.
    h += SourcesTableHtml(d);

    if (!d.conditions.empty()) {
        h += "<h2>Conditions (--fail-if)</h2>\n<table id=\"conditions\">\n"
             "<tr><th>condition</th><th>result</th></tr>\n";
        // The flag tells whether the condition held, and a condition that held is the failure.
        for (const auto& [text, held] : d.conditions) {
            h += "<tr><td>" + Escape(text) + "</td><td class=\"" + (held ? "fail" : "pass") +
                 "\">" + (held ? "failed" : "passed") + "</td></tr>\n";
        }
        h += "</table>\n";
    }

    h += "<h2>Settings</h2>\n<table id=\"settings\">\n";
    for (const auto& [name, value] : d.settings) {
        h += "<tr><td>" + Escape(name) + "</td><td>" + Escape(value) + "</td></tr>\n";
    }
    h += "</table>\n";

    // The header of the cells that TimeRow writes; a column added here needs its cell there, in
    // the same place.
    h += "<h2>Response times (ms)</h2>\n<table id=\"times\">\n<tr><th>time</th><th>count</th>"
         "<th>mean</th><th>min</th><th>p50</th><th>p90</th><th>p95</th><th>p99</th><th>p99.9</th>"
         "<th>max</th></tr>\n";
    h += TimeRow("reply with an order", d.placedTime);
    h += TimeRow("error reply", d.errorTime);
    h += TimeRow("order placement", d.placementTime);
    h += TimeRow("reply with an order, from the intended time", d.placedIntended);
    h += TimeRow("error reply, from the intended time", d.errorIntended);
    h += TimeRow("order placement, from the intended time", d.placementIntended);
    if (d.cancellationSends > 0) {
        h += TimeRow("error reply to a kill of the cancellation after max mode",
                     d.cancellationError);
    }
    h += "</table>\n";

    // Computed once and passed to every chart over run time, so that they all shade the same
    // stretches.
    const std::vector<Band> bands = PhaseBands(d.rows);
    std::vector<Level> capacity;
    // Only the rate chart gets this level, because the capacity is a rate per second and would
    // mean nothing on the other axes.
    if (d.maxMode.capacity > 0) {
        capacity.push_back({static_cast<double>(d.maxMode.capacity), "#e377c2",
                            "capacity found " + std::to_string(d.maxMode.capacity) + "/s"});
    }
    h += "<h2>Charts</h2>\n";
    if (!bands.empty()) {
        h += "<p>Shaded: the phases of max mode (green: search, pink: hold, orange: the "
             "cancellation of the orders) and the replies after the end (grey).</p>\n";
    }
    // The empty tick list asks for round ticks, and the flag starts the x axis at 0 even if the
    // first point comes later.
    h += Chart("chart-rate", "Rate", "run time, s", "per second", rate, {}, true, bands, capacity);
    h += "<p id=\"backlog-note\">The orders queue chart shows the backlog: the transactions "
         "still awaiting their reply just before each burst (each fifth of a second) went "
         "out, averaged over the second; what the terminal had not answered when the next "
         "sends were due. A second without a burst (paused, the cancellation after max mode, "
         "the replies after the end) shows the queue at its end.";
    if (backlogFromQueue) {
        h += " Seconds from results of an earlier version have no such reading: they show the "
             "queue at their end, just after a burst.";
    }
    h += "</p>\n";
    h += Chart("chart-queue", "Orders queue before the bursts (backlog)", "run time, s",
               "transactions", queue, {}, true, bands);
    h += Chart("chart-errors", "Error replies a second", "run time, s", "per second", errors, {},
               true, bands);
    h += Chart("chart-error-share", "Error replies, share of the replies", "run time, s", "%",
               errorShare, {}, true, bands);
    h += Chart("chart-placed", "Reply with an order: p50 and p99 of each second", "run time, s",
               "ms", placed, {}, true, bands);
    h += "<p id=\"late-note\">Behind schedule: the sends that went out more than ";
    // Taken from the constant, so the text follows a change of the threshold; it is printed in
    // whole milliseconds.
    h += Fmt("%.0f", static_cast<double>(RunResults::kLateAfterUs) / 1000);
    h += " ms after they were due, a second, and how late the most delayed of them was; where "
         "they rise, Strellix (or its machine) fell behind the rate asked for.";
    if (lateUnknown) {
        h += " Seconds from results of an earlier version do not carry them and are left out.";
    }
    h += "</p>\n";
    h += Chart("chart-late", "Sends behind schedule a second", "run time, s", "per second", late,
               {}, true, bands);
    h += Chart("chart-late-max", "Behind schedule: the most delayed send of each second",
               "run time, s", "ms late", lateMax, {}, true, bands);
    // The x axis is a scale of nines, not run time, so this chart takes its own ticks and no phase
    // bands.
    h += Chart("chart-percentiles", "Percentiles of the response times", "percentile", "ms",
               percentiles, nineTicks);
    // Left out when nothing was measured, unlike the charts above, which are then drawn with empty
    // axes.
    if (!distribution.empty()) {
        h += Chart("chart-distribution", "Distribution of the response times",
                   "ms (ten bands a decade)", "% of the times", distribution, msTicks);
    }
    h += "</body>\n</html>\n";
    return h;
}

}  // namespace strellix
