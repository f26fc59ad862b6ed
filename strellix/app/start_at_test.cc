/*
 * Follows a start moment through its three stages: text to StartAt, StartAt to a UTC moment, and
 * the wait for that moment. The parsing and range tests are built around one fixed instant, noon
 * UTC on 2026-12-16, and pass the time now as a value, so the day they run on does not matter. The
 * waiting test uses the real clock, with a temporary file as its console.
 */
#include "strellix/app/start_at.h"

#include <gtest/gtest.h>

#include "strellix/platform/civil_time.h"

namespace strellix {
namespace {

constexpr int64_t kOneSecondUs = 1000000;

// 2026-12-16T12:00:00Z
const int64_t kNoonUtcUs =
    platform::DaysFromCivil(2026, 12, 16) * 86400 * kOneSecondUs + 12 * 3600 * kOneSecondUs;

// A local zone one hour east of UTC, its "today" being 2026-12-16.
int64_t LocalTodayPlusOne(int hour, int minute, int second) {
    // 13:00:00 local becomes 12 * 3600 s, which is kNoonUtcUs; hour 0 becomes -3600 s, 23:00 UTC
    // of the day before.
    return platform::DaysFromCivil(2026, 12, 16) * 86400 * kOneSecondUs +
           ((hour - 1) * 3600 + minute * 60 + second) * kOneSecondUs;
}

TEST(StartAtTest, ReadsRfc3339AndTimesOfDay) {
    const struct {
        const char* text;
        int64_t utcUs;             // the moment, for an RFC 3339 text
        int hour, minute, second;  // the time of day, for HH:MM[:SS]
    } cases[] = {
        {"2026-12-16T12:00:00Z", kNoonUtcUs, 0, 0, 0},
        {"2026-12-16t12:00:00z", kNoonUtcUs, 0, 0, 0},
        {"2026-12-16 13:30:00+01:30", kNoonUtcUs, 0, 0, 0},
        {"2026-12-16T07:00:00-05:00", kNoonUtcUs, 0, 0, 0},
        {"2026-12-16T12:00:00.25Z", kNoonUtcUs + 250000, 0, 0, 0},
        {"2026-12-16T12:00:00.1234567Z", kNoonUtcUs + 123456, 0, 0, 0},
        {"2028-02-29T00:00:00Z", platform::DaysFromCivil(2028, 2, 29) * 86400 * kOneSecondUs, 0, 0,
         0},
        {"14:05", 0, 14, 5, 0},
        {"00:00:59", 0, 0, 0, 59},
        {"23:59:59", 0, 23, 59, 59},
    };
    for (const auto& c : cases) {
        StartAt at;
        std::string error;
        ASSERT_TRUE(ParseStartAt(c.text, at, error)) << c.text << ": " << error;
        // The row tells its own form: utcUs 0 stands for a time of day. A row for
        // 1970-01-01T00:00:00Z would therefore be misread as one.
        const bool timeOfDay = c.utcUs == 0;
        EXPECT_EQ(at.timeOfDay, timeOfDay) << c.text;
        if (timeOfDay) {
            EXPECT_EQ(at.hour, c.hour) << c.text;
            EXPECT_EQ(at.minute, c.minute) << c.text;
            EXPECT_EQ(at.second, c.second) << c.text;
        } else {
            EXPECT_EQ(at.utcUs, c.utcUs) << c.text;
        }
    }
}

TEST(StartAtTest, RefusesWhatNamesNoMoment) {
    for (const char* text :
         {"", "14", "14:5", "24:00", "12:60", "12:00:60", "12:00:", "1400", "noon",
          "2026-12-16T12:00:00",  // no offset: which zone?
          "2026-12-16", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2026-04-31T00:00:00Z",
          "2026-12-16T12:00:00.Z", "2026-12-16T12:00:00+1:00", "2026-12-16T12:00:00Z tomorrow",
          "2026-12-16X12:00:00Z"}) {
        StartAt at;
        std::string error;
        EXPECT_FALSE(ParseStartAt(text, at, error)) << text;
        // The message must quote the refused text as given; for the empty text that is two quotes
        // side by side.
        EXPECT_NE(error.find(std::string("'") + text + "'"), std::string::npos) << error;
    }
}

TEST(StartAtTest, TheMomentMustComeWithinADay) {
    StartAt at;
    std::string error;
    ASSERT_TRUE(ParseStartAt("2026-12-16T12:00:00Z", at, error));
    // Both ends of the range: exactly 24 hours ahead passes, one microsecond more does not, and a
    // moment equal to now counts as past.
    const struct {
        int64_t now;
        bool ok;
        const char* says;
    } cases[] = {
        {kNoonUtcUs - kOneSecondUs, true, ""},
        {kNoonUtcUs - 24 * 3600 * kOneSecondUs, true, ""},
        {kNoonUtcUs - 24 * 3600 * kOneSecondUs - 1, false, "more than 24 hours ahead"},
        {kNoonUtcUs, false, "already past"},
        {kNoonUtcUs + kOneSecondUs, false, "already past"},
    };
    for (const auto& c : cases) {
        int64_t moment = 0;
        // Emptied so that a message from an earlier row cannot satisfy the search below. Accepted
        // rows have an empty `says`, which is found in whatever the string holds.
        error.clear();
        EXPECT_EQ(CheckStartMoment(at, c.now, LocalTodayPlusOne, moment, error), c.ok) << c.now;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (c.ok) {
            EXPECT_EQ(moment, kNoonUtcUs);
        }
    }
    // A time of day is today's, in the local zone.
    ASSERT_TRUE(ParseStartAt("13:00", at, error));
    int64_t moment = 0;
    EXPECT_TRUE(CheckStartMoment(at, kNoonUtcUs - kOneSecondUs, LocalTodayPlusOne, moment, error));
    EXPECT_EQ(moment, kNoonUtcUs);
    // 12:59:59 local is 11:59:59 UTC, the very second passed as now, so it is refused.
    ASSERT_TRUE(ParseStartAt("12:59:59", at, error));
    EXPECT_FALSE(CheckStartMoment(at, kNoonUtcUs - kOneSecondUs, LocalTodayPlusOne, moment, error));
    EXPECT_NE(error.find("2026-12-16T11:59:59.000000Z is already past"), std::string::npos)
        << error;
}

TEST(StartAtTest, WaitingEndsAtTheMomentOrAtAnInterrupt) {
    std::atomic<bool> interrupted{false};
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    const int64_t at = platform::UtcNowUs() + 50000;
    EXPECT_TRUE(WaitForStart(at, sink, false, interrupted));
    EXPECT_GE(platform::UtcNowUs(), at);
    // Set before the call: a wait that ignored the flag would hold the test for an hour.
    interrupted = true;
    EXPECT_FALSE(WaitForStart(platform::UtcNowUs() + 3600 * kOneSecondUs, sink, true, interrupted));
    // The first line in the file is the one written by the first wait, the one without a terminal.
    std::rewind(sink);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, sink), nullptr);
    EXPECT_EQ(std::string(line).rfind("Waiting for the start at ", 0), 0u) << line;
    std::fclose(sink);
}

}  // namespace
}  // namespace strellix
