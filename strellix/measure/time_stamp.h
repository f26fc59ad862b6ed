// Time stamps of the log lines and reports: the local wall-clock time moved by the time-shift
// setting (hours, -12..14).
//
// A LocalMoment counts local calendar seconds since 1970-01-01 00:00:00 with no time zone
// attached: the local date and time are turned into a count as if they were UTC, the shift is
// added to the count, and the count is broken back into calendar fields the same way. So a
// shift that crosses midnight (or a month or year end) moves the date as well, and stored
// moments can be compared and moved by whole seconds.
//
// Thread safety: any thread may call these.
#ifndef STRELLIX_MEASURE_TIME_STAMP_H_
#define STRELLIX_MEASURE_TIME_STAMP_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace strellix {

namespace platform {
struct LocalTime;
}

struct LocalMoment {
    int64_t seconds = 0;   // local calendar seconds since 1970-01-01 00:00:00
    int milliseconds = 0;  // 0..999
};

// A calendar date and time, as broken down from a LocalMoment.
struct CalendarTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// `local` moved by `shiftHours` hours.
LocalMoment ShiftedMoment(const platform::LocalTime& local, int shiftHours);
// The current local time moved by `shiftHours` hours.
LocalMoment ShiftedNow(int shiftHours);

// Where time stamps come from: the program's clock (ShiftedClock), or a fixed moment in tests.
using MomentSource = std::function<LocalMoment()>;
// The current local time moved by the hours `shiftHours` holds at each call (the time-shift
// setting). The caller keeps `shiftHours` alive while the source is in use.
MomentSource ShiftedClock(const std::atomic<int32_t>& shiftHours);

CalendarTime ToCalendar(const LocalMoment& moment);

// A formatted time, held without allocation.
class TimeText {
public:
    const char* c_str() const { return text_; }
    std::string_view view() const { return text_; }

private:
    friend TimeText FullTimestamp(const LocalMoment& moment);
    friend TimeText ShortTime(const LocalMoment& moment);
    char text_[64] = {};
};

// "%d/%02d/%02d %02d:%02d:%02d.%03hu": year, month, day, hours, minutes, seconds,
// milliseconds, e.g. "2024/03/05 14:07:09.042".
TimeText FullTimestamp(const LocalMoment& moment);

// "%02d:%02d:%02d": hours, minutes, seconds.
TimeText ShortTime(const LocalMoment& moment);

}  // namespace strellix

#endif  // STRELLIX_MEASURE_TIME_STAMP_H_
