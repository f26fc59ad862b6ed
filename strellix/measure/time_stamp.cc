#include "strellix/measure/time_stamp.h"

#include <cstdio>

#include "strellix/platform/system_clock.h"

namespace strellix {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every int year).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;                                   // 0..399
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // 0..365
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // 0..146096
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

LocalMoment ShiftedMoment(const platform::LocalTime& local, int shiftHours) {
    LocalMoment m;
    m.seconds = DaysFromCivil(local.year, local.month, local.day) * 86400 + local.hour * 3600 +
                local.minute * 60 + local.second + static_cast<int64_t>(shiftHours) * 3600;
    m.milliseconds = local.milliseconds;
    return m;
}

LocalMoment ShiftedNow(int shiftHours) {
    return ShiftedMoment(platform::LocalTimeNow(), shiftHours);
}

MomentSource ShiftedClock(const std::atomic<int32_t>& shiftHours) {
    return [&shiftHours] { return ShiftedNow(shiftHours.load(std::memory_order_relaxed)); };
}

CalendarTime ToCalendar(const LocalMoment& moment) {
    const int64_t days = FloorDiv(moment.seconds, 86400);
    const int64_t secondOfDay = moment.seconds - days * 86400;
    int64_t year;
    CalendarTime t;
    CivilFromDays(days, &year, &t.month, &t.day);
    t.year = static_cast<int>(year);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    t.milliseconds = moment.milliseconds;
    return t;
}

TimeText FullTimestamp(const LocalMoment& moment) {
    const CalendarTime t = ToCalendar(moment);
    TimeText text;
    std::snprintf(text.text_, sizeof text.text_, "%d/%02d/%02d %02d:%02d:%02d.%03hu", t.year,
                  t.month, t.day, t.hour, t.minute, t.second,
                  static_cast<unsigned short>(t.milliseconds));
    return text;
}

TimeText ShortTime(const LocalMoment& moment) {
    const CalendarTime t = ToCalendar(moment);
    TimeText text;
    std::snprintf(text.text_, sizeof text.text_, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

}  // namespace strellix
