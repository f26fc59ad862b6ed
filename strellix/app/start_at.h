// The moment a run starts at (--start-at): an RFC 3339 time ("2026-12-16T14:00:00Z",
// "2026-12-16T15:00:00.250+01:00"; a blank instead of the T and a lower-case t or z are taken
// too) or a time of day "HH:MM" or "HH:MM:SS" in the local time zone, today.
//
// Thread safety: ParseStartAt and CheckStartMoment are plain functions on plain values;
// WaitForStart sleeps on the calling thread.
#ifndef STRELLIX_APP_START_AT_H_
#define STRELLIX_APP_START_AT_H_

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace strellix {

struct StartAt {
    bool timeOfDay = false;  // HH:MM[:SS]: resolved against today's local date
    int64_t utcUs = 0;       // an RFC 3339 time: microseconds since 1970-01-01 UTC
    int hour = 0, minute = 0, second = 0;
};

// Parses `text`; false with `error` (the operator's message) when it is neither form or names
// no real date or time.
bool ParseStartAt(const std::string& text, StartAt& at, std::string& error);

// The moment `at` names, given the time now; a time of day through `localToday` (today's date
// at that local time, in UTC microseconds: platform::LocalTodayAtUtcUs). False with `error`
// when the moment is not after `nowUtcUs` or more than 24 hours after it.
bool CheckStartMoment(const StartAt& at, int64_t nowUtcUs,
                      int64_t (*localToday)(int hour, int minute, int second), int64_t& atUtcUs,
                      std::string& error);

// Sleeps until `atUtcUs` by the system's wall clock. On a terminal (`console` is one) a
// countdown line counts the seconds down in place; otherwise one line says what it waits for.
// Returns false, at once, when `interrupted` becomes true meanwhile.
bool WaitForStart(int64_t atUtcUs, std::FILE* console, bool consoleIsTerminal,
                  const std::atomic<bool>& interrupted);

}  // namespace strellix

#endif  // STRELLIX_APP_START_AT_H_
