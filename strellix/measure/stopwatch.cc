/*
 * Measures laps as differences of counter readings and converts them to a unit. Start and Stop
 * handle raw ticks only; TicksToUnit runs when a value is asked for, so adding up laps brings no
 * rounding.
 */
#include "strellix/measure/stopwatch.h"

#include "strellix/platform/system_clock.h"

namespace strellix {

double TicksToUnit(int64_t ticks, int64_t frequency, TimeUnit unit) {
    int64_t perSecond;
    switch (unit) {
        case TimeUnit::Microseconds:
            perSecond = 1000000;
            break;
        case TimeUnit::Milliseconds:
            perSecond = 1000;
            break;
        case TimeUnit::Seconds:
            perSecond = 1;
            break;
        default:
            return 0;
    }
    // Also keeps the integer divisions below from dividing by zero.
    if (frequency <= 0) return 0;
    // Whole seconds and the remainder separately: the remainder is below the frequency, so
    // its product with perSecond stays far inside 64 bits.
    const int64_t seconds = ticks / frequency;
    // Division and remainder both round toward zero, so negative ticks work too: -1500 at 1000 per
    // second gives -1 and -500, together -1500 ms.
    const int64_t rest = ticks % frequency;
    return static_cast<double>(seconds) * static_cast<double>(perSecond) +
           static_cast<double>(rest * perSecond) / static_cast<double>(frequency);
}

Stopwatch::Stopwatch()
    : frequency_(platform::PerformanceFrequency()), counter_(&platform::PerformanceCounter) {}

Stopwatch::Stopwatch(CounterFunction counter, int64_t frequency)
    : frequency_(frequency), counter_(counter) {}

void Stopwatch::Start() {
    startReading_ = 0;
    stopReading_ = 0;
    startReading_ = counter_();
}

void Stopwatch::Stop() {
    stopReading_ = counter_();
    // Needs one Start per Stop: a second Stop would add the time since the same start again.
    total_ += stopReading_ - startReading_;
}

}  // namespace strellix
