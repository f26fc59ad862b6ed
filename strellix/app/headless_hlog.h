// --hlog of the headless program: the run's response times as an interval histogram log
// (interval_log.h), one interval a second, tagged placed, error, placement and
// placed_intended (the reply with an order, the error reply and the order placement from the
// send, and the reply with an order from the intended send time).
//
// Thread safety: the headless program's main thread only.
#ifndef STRELLIX_APP_HEADLESS_HLOG_H_
#define STRELLIX_APP_HEADLESS_HLOG_H_

#include <chrono>
#include <string>

#include "strellix/app/interval_log.h"
#include "strellix/measure/latency_histogram.h"

namespace strellix {

class RunResults;
struct RunReading;

class HeadlessHlog {
public:
    static constexpr int kTags = 4;

    // Creates the log before the run (its start is now). False with `error` when it cannot.
    bool Open(const std::string& path, const std::string& comment, std::string& error);
    // Once a second while the run goes on: the interval since the last one, from the live
    // histograms of `results`.
    void Tick(const RunResults& results);
    // After the run's one reading: the last interval, up to the figures of `reading` (so that
    // the intervals add up to the results files' histograms), and the file closed. False with
    // `error` when the file could not be written.
    bool Finish(const RunReading& reading, std::string& error);

private:
    void WriteInterval(const HistogramCounts (&now)[kTags]);

    IntervalLogWriter writer_;
    std::chrono::steady_clock::time_point start_, last_;
    HistogramCounts previous_[kTags];
};

}  // namespace strellix

#endif  // STRELLIX_APP_HEADLESS_HLOG_H_
