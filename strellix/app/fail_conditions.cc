/*
 * Turns texts such as placed.p99>50ms into conditions and reports those that the results of a run
 * meet. ParseFailCondition splits a text into figure, comparison and value, checks the names
 * against the word lists and stores times in microseconds. FailedConditions then fetches each
 * figure with FigureOf and compares it with Holds. Neither of these two reports unknown words, so
 * they rely on conditions that ParseFailCondition has accepted. A condition that holds counts as a
 * failure.
 */
#include "strellix/app/fail_conditions.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "strellix/app/results_data.h"

namespace strellix {

namespace {

// TimeOf must know every word listed here, because FigureOf dereferences its result without a
// check.
const char* const kTimes[] = {"placed",          "error",          "placement",
                              "placed_intended", "error_intended", "placement_intended"};
// p99.9 and p99_9 are two spellings of one field. FigureOf returns that field for any name it does
// not test, so a field added here needs its own line there.
const char* const kFields[] = {"count", "mean", "min",   "p50",   "p90",
                               "p95",   "p99",  "p99.9", "p99_9", "max"};
const char* const kCounts[] = {"sent",       "received",    "placed",   "errors",
                               "late_sends", "queue_waits", "rejected", "order_events"};
// FigureOf does not test for "achieved" but returns the ratio when no other name matches, so a new
// count or rate must be added there too.
const char* const kRates[] = {"target_rate", "achieved_rate", "achieved"};

template <size_t N>
bool OneOf(const std::string& word, const char* const (&list)[N]) {
    for (const char* item : list) {
        if (word == item) return true;
    }
    return false;
}

const TimeFigures* TimeOf(const std::string& name, const ResultsData& d) {
    if (name == "placed") return &d.placedTime;
    if (name == "error") return &d.errorTime;
    if (name == "placement") return &d.placementTime;
    if (name == "placed_intended") return &d.placedIntended;
    if (name == "error_intended") return &d.errorIntended;
    if (name == "placement_intended") return &d.placementIntended;
    return nullptr;
}

double FigureOf(const FailCondition& c, const ResultsData& d) {
    // Splits at the first dot, so placed.p99.9 gives the time "placed" and the field "p99.9".
    const size_t dot = c.figure.find('.');
    if (dot != std::string::npos) {
        const TimeFigures& t = *TimeOf(c.figure.substr(0, dot), d);
        const std::string field = c.figure.substr(dot + 1);
        if (field == "count") return static_cast<double>(t.count);
        if (field == "mean") return t.meanUs;
        if (field == "min") return static_cast<double>(t.minUs);
        if (field == "p50") return static_cast<double>(t.p50Us);
        if (field == "p90") return static_cast<double>(t.p90Us);
        if (field == "p95") return static_cast<double>(t.p95Us);
        if (field == "p99") return static_cast<double>(t.p99Us);
        if (field == "max") return static_cast<double>(t.maxUs);
        return static_cast<double>(t.p99_9Us);
    }
    const std::string& f = c.figure;
    if (f == "sent") return static_cast<double>(d.sent);
    if (f == "received") return static_cast<double>(d.received);
    if (f == "placed") return static_cast<double>(d.placed);
    if (f == "errors") return static_cast<double>(d.errors);
    if (f == "late_sends") return static_cast<double>(d.lateSends);
    if (f == "queue_waits") return static_cast<double>(d.queueWaits);
    if (f == "rejected") return static_cast<double>(d.RejectedTotal());
    if (f == "order_events") return static_cast<double>(d.orderEvents);
    if (f == "target_rate") return d.targetRate;
    if (f == "achieved_rate") return d.achievedRate;
    return d.AchievedRatio();
}

bool Holds(double figure, const std::string& op, double value) {
    if (op == ">") return figure > value;
    if (op == ">=") return figure >= value;
    if (op == "<") return figure < value;
    if (op == "<=") return figure <= value;
    if (op == "==") return figure == value;
    // Only != is left, as the parser lets no other comparison through.
    return figure != value;
}

// Times are held in microseconds and shown in milliseconds, whatever unit the condition used:
// 51234 becomes "51.234 ms".
std::string ShowValue(const FailCondition& c, double v) {
    char text[64];
    if (c.isTime) {
        std::snprintf(text, sizeof text, "%.3f ms", v / 1000.0);
    } else {
        std::snprintf(text, sizeof text, "%.10g", v);
    }
    return text;
}

}  // namespace

bool ParseFailCondition(const std::string& text, FailCondition& c, std::string& error) {
    // Drops what an earlier parse left in c, such as isTime. When parsing fails, c may be partly
    // filled, so only the return value tells whether it can be used.
    c = FailCondition();
    c.text = text;
    std::string s;
    for (char ch : text) {
        // White space is dropped everywhere, so "placed.p99 > 50 ms" reads like placed.p99>50ms;
        // c.text keeps the original spelling for messages.
        if (!std::isspace(static_cast<unsigned char>(ch))) s += ch;
    }
    const size_t opAt = s.find_first_of("<>=!");
    if (opAt == std::string::npos || opAt == 0) {
        error =
            "condition '" + text + "': expected <figure><comparison><value>, e.g. placed.p99>50ms";
        return false;
    }
    c.figure = s.substr(0, opAt);
    size_t valueAt = opAt + 1;
    // Takes a following '=' into the comparison, so ">=" becomes one operator. A lone '=' or '!'
    // is refused below.
    if (valueAt < s.size() && s[valueAt] == '=') ++valueAt;
    c.op = s.substr(opAt, valueAt - opAt);
    if (c.op == "=" || c.op == "!") {
        error = "condition '" + text + "': unknown comparison '" + c.op + "' (use > >= < <= == !=)";
        return false;
    }

    const size_t dot = c.figure.find('.');
    bool countField = false;
    if (dot != std::string::npos) {
        const std::string time = c.figure.substr(0, dot);
        const std::string field = c.figure.substr(dot + 1);
        if (!OneOf(time, kTimes)) {
            error = "condition '" + text + "': unknown time '" + time +
                    "' (placed, error, placement, placed_intended, error_intended, "
                    "placement_intended)";
            return false;
        }
        if (!OneOf(field, kFields)) {
            error = "condition '" + text + "': unknown field '" + field +
                    "' (count, mean, min, p50, p90, p99, p99.9, max)";
            return false;
        }
        // The count of a time is a number of samples, not a duration, so placed.count>100 takes no
        // unit.
        countField = field == "count";
        c.isTime = !countField;
    } else if (!OneOf(c.figure, kCounts) && !OneOf(c.figure, kRates)) {
        error = "condition '" + text + "': unknown figure '" + c.figure + "'";
        return false;
    }

    const std::string valueText = s.substr(valueAt);
    const char* begin = valueText.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // strtod stops at the first character that does not belong to the number, so "50ms" gives 50
    // and leaves "ms" as the unit. No progress means there was no number; the second test refuses
    // "inf", "nan" and values too large for a double, such as 1e999.
    if (end == begin || !std::isfinite(number)) {
        error = "condition '" + text + "': the value is not a number";
        return false;
    }
    const std::string unit = end;
    // Brings the value to microseconds, the unit of the measured figures: 50ms is stored as 50000.
    if (c.isTime) {
        if (unit == "us") {
            c.value = number;
        } else if (unit == "ms") {
            c.value = number * 1000;
        } else if (unit == "s") {
            c.value = number * 1e6;
        } else {
            error = "condition '" + text + "': a time needs a unit: us, ms or s";
            return false;
        }
    } else {
        if (!unit.empty()) {
            error = "condition '" + text + "': '" + c.figure + "' takes a plain number, not '" +
                    unit + "'";
            return false;
        }
        c.value = number;
    }
    return true;
}

std::vector<std::string> FailedConditions(const std::vector<FailCondition>& conditions,
                                          const ResultsData& data) {
    std::vector<std::string> failed;
    for (const FailCondition& c : conditions) {
        const double figure = FigureOf(c, data);
        if (Holds(figure, c.op, c.value)) {
            // Gives, for example, "placed.p99>50ms: placed.p99 is 51.234 ms".
            failed.push_back(c.text + ": " + c.figure + " is " + ShowValue(c, figure));
        }
    }
    return failed;
}

}  // namespace strellix
