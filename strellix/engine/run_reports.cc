/*
 * Turns the samples of a max-mode search into one capacity figure, and a list of run events into
 * time ranges. The capacity is found in two passes: the first marks the cycles that kept pace and
 * finds their highest rate, the second gathers reply rates of cycles that fell behind, whose
 * median can lower that rate. The range reports walk the events in order, pairing an opening event
 * with the next closing one and leaving out a span that has no close.
 */
#include "strellix/engine/run_reports.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace strellix {

namespace {

void AppendRange(std::string& text, int k, const LocalMoment& from, const LocalMoment& to) {
    text += "Range_";
    text += std::to_string(k);
    text += " = ";
    text += ShortTime(from).view();
    text += "-";
    text += ShortTime(to).view();
    text += "\n";
}

// The index of the first event after `i` whose code is `a` or `b`; events.size() if none.
size_t NextEvent(const std::vector<RunEvent>& events, size_t i, int32_t a, int32_t b) {
    for (size_t j = i + 1; j < events.size(); ++j) {
        if (events[j].code == a || events[j].code == b) return j;
    }
    return events.size();
}

}  // namespace

bool KeptPace(const RateSample& sample, const RateSample& next, int64_t previousRate) {
    if (!sample.beforeBurst || !next.beforeBurst) return false;
    // Both queues are unsigned, so they are converted before subtracting; a shrinking queue then
    // gives a negative growth, which passes, instead of wrapping to a huge one.
    const double growth = static_cast<double>(next.beforeBurst->queue) -
                          static_cast<double>(sample.beforeBurst->queue);
    const double step = static_cast<double>(sample.rate) - static_cast<double>(previousRate);
    // For a rate of 1000 after 950 the allowance is 10 + 10 + 2 = 22, so a queue going from 100 to
    // 122 kept pace and one reaching 123 did not. A step down adds nothing.
    const double allowance = (step > 0 ? step / 5.0 : 0.0) + sample.rate / 100.0 + 2.0;
    return growth <= allowance;
}

std::optional<double> ReplyRate(const RateSample& sample, const RateSample& next) {
    if (!sample.beforeBurst || !next.beforeBurst) return std::nullopt;
    const double ms = next.beforeBurst->ms - sample.beforeBurst->ms;
    if (ms <= 0) return std::nullopt;
    // 450 replies in 500 ms give 900 a second.
    return static_cast<double>(next.beforeBurst->received - sample.beforeBurst->received) * 1000.0 /
           ms;
}

int32_t CapacityFound(const std::vector<RateSample>& samples,
                      const std::optional<BurstPoint>& end) {
    if (samples.size() < 2) return 0;
    // The size check above also keeps this unsigned subtraction from wrapping on an empty list.
    std::vector<bool> kept(samples.size() - 1);
    bool anyKept = false;
    int32_t best = 0;
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        // The first cycle's step is taken as the step to the next one: the rate before the
        // search is not sampled.
        const int64_t previousRate =
            k > 0 ? samples[k - 1].rate
                  : 2 * static_cast<int64_t>(samples[0].rate) - samples[1].rate;
        // With first rates of 300 and 310 the assumed previous rate is 290, so the first cycle is
        // judged with a step of 10. The 64-bit type keeps the doubling from overflowing.
        kept[k] = KeptPace(samples[k], samples[k + 1], previousRate);
        if (kept[k] && (!anyKept || samples[k].rate > best)) best = samples[k].rate;
        anyKept = anyKept || kept[k];
    }
    std::vector<double> behind;
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        // Needs the final best, hence the separate loop. A cycle at or below that rate which fell
        // behind is skipped, since a rate at least as high kept pace.
        if (kept[k] || (anyKept && samples[k].rate <= best)) continue;
        if (const std::optional<double> rate = ReplyRate(samples[k], samples[k + 1])) {
            behind.push_back(*rate);
        }
    }
    if (end) {
        RateSample closing;
        closing.beforeBurst = end;
        // The closing sample carries just the end point, which is enough for a reply rate. This
        // rate is added without comparing the last sample's rate with best.
        if (const std::optional<double> rate = ReplyRate(samples.back(), closing)) {
            behind.push_back(*rate);
        }
    }
    // One cycle alone may be a passing stall of the terminal (or of this machine); the rates
    // that kept pace tell more than it does.
    if (behind.empty() || (anyKept && behind.size() < 2))
        return anyKept ? best : samples.front().rate;
    std::sort(behind.begin(), behind.end());
    // With an even count the middle two are averaged: 700 and 750 give 725.
    const double median = behind.size() % 2 == 1
                              ? behind[behind.size() / 2]
                              : (behind[behind.size() / 2 - 1] + behind[behind.size() / 2]) / 2;
    const double answered = median < 0 ? 0 : std::floor(median);
    if (anyKept && answered >= best) return best;
    // Limited before the cast, because converting a double outside the int32_t range is undefined.
    return answered > INT32_MAX ? INT32_MAX : static_cast<int32_t>(answered);
}

std::string CapacityReport(const std::vector<RateSample>& samples,
                           const std::optional<BurstPoint>& end) {
    if (samples.size() < 2) return std::string();
    std::string text =
        "Maximum capacity has been found. \"Search interval\" and \"TRANS NUMBER PER SECOND\" "
        "are:\t";
    text += samples.front().time;
    text += "-";
    text += samples.back().time;
    text += "\t";
    text += std::to_string(CapacityFound(samples, end));
    return text;
}

std::string NormalRangesReport(const std::vector<RunEvent>& events, const std::string& title,
                               int32_t shiftLeftSeconds, int32_t shiftRightSeconds) {
    std::string text = "[" + title + "] ; normal-mode ranges:\n";
    size_t i = 0;
    int k = 1;
    // Expects opening and closing events to alternate: start, max mode on, max mode ended, stop
    // gives two spans. The walk ends at the first event that cannot open a span.
    while (i < events.size() &&
           (events[i].code == kRunStarted || events[i].code == kMaxModeEnded)) {
        const size_t j = NextEvent(events, i, kMaxModeOn, kRunStopped);
        if (j == events.size()) break;
        LocalMoment from = events[i].time;
        LocalMoment to = events[j].time;
        if (events[i].code == kMaxModeEnded) {
            from.seconds += shiftLeftSeconds;
            to.seconds += shiftRightSeconds;
            // With shifts of 11 and -11, a span from 10:07:00 to 10:07:15 becomes 10:07:11 to
            // 10:07:04, so both ends are set to 10:07:04.
            if (to.seconds < from.seconds) from = to;
        }
        AppendRange(text, k, from, to);
        i = j + 1;
        ++k;
    }
    return text;
}

std::string MaxRangesReport(const std::vector<RunEvent>& events, const std::string& title) {
    std::string text = "[" + title + "] ; max-mode ranges:\n";
    size_t i = 0;
    while (i < events.size() && events[i].code != kMaxModeOn) ++i;
    int k = 1;
    while (i < events.size() && events[i].code == kMaxModeOn) {
        const size_t j = NextEvent(events, i, kRunStopped, kMaxModeEnded);
        // Max mode is still on at the end of the list, so the span has no end time to print.
        if (j == events.size()) break;
        AppendRange(text, k, events[i].time, events[j].time);
        i = j + 1;
        ++k;
    }
    return text;
}

}  // namespace strellix
