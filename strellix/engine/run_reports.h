// The records of max mode and of the run events, and the three report texts made from them
// for the event journal: the capacity found, and the time ranges of normal and of max mode.
//
// Thread safety: plain values and pure functions; any thread may call them on its own copies.
#ifndef STRELLIX_ENGINE_RUN_REPORTS_H_
#define STRELLIX_ENGINE_RUN_REPORTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "strellix/measure/time_stamp.h"

namespace strellix {

// One cycle of the max-mode search: the orders queue and the target rate at its end.
struct RateSample {
    uint32_t queue = 0;  // transactions awaiting their reply
    int32_t rate = 0;    // trans-per-second
    std::string time;    // "%02d:%02d:%02d" of the shifted clock
};

// Codes of a RunEvent.
enum RunEventCode : int32_t {
    kRunStarted = 0,
    kMaxModeOn = 1,
    kRunStopped = 2,
    kMaxModeEnded = 3,
};

struct RunEvent {
    int32_t code = kRunStarted;
    LocalMoment time;  // shifted by time-shift
};

// "Maximum capacity has been found. ..." with the search interval (time of the first and of
// the last sample) and the rate of the last sample whose queue was smaller than that of the
// sample before it (the first sample when the queue never shrank). Empty with fewer than two
// samples: no journal line is written then.
std::string CapacityReport(const std::vector<RateSample>& samples);

// "[<title>] ; normal-mode ranges:" and one "Range_<k> = hh:mm:ss-hh:mm:ss" line per span
// from a Start (code 0) or a max-mode end (code 3) to the next max-mode start or Stop (codes
// 1, 2). A span that begins at a max-mode end is moved by `shiftLeftSeconds` at its start and
// `shiftRightSeconds` at its end, and collapses to its end when the two cross. Every line ends
// with "\n".
std::string NormalRangesReport(const std::vector<RunEvent>& events, const std::string& title,
                               int32_t shiftLeftSeconds, int32_t shiftRightSeconds);

// "[<title>] ; max-mode ranges:" and one "Range_<k> = ..." line per span from a max-mode
// start (code 1) to the next Stop or max-mode end (codes 2, 3).
std::string MaxRangesReport(const std::vector<RunEvent>& events, const std::string& title);

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RUN_REPORTS_H_
