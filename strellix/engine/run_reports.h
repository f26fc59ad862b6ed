// The records of max mode and of the run events, and the three report texts made from them
// for the event journal: the capacity found, and the time ranges of normal and of max mode.
//
// Thread safety: plain values and pure functions; any thread may call them on its own copies.
#ifndef STRELLIX_ENGINE_RUN_REPORTS_H_
#define STRELLIX_ENGINE_RUN_REPORTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "strellix/measure/time_stamp.h"

namespace strellix {

// The state at the same point of every cycle of the max-mode search: after the first slice's
// sleep, before its burst, 200 ms after the previous cycle's last burst began.
struct BurstPoint {
    uint32_t queue = 0;    // the orders queue
    int64_t received = 0;  // replies received in the run so far
    double ms = 0;         // the run clock
};

// One cycle of the max-mode search: the orders queue and the target rate at its end, and the
// state before its first burst.
struct RateSample {
    uint32_t queue = 0;  // transactions awaiting their reply, right after the last burst
    int32_t rate = 0;    // trans-per-second
    std::string time;    // "%02d:%02d:%02d" of the shifted clock
    // Unset when the first slice sent nothing (paused).
    std::optional<BurstPoint> beforeBurst;
};

// Whether the terminal kept pace with the cycle of `sample`, judged by the queue before the
// burst of that cycle and of the next one (`next`), with `previousRate` the target rate of the
// cycle before. Kept pace when the queue grew by no more than the growth a higher rate brings
// without any backlog (a fifth of the step: the last burst is that much larger) plus a margin
// for timing noise (1% of the rate, and 2). A terminal that answers fewer transactions than
// the rate adds the difference to the queue at every cycle. False when either point is unset.
bool KeptPace(const RateSample& sample, const RateSample& next, int64_t previousRate);

// The replies a second from the point before the burst of `sample` to that of `next`; unset
// when either point is unset or no time passed.
std::optional<double> ReplyRate(const RateSample& sample, const RateSample& next);

// The capacity the search found, from at least two samples (0 with fewer): the highest rate of
// a cycle that kept pace, but no more than the terminal answered once it no longer kept pace
// (the median reply rate of the cycles above that rate that did not keep pace: a terminal
// that is behind answers at its sustained capacity, which can be lower than the rate it kept
// pace with while it started every burst idle; taken from two such cycles or more, as one
// alone may be a passing stall). When no cycle kept pace: that median, or the first sample's
// rate without one. `end`, the state when the search ended, closes the last
// sample's cycle: it counts as not kept pace (the queue reached its limit) with the reply
// rate up to `end`; without it the last sample is not judged.
int32_t CapacityFound(const std::vector<RateSample>& samples,
                      const std::optional<BurstPoint>& end = std::nullopt);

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
// the last sample) and the rate of CapacityFound. Empty with fewer than two samples: no
// journal line is written then.
std::string CapacityReport(const std::vector<RateSample>& samples,
                           const std::optional<BurstPoint>& end = std::nullopt);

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
