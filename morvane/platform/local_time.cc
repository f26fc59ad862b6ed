/*
 * Reads the system clock and returns the moment split into local calendar fields, through
 * GetLocalTime on Windows and through clock_gettime and localtime_r elsewhere.
 */
#include "morvane/platform/local_time.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace morvane {

LocalTime LocalTimeNow() {
    LocalTime t;
#ifdef _WIN32
    SYSTEMTIME st;
    GetLocalTime(&st);
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    // tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
#endif
    return t;
}

}  // namespace morvane
