/*
 * Puts the Windows and the POSIX clock and sleep calls behind the same functions, with one set
 * chosen at compile time. Counter units differ between the two, so callers must divide by
 * PerformanceFrequency. LocalTimeNow reads a separate clock that can jump when the system time is
 * set.
 */
#include "strellix/platform/system_clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>

#include <chrono>
#include <thread>
#endif

namespace strellix::platform {

#ifdef _WIN32

int64_t PerformanceCounter() {
    LARGE_INTEGER value;
    ::QueryPerformanceCounter(&value);
    return value.QuadPart;
}

int64_t PerformanceFrequency() {
    LARGE_INTEGER value;
    ::QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

LocalTime LocalTimeNow() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.dayOfWeek = st.wDayOfWeek;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.milliseconds = st.wMilliseconds;
    return t;
}

void SleepMs(uint32_t milliseconds) { ::Sleep(milliseconds); }

#else

int64_t PerformanceCounter() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying, so a 32-bit tv_sec cannot overflow: 3 s and 5 ns give
    // 3000000005.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t PerformanceFrequency() { return 1000000000; }

LocalTime LocalTimeNow() {
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm parts;
    ::localtime_r(&ts.tv_sec, &parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0, unlike SYSTEMTIME.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.dayOfWeek = parts.tm_wday;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // Taken from the same reading as the seconds, so the two always belong together.
    t.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
}

void SleepMs(uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

#endif

}  // namespace strellix::platform
