// Clocks and sleeping.
//
// Thread safety: any thread may call these.
#ifndef STRELLIX_PLATFORM_SYSTEM_CLOCK_H_
#define STRELLIX_PLATFORM_SYSTEM_CLOCK_H_

#include <cstdint>

namespace strellix::platform {

// A steady high-resolution counter (QueryPerformanceCounter on Windows, the monotonic clock
// elsewhere). Only differences of two readings mean something: the difference divided by
// PerformanceFrequency() is the time between them in seconds. Never goes backwards.
int64_t PerformanceCounter();

// Counts of PerformanceCounter() per second; fixed while the program runs, above 0.
int64_t PerformanceFrequency();

// The local wall-clock time, broken down like the Windows SYSTEMTIME.
struct LocalTime {
    int year = 0;          // e.g. 2024
    int month = 0;         // 1..12
    int dayOfWeek = 0;     // 0 = Sunday .. 6
    int day = 0;           // 1..31
    int hour = 0;          // 0..23
    int minute = 0;        // 0..59
    int second = 0;        // 0..59 (60 for a leap second where the system reports one)
    int milliseconds = 0;  // 0..999
};

// The current local time (GetLocalTime on Windows, the realtime clock and the time zone
// elsewhere).
LocalTime LocalTimeNow();

// Suspends the calling thread for at least `milliseconds` ms (0 gives up the time slice).
void SleepMs(uint32_t milliseconds);

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_SYSTEM_CLOCK_H_
