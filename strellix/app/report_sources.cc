/*
 * Builds the HTML fragment that lists the runs behind a merged result: a heading, a table with one
 * row per source and, when a row is marked, a note under the table. Labels and hosts pass through
 * the escaping helper, the non-integer figures through a printf-style one. The marks and the note
 * both follow the startApart flag already stored in each source, so no start times are compared
 * here.
 */
#include "strellix/app/report_sources.h"

#include <cstdio>

#include "strellix/app/results_data.h"
#include "strellix/app/results_format.h"

namespace strellix {

namespace {

std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The format must consume exactly one double; snprintf cuts the text at 47 characters rather than
// overrun the buffer.
std::string Figure(const char* format, double v) {
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

std::string SourcesTableHtml(const ResultsData& d) {
    if (d.sources.empty()) return "";
    std::string h =
        "<h2>Merged runs</h2>\n<table id=\"sources\">\n<tr><th>label</th><th>host</th>"
        "<th>start (UTC)</th><th>duration (s)</th><th>target rate</th><th>achieved rate</th>"
        "<th>sent</th><th>errors</th><th>placed p50 (ms)</th><th>placed p99 (ms)</th></tr>\n";
    // Collected over the rows so that the note explaining the asterisk appears once, and only when
    // some row carries it.
    bool anyApart = false;
    for (const ResultsSource& s : d.sources) {
        anyApart = anyApart || s.startApart;
        // The placed times are divided in floating point, so 5008 us shows as 5.008 ms, not 5.000.
        h += std::string("<tr") + (s.startApart ? " class=\"apart\"" : "") + "><td>" +
             HtmlText(s.label) + "</td><td>" + HtmlText(s.host) + "</td><td>" +
             UtcTimeText(s.startUtcUs) + (s.startApart ? " *" : "") + "</td><td>" +
             Figure("%.1f", s.durationS) + "</td><td>" + Figure("%.1f", s.targetRate) +
             "</td><td>" + Figure("%.1f", s.achievedRate) + "</td><td>" + std::to_string(s.sent) +
             "</td><td>" + std::to_string(s.errors) + "</td><td>" +
             Figure("%.3f", static_cast<double>(s.placedP50Us) / 1000) + "</td><td>" +
             Figure("%.3f", static_cast<double>(s.placedP99Us) / 1000) + "</td></tr>\n";
    }
    h += "</table>\n";
    if (anyApart) {
        h += "<p class=\"note\" id=\"starts-apart\">* started more than 1 s apart from the "
             "median start of the runs: its seconds do not line up with the others'.</p>\n";
    }
    return h;
}

}  // namespace strellix
