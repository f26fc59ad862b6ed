// The --fail-if conditions of the headless program: "<figure><comparison><value>", for example
// "placed.p99>50ms", "errors>0", "achieved<0.99".
//
// Figures: the counts sent, received, placed, errors, late_sends (behind schedule),
// queue_waits (waited for room in the orders queue), rejected, order_events; the
// rates target_rate and achieved_rate (a second) and achieved (achieved over target); and the
// times placed, error, placement, placed_intended, error_intended, placement_intended with a
// field count, mean, min, p50, p90, p99, p99.9 (or p99_9) or max. A time needs a unit (us, ms
// or s); a count or a rate takes none. Comparisons: > >= < <= == !=.
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_FAIL_CONDITIONS_H_
#define STRELLIX_APP_FAIL_CONDITIONS_H_

#include <string>
#include <vector>

namespace strellix {

struct ResultsData;

struct FailCondition {
    std::string text;    // as given
    std::string figure;  // e.g. "placed.p99"
    std::string op;      // one of > >= < <= == !=
    double value = 0;    // in the figure's own unit (microseconds for times)
    bool isTime = false;
};

// Parses one condition; false with `error` saying what is wrong and where.
bool ParseFailCondition(const std::string& text, FailCondition& condition, std::string& error);

// The conditions that hold after the run, each as a line for the operator, e.g.
// "placed.p99>50ms: placed.p99 is 63.210 ms". Empty: the run passed.
std::vector<std::string> FailedConditions(const std::vector<FailCondition>& conditions,
                                          const ResultsData& data);

}  // namespace strellix

#endif  // STRELLIX_APP_FAIL_CONDITIONS_H_
