#include "strellix/engine/run_reports.h"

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

std::string CapacityReport(const std::vector<RateSample>& samples) {
    if (samples.size() < 2) return std::string();
    size_t n = samples.size() - 1;
    while (n > 0 && samples[n - 1].queue <= samples[n].queue) --n;
    std::string text =
        "Maximum capacity has been found. \"Search interval\" and \"TRANS NUMBER PER SECOND\" "
        "are:\t";
    text += samples.front().time;
    text += "-";
    text += samples.back().time;
    text += "\t";
    text += std::to_string(samples[n].rate);
    return text;
}

std::string NormalRangesReport(const std::vector<RunEvent>& events, const std::string& title,
                               int32_t shiftLeftSeconds, int32_t shiftRightSeconds) {
    std::string text = "[" + title + "] ; normal-mode ranges:\n";
    size_t i = 0;
    int k = 1;
    while (i < events.size() &&
           (events[i].code == kRunStarted || events[i].code == kMaxModeEnded)) {
        const size_t j = NextEvent(events, i, kMaxModeOn, kRunStopped);
        if (j == events.size()) break;
        LocalMoment from = events[i].time;
        LocalMoment to = events[j].time;
        if (events[i].code == kMaxModeEnded) {
            from.seconds += shiftLeftSeconds;
            to.seconds += shiftRightSeconds;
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
        if (j == events.size()) break;
        AppendRange(text, k, events[i].time, events[j].time);
        i = j + 1;
        ++k;
    }
    return text;
}

}  // namespace strellix
