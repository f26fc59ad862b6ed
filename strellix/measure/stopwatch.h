// An interval timer on the high-resolution performance counter.
//
// A Stopwatch accumulates laps: Start takes a reading, Stop takes another and adds the
// difference to the total. It is a plain value; one thread uses it at a time (the run clock is
// shared and guarded by timingLock, see run_statistics.h).
#ifndef STRELLIX_MEASURE_STOPWATCH_H_
#define STRELLIX_MEASURE_STOPWATCH_H_

#include <cstdint>

namespace strellix {

// Units of LastLap and Total. Any other value converts to 0.
enum class TimeUnit : int { Microseconds = 1, Milliseconds = 2, Seconds = 3 };

// `ticks` counter ticks at `frequency` ticks per second, in `unit`. Exact to the precision of
// a double and free of 64-bit overflow for any tick count (a microsecond reading of a 1 GHz
// counter would overflow after 2.5 hours if computed as ticks * 1,000,000). A frequency of 0
// or below gives 0.
double TicksToUnit(int64_t ticks, int64_t frequency, TimeUnit unit);

class Stopwatch {
public:
    // A source of counter readings (tests pass a fake clock).
    using CounterFunction = int64_t (*)();

    // Reads the performance counter's frequency once; total 0.
    Stopwatch();
    // Reads `counter`, which ticks `frequency` times a second.
    Stopwatch(CounterFunction counter, int64_t frequency);

    // Total back to 0 (the readings stay).
    void Reset() { total_ = 0; }
    // Clears both readings, then takes the start reading.
    void Start();
    // Takes the stop reading and adds the lap (stop - start) to the total.
    void Stop();

    // The last lap (stop reading - start reading) in `unit`.
    double LastLap(TimeUnit unit) const {
        return TicksToUnit(stopReading_ - startReading_, frequency_, unit);
    }
    // The accumulated total in `unit`.
    double Total(TimeUnit unit) const { return TicksToUnit(total_, frequency_, unit); }
    // The total plus the lap running since the last Start, read without stopping: a clock read
    // only this way never loses the time between a Stop and the next Start. Meaningful while
    // the stopwatch runs (after Start, before Stop).
    double Elapsed(TimeUnit unit) const {
        return TicksToUnit(total_ + (counter_() - startReading_), frequency_, unit);
    }

    int64_t TotalTicks() const { return total_; }
    int64_t Frequency() const { return frequency_; }

private:
    int64_t total_ = 0;
    int64_t startReading_ = 0;
    int64_t stopReading_ = 0;
    int64_t frequency_;
    CounterFunction counter_;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_STOPWATCH_H_
