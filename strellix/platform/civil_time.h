// Calendar arithmetic and the UTC clock: days since 1970-01-01 to and from a date of the
// proleptic Gregorian calendar (valid for every int year), the time now in UTC, and a time of
// day of today in the local time zone as a UTC moment.
//
// Thread safety: any thread may call these.
#ifndef STRELLIX_PLATFORM_CIVIL_TIME_H_
#define STRELLIX_PLATFORM_CIVIL_TIME_H_

#include <cstdint>

namespace strellix::platform {

// Days since 1970-01-01 of the date year-month-day (month 1..12, day 1..31).
int64_t DaysFromCivil(int64_t year, int month, int day);

// The date of `days` since 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);

// Microseconds since 1970-01-01 00:00:00 UTC, from the system's wall clock.
int64_t UtcNowUs();

// Today's date in the local time zone at hour:minute:second local time (daylight saving as the
// system applies it that day), in microseconds since 1970-01-01 UTC.
int64_t LocalTodayAtUtcUs(int hour, int minute, int second);

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_CIVIL_TIME_H_
