/*
 * Converts between dates and day numbers with integer arithmetic alone, and reads the system clock
 * for the two time functions. Both conversions count years from March, which puts the leap day at
 * the end of the year, and work in eras of 400 years, or 146097 days. They are inverses of each
 * other, so a change to one needs the matching change in the other.
 */
#include "strellix/platform/civil_time.h"

#include <chrono>
#include <ctime>

namespace strellix::platform {

int64_t DaysFromCivil(int64_t year, int month, int day) {
    // January and February belong to the previous March-based year: 1970-01-01 becomes year 1969
    // with era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    // Division rounds towards zero, so negative years are moved down first; year -1 must fall in
    // era -1 for yoe to stay in 0..399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;                                          // 0..399
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;  // 0..365
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                     // 0..146096
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this
    // gives 145999 / 365 = 399; without the corrections it would give year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

int64_t UtcNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t LocalTodayAtUtcUs(int hour, int minute, int second) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;  // as the zone has it on that day
    return static_cast<int64_t>(std::mktime(&parts)) * 1000000;
}

}  // namespace strellix::platform
