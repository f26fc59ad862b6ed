/*
 * Builds the whole JSON object of a run as one string, from the version down to the histograms.
 * ResultsJson writes the summary keys itself with small helpers for quoting, numbers, times and
 * counts by code, then appends LosslessResultsJson, which continues the same open object, and
 * closes it. Nothing is parsed back or checked, so every comma and brace here has to match its
 * neighbours.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "strellix/app/results_data.h"
#include "strellix/app/results_files.h"
#include "strellix/app/results_format.h"

namespace strellix {

namespace {

// Settings may hold any byte (a path in code page 1251): bytes from 0x80 are written as
// \u00XX, so the file stays valid JSON whatever the code page.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        // Room for a backslash, the u, four hex digits and the closing null, 7 bytes in all.
        char escape[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Ten significant digits without trailing zeros: 3.25 stays 3.25 and 98.0 becomes 98. The integer
// overloads below keep every digit, which matters for large counts. A plain int fits none of the
// three better than the others, so callers convert it to int64_t first.
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string Num(uint64_t v) { return std::to_string(v); }
std::string Num(int64_t v) { return std::to_string(v); }

bool LooksNumeric(const std::string& text) {
    // strtod reads nothing from an empty text and stops at its end, so without this test it would
    // count as a number and leave nothing after the colon.
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // The whole text must have been read: "100" is a number, while "08:24" stops at the colon and
    // is quoted.
    return end != nullptr && *end == '\0';
}

// A time with no samples keeps all its keys, with a count of 0, so the shape of the object does
// not depend on the run.
std::string TimeObject(const TimeFigures& t) {
    return "{\"count\": " + Num(t.count) + ", \"mean_us\": " + Num(t.meanUs) +
           ", \"min_us\": " + Num(t.minUs) + ", \"p50_us\": " + Num(t.p50Us) +
           ", \"p90_us\": " + Num(t.p90Us) + ", \"p95_us\": " + Num(t.p95Us) +
           ", \"p99_us\": " + Num(t.p99Us) + ", \"p99_9_us\": " + Num(t.p99_9Us) +
           ", \"max_us\": " + Num(t.maxUs) + "}";
}

// JSON names must be strings, so the codes are quoted: code -3 seen 4 times gives {"-3": 4}. The
// map keeps them in ascending order.
std::string CodeObject(const std::map<int32_t, uint64_t>& counts) {
    std::string out = "{";
    for (const auto& [code, n] : counts) {
        // The text holds only the opening brace before the first entry, so a longer one means that
        // a comma is due.
        if (out.size() > 1) out += ", ";
        // Appended piece by piece: the MinGW g++ 12 at -O3 takes "\"" + std::to_string(...)
        // for an overlapping copy (-Wrestrict) and stops the Windows build.
        out += '"';
        out += std::to_string(code);
        out += "\": ";
        out += Num(n);
    }
    return out + "}";
}

}  // namespace

std::string ResultsJson(const ResultsData& d) {
    std::string o = "{\n  \"version\": " + Quoted(d.version) + ",\n  \"settings\": {";
    bool first = true;
    for (const auto& [name, value] : d.settings) {
        o += first ? "\n    " : ",\n    ";
        first = false;
        // A numeric value is copied as the user's text, not converted, so no digits are lost.
        o += Quoted(name) + ": " + (LooksNumeric(value) ? value : Quoted(value));
    }
    o += "\n  },\n";
    o += "  \"start_time\": " + Quoted(d.startTime) + ",\n";
    o += "  \"end_time\": " + Quoted(d.endTime) + ",\n";
    o += "  \"duration_s\": " + Num(d.durationS) + ",\n";
    o += "  \"sending_s\": " + Num(d.sendingS) + ",\n";
    o += "  \"target_rate\": " + Num(d.targetRate) + ",\n";
    o += "  \"asked_sends\": " + Num(d.askedSends) + ",\n";
    o += "  \"achieved_rate\": " + Num(d.achievedRate) + ",\n";
    // The dialog's counters and the counts by code; the keys placed, error and placement
    // at the top are the response times.
    o += "  \"counts\": {\"sent\": " + Num(d.sent) + ", \"received\": " + Num(d.received) +
         ", \"placed\": " + Num(d.placed) + ", \"errors\": " + Num(d.errors) + ",\n";
    // A summary only; the full histogram of the lateness follows under "histograms", where the key
    // has the same name.
    o += "    \"late_sends\": {\"count\": " + Num(d.lateSends) +
         ", \"mean_us\": " + Num(d.lateness.meanUs) + ", \"p50_us\": " + Num(d.lateness.p50Us) +
         ", \"p99_us\": " + Num(d.lateness.p99Us) + ", \"max_us\": " + Num(d.lateness.maxUs) +
         "},\n";
    // The key is left out altogether when the run has no such figures, instead of being null or
    // zero.
    if (d.sendPauses) {
        const SendPauseFigures& p = *d.sendPauses;
        o += "    \"send_pauses\": {\"max_us\": " + Num(p.longestUs) +
             ", \"max_at_s\": " + Num(static_cast<double>(p.longestAtUs) / 1e6) +
             ", \"over_1ms\": " + Num(p.over1ms) + ", \"over_10ms\": " + Num(p.over10ms) +
             ", \"over_100ms\": " + Num(p.over100ms) +
             ", \"over_1ms_total_us\": " + Num(p.totalOver1msUs) + "},\n";
    }
    o += "    \"queue_waits\": " + Num(d.queueWaits) + ",\n";
    o += "    \"awaiting_reply\": " + Num(d.outstanding) + ",\n";
    o += "    \"rejected_sends\": " + CodeObject(d.rejectedSends) + ",\n";
    // An empty text means that no send was refused with a message, and is written as null.
    o += "    \"first_refusal\": " + (d.firstRefusal.empty() ? "null" : Quoted(d.firstRefusal)) +
         ",\n";
    o += "    \"replies_by_code\": " + CodeObject(d.replyCodes) + ",\n";
    o += "    \"order_events\": " + Num(d.orderEvents) + ",\n";
    o += "    \"order_events_by_status\": " + CodeObject(d.orderStatuses) + "},\n";
    const MaxModeOutcome& m = d.maxMode;
    // Capacity and held rate count as found only above 0, but a reply throughput of 0 is a real
    // reading, so there only a negative value gives null. The std::string is needed because two
    // character pointers cannot be added.
    o += "  \"max_mode\": {\"used\": " + std::string(m.used ? "true" : "false") +
         ", \"capacity\": " + (m.capacity > 0 ? Num(int64_t{m.capacity}) : "null") +
         ", \"held_rate\": " + (m.heldRate > 0 ? Num(int64_t{m.heldRate}) : "null") +
         ", \"reply_throughput\": " + (m.replyThroughput >= 0 ? Num(m.replyThroughput) : "null") +
         "},\n";
    o += "  \"placed\": " + TimeObject(d.placedTime) + ",\n";
    o += "  \"error\": " + TimeObject(d.errorTime) + ",\n";
    o += "  \"placement\": " + TimeObject(d.placementTime) + ",\n";
    o += "  \"placed_intended\": " + TimeObject(d.placedIntended) + ",\n";
    o += "  \"cancellation\": {\"sends\": " + Num(d.cancellationSends) +
         ", \"error\": " + TimeObject(d.cancellationError) + "},\n";
    o += "  \"error_intended\": " + TimeObject(d.errorIntended) + ",\n";
    // No comma here: the text appended next starts with its own.
    o += "  \"placement_intended\": " + TimeObject(d.placementIntended);
    o += LosslessResultsJson(d);
    o += "\n}\n";
    return o;
}

}  // namespace strellix
