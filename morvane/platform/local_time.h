// The local wall-clock time, read from the system.
#ifndef MORVANE_PLATFORM_LOCAL_TIME_H_
#define MORVANE_PLATFORM_LOCAL_TIME_H_

namespace morvane {

struct LocalTime {
    int year = 1970;      // four digits
    int month = 1;        // 1..12
    int day = 1;          // 1..31
    int hour = 0;         // 0..23
    int minute = 0;       // 0..59
    int second = 0;       // 0..59 (60 for a leap second where the system reports one)
    int millisecond = 0;  // 0..999
};

// The current local time. Never fails; any thread may call it.
LocalTime LocalTimeNow();

}  // namespace morvane

#endif  // MORVANE_PLATFORM_LOCAL_TIME_H_
