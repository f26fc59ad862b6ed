/*
 * Turns a local wall-clock reading into a zone-free count of seconds, moves it by whole hours and
 * formats the result. A reading enters through ShiftedMoment, where adding to the count does the
 * carrying over days, months and years; both formatters get the fields back through ToCalendar. No
 * state is kept between calls, but a source made by ShiftedClock refers to the caller's setting.
 */
#include "strellix/measure/time_stamp.h"

#include <cstdio>

#include "strellix/platform/civil_time.h"
#include "strellix/platform/system_clock.h"

namespace strellix {

namespace {

// Rounds towards minus infinity, where plain division rounds towards zero: for -3600 and 86400 the
// quotient is 0 and the correction makes it -1. `b` must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

LocalMoment ShiftedMoment(const platform::LocalTime& local, int shiftHours) {
    LocalMoment m;
    m.seconds = platform::DaysFromCivil(local.year, local.month, local.day) * 86400 +
                local.hour * 3600 + local.minute * 60 + local.second +
                static_cast<int64_t>(shiftHours) * 3600;
    m.milliseconds = local.milliseconds;
    return m;
}

LocalMoment ShiftedNow(int shiftHours) {
    return ShiftedMoment(platform::LocalTimeNow(), shiftHours);
}

MomentSource ShiftedClock(const std::atomic<int32_t>& shiftHours) {
    // Only the number itself is shared through the atomic, so relaxed order is enough.
    return [&shiftHours] { return ShiftedNow(shiftHours.load(std::memory_order_relaxed)); };
}

CalendarTime ToCalendar(const LocalMoment& moment) {
    const int64_t days = FloorDiv(moment.seconds, 86400);
    // The floor keeps this in 0..86399 before 1970 too: -3600 gives day -1 and second 82800, which
    // is 23:00:00.
    const int64_t secondOfDay = moment.seconds - days * 86400;
    int64_t year;
    CalendarTime t;
    platform::CivilFromDays(days, year, t.month, t.day);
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
