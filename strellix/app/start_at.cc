/*
 * Reads the moment given to --start-at, checks it and waits for it. ParseStartAt yields either a
 * local time of day or a UTC instant, CheckStartMoment turns both into one UTC instant in
 * microseconds and accepts it only within the next 24 hours, and WaitForStart sleeps until then.
 * The parsers move a shared position through the text with Digits and Expect, which advance it
 * only on success.
 */
#include "strellix/app/start_at.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "strellix/app/results_format.h"
#include "strellix/platform/civil_time.h"

namespace strellix {

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kLongestWaitUs = 24 * 3600 * kMicrosecondsPerSecond;

// Reads exactly `digits` decimal digits at `pos`.
bool Digits(const std::string& text, size_t& pos, size_t digits, int& value) {
    // Tested first, so that the loop cannot run past the end. On failure `pos` stays put, though
    // `value` may already hold some digits.
    if (pos + digits > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += digits;
    return true;
}

// Takes one character if it is among those in `oneOf`. A failure consumes nothing, so the caller
// can go on to try something else at the same place.
bool Expect(const std::string& text, size_t& pos, const char* oneOf) {
    if (pos >= text.size()) return false;
    for (const char* c = oneOf; *c != '\0'; ++c) {
        if (text[pos] == *c) {
            ++pos;
            return true;
        }
    }
    return false;
}

bool ValidTime(int hour, int minute, int second) {
    // Digits yields no negative numbers, so upper bounds are enough. A leap second, :60, is
    // refused.
    return hour <= 23 && minute <= 59 && second <= 59;
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year by the rule of 400, 1900
// is not.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "HH:MM" or "HH:MM:SS" from `pos` to the end.
bool ParseTimeOfDay(const std::string& text, StartAt& at) {
    size_t pos = 0;
    if (!Digits(text, pos, 2, at.hour) || !Expect(text, pos, ":") ||
        !Digits(text, pos, 2, at.minute)) {
        return false;
    }
    at.second = 0;
    // The seconds are optional, but a colon promises them: "14:00:" is refused.
    if (pos < text.size() && (!Expect(text, pos, ":") || !Digits(text, pos, 2, at.second))) {
        return false;
    }
    return pos == text.size() && ValidTime(at.hour, at.minute, at.second);
}

bool ParseRfc3339(const std::string& text, StartAt& at) {
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!Digits(text, pos, 4, year) || !Expect(text, pos, "-") || !Digits(text, pos, 2, month) ||
        !Expect(text, pos, "-") || !Digits(text, pos, 2, day) || !Expect(text, pos, "Tt ") ||
        !Digits(text, pos, 2, hour) || !Expect(text, pos, ":") || !Digits(text, pos, 2, minute) ||
        !Expect(text, pos, ":") || !Digits(text, pos, 2, second)) {
        return false;
    }
    int64_t fractionUs = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Worth of the first fraction digit in microseconds: ".25" gives 2 * 100000 + 5 * 10000 =
        // 250000. After six digits it has reached 0, so further ones add nothing.
        int64_t scale = 100000;
        const size_t first = pos;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            fractionUs += (text[pos] - '0') * scale;  // digits beyond microseconds are cut
            scale /= 10;
        }
        if (pos == first) return false;
    }
    int64_t offsetSeconds = 0;
    // Z means UTC, so the offset stays 0 and there is nothing more to do.
    if (Expect(text, pos, "Zz")) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos++] == '-' ? -1 : 1;
        int offsetHours, offsetMinutes;
        if (!Digits(text, pos, 2, offsetHours) || !Expect(text, pos, ":") ||
            !Digits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return false;
        }
        // The sign is held apart from the digits so that it also applies to the minutes of
        // "-00:30", whose hours are zero.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return false;  // RFC 3339 asks for the offset: a time without one is ambiguous
    }
    // The month is checked before DaysInMonth uses it as an index.
    if (pos != text.size() || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || !ValidTime(hour, minute, second)) {
        return false;
    }
    // The offset is subtracted because it says how far local time is ahead of UTC: 14:00+02:00 is
    // 12:00Z.
    const int64_t seconds = platform::DaysFromCivil(year, month, day) * 86400 + hour * 3600 +
                            minute * 60 + second - offsetSeconds;
    at.timeOfDay = false;
    at.utcUs = seconds * kMicrosecondsPerSecond + fractionUs;
    return true;
}

bool ParseEither(const std::string& text, StartAt& at) {
    at = StartAt();
    // "HH:MM:SS" has 8 characters and a full date with time has far more, so the length alone
    // decides which form is meant.
    if (text.size() <= 8) {
        at.timeOfDay = true;
        return ParseTimeOfDay(text, at);
    }
    return ParseRfc3339(text, at);
}

}  // namespace

bool ParseStartAt(const std::string& text, StartAt& at, std::string& error) {
    if (ParseEither(text, at)) return true;
    error =
        "option --start-at needs a time such as 2026-12-16T14:00:00Z (RFC 3339, with its "
        "offset) or 14:00[:00] (local time today), not '" +
        text + "'";
    return false;
}

bool CheckStartMoment(const StartAt& at, int64_t nowUtcUs,
                      int64_t (*localToday)(int hour, int minute, int second), int64_t& atUtcUs,
                      std::string& error) {
    // A time of day always means today: 14:00 given at 15:00 is refused as past, not moved to
    // tomorrow.
    atUtcUs = at.timeOfDay ? localToday(at.hour, at.minute, at.second) : at.utcUs;
    if (atUtcUs <= nowUtcUs) {
        error = "option --start-at: " + UtcTimeText(atUtcUs) + " is already past (now " +
                UtcTimeText(nowUtcUs) + ")";
        return false;
    }
    if (atUtcUs - nowUtcUs > kLongestWaitUs) {
        error = "option --start-at: " + UtcTimeText(atUtcUs) +
                " is more than 24 hours ahead (now " + UtcTimeText(nowUtcUs) + ")";
        return false;
    }
    return true;
}

// Returns true when the moment has come and false when interrupted. A terminal gets a countdown
// redrawn on one line, other output a single line.
bool WaitForStart(int64_t atUtcUs, std::FILE* console, bool consoleIsTerminal,
                  const std::atomic<bool>& interrupted) {
    const std::string when = UtcTimeText(atUtcUs);
    if (!consoleIsTerminal) {
        std::fprintf(console, "Waiting for the start at %s\n", when.c_str());
        std::fflush(console);
    }
    // No real count is -1, so the first round always draws.
    int64_t shown = -1;
    for (;;) {
        // The clock is read anew each round, so oversleeping does not add up and a clock set
        // meanwhile is followed.
        const int64_t leftUs = atUtcUs - platform::UtcNowUs();
        // Tested before the time left, so an interrupt that arrives together with the moment still
        // cancels the start.
        if (interrupted.load()) {
            if (consoleIsTerminal) std::fputc('\n', console);
            return false;
        }
        if (leftUs <= 0) break;
        // Rounded up, so 1.2 s left shows as 2 and the countdown does not show 0 while still
        // waiting.
        const int64_t seconds = (leftUs + kMicrosecondsPerSecond - 1) / kMicrosecondsPerSecond;
        if (consoleIsTerminal && seconds != shown) {
            std::fprintf(console, "\rStarting at %s in %lld s ", when.c_str(),
                         static_cast<long long>(seconds));
            std::fflush(console);
            shown = seconds;
        }
        // Short sleeps near the moment, so that the start comes within a timer tick of it
        // (and an interrupt is seen within 100 ms).
        const int64_t sleepUs = std::min<int64_t>(leftUs > 20000 ? leftUs - 10000 : leftUs, 100000);
        // With 1 s left this sleeps 100 ms; with 50 ms left it sleeps 40 ms, and the next round
        // takes what remains.
        std::this_thread::sleep_for(std::chrono::microseconds(sleepUs));
    }
    if (consoleIsTerminal) {
        // The eight blanks overwrite the end of the longer countdown text that the carriage return
        // leaves on the line.
        std::fprintf(console, "\rStarting at %s now%*s\n", when.c_str(), 8, "");
        std::fflush(console);
    }
    return true;
}

}  // namespace strellix
