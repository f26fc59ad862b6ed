/*
 * Runs the option parser on whole command lines, good and bad, and checks the fields or the exact
 * message that comes out. Most cases sit in tables, one row for each command line, with a fresh
 * HeadlessOptions for each row. The last two tests cover the console text helpers instead: the
 * conversion from code page 1251 and the recognition of UTF-8 locale names.
 */
#include "strellix/app/headless_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strellix/app/console_text.h"

namespace strellix {
namespace {

TEST(HeadlessOptionsTest, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string settings;
        int seconds;
        bool max;
        bool help;
        bool version;
    } cases[] = {
        {{}, "", 10, false, false, false},
        {{"--settings", "settings.ini", "--seconds", "5"}, "settings.ini", 5, false, false, false},
        {{"--max"}, "", 10, true, false, false},
        {{"--seconds=86400", "--max", "--settings=a b/s.ini"},
         "a b/s.ini",
         86400,
         true,
         false,
         false},
        {{"--seconds", "1"}, "", 1, false, false, false},
        // A value may look like an option.
        {{"--settings", "--max"}, "--max", 10, false, false, false},
        {{"--help"}, "", 10, false, true, false},
        {{"-h"}, "", 10, false, true, false},
        {{"--version"}, "", 10, false, false, true},
    };
    // ASSERT_TRUE ends the whole test at the first refused row, since the fields of a failed parse
    // say nothing; the EXPECT lines let the later rows run.
    for (const Case& c : cases) {
        HeadlessOptions options;
        std::string error;
        ASSERT_TRUE(ParseHeadlessOptions(c.args, options, error)) << error;
        EXPECT_EQ(options.settingsPath, c.settings);
        EXPECT_EQ(options.seconds, c.seconds);
        EXPECT_EQ(options.max, c.max);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
    }
}

TEST(HeadlessOptionsTest, ResultsOptions) {
    HeadlessOptions options;
    std::string error;
    ASSERT_TRUE(
        ParseHeadlessOptions({"--rate", "250", "--json=r.json", "--csv", "r.csv", "--report",
                              "r.html", "--fail-if", "errors>0", "--fail-if=placed.p99>50ms"},
                             options, error))
        << error;
    EXPECT_EQ(options.rate, 250);
    EXPECT_EQ(options.jsonPath, "r.json");
    EXPECT_EQ(options.csvPath, "r.csv");
    EXPECT_EQ(options.reportPath, "r.html");
    ASSERT_EQ(options.failIf.size(), 2u);
    EXPECT_EQ(options.failIf[1].figure, "placed.p99");
    // Times are kept in microseconds: 50 ms times 1000 is 50000.
    EXPECT_EQ(options.failIf[1].value, 50000);
    // Deliberately parses into the struct filled above: the rate back at 0 and the empty condition
    // list show that a parse starts from the defaults.
    ASSERT_TRUE(ParseHeadlessOptions({}, options, error));
    EXPECT_EQ(options.rate, 0);
    EXPECT_TRUE(options.failIf.empty());
}

// The rows cover both sides of the limits: 0 and 86401 for the seconds, 0 and 30001 for the rate.
// The eleven-digit number is refused by its length, before any arithmetic. "--seconds=2 --seconds
// 3" shows that the two spellings count as one option.
TEST(HeadlessOptionsTest, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--secs", "5"}, "unknown argument '--secs'"},
        {{"settings.ini"}, "unknown argument 'settings.ini'"},
        {{"--seconds"}, "option --seconds needs a value"},
        {{"--settings"}, "option --settings needs a value"},
        {{"--settings="}, "option --settings needs a file name"},
        {{"--seconds", "0"}, "option --seconds needs a whole number from 1 to 86400, not '0'"},
        {{"--seconds", "86401"},
         "option --seconds needs a whole number from 1 to 86400, not '86401'"},
        {{"--seconds", "-5"}, "option --seconds needs a whole number from 1 to 86400, not '-5'"},
        {{"--seconds", "2.5"}, "option --seconds needs a whole number from 1 to 86400, not '2.5'"},
        {{"--seconds", "99999999999"},
         "option --seconds needs a whole number from 1 to 86400, not '99999999999'"},
        {{"--seconds="}, "option --seconds needs a whole number from 1 to 86400, not ''"},
        {{"--max", "--max"}, "option --max given twice"},
        {{"--seconds=2", "--seconds", "3"}, "option --seconds given twice"},
        {{"--max=1"}, "option --max takes no value"},
        {{"--version=1"}, "option --version takes no value"},
        {{"--rate", "0"}, "option --rate needs a whole number from 1 to 30000, not '0'"},
        {{"--rate", "30001"}, "option --rate needs a whole number from 1 to 30000, not '30001'"},
        {{"--json="}, "option --json needs a file name"},
        {{"--csv", "a", "--csv", "b"}, "option --csv given twice"},
        {{"--fail-if", "p99>5ms"}, "option --fail-if: condition 'p99>5ms': unknown figure 'p99'"},
    };
    for (const Case& c : cases) {
        HeadlessOptions options;
        std::string error;
        EXPECT_FALSE(ParseHeadlessOptions(c.args, options, error)) << c.error;
        // Compares the full text, so a reworded message in the parser or in the condition parser
        // has to be changed here too.
        EXPECT_EQ(error, c.error);
    }
}

TEST(ConsoleTextTest, Cp1251BecomesUtf8) {
    // "Ошибка" and the bytes around the letters: Ё, ё, №, the en dash, the unassigned 0x98.
    EXPECT_EQ(Cp1251ToUtf8("\xCE\xF8\xE8\xE1\xEA\xE0 ok"),
              "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 ok");
    // Output length varies by character: two bytes for each Ё, three for № and the dash. The
    // unassigned byte becomes EF BF BD, the replacement character U+FFFD, instead of being
    // dropped.
    EXPECT_EQ(Cp1251ToUtf8("\xA8\xB8\xB9\x96\x98"),
              "\xD0\x81\xD1\x91\xE2\x84\x96\xE2\x80\x93\xEF\xBF\xBD");
    // First and last of the 64 letters in one unbroken range: 0xC0 is U+0410, and 0xFF, 63 further
    // on, is U+044F.
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF"), "\xD0\x90\xD1\x8F");
}

// The encoding is looked for after the dot, in either case and with or without the hyphen, and an
// "@euro" modifier behind it does no harm. A bare "UTF-8" has no dot and is not accepted.
TEST(ConsoleTextTest, LocaleNames) {
    EXPECT_TRUE(LocaleNameIsUtf8("C.UTF-8"));
    EXPECT_TRUE(LocaleNameIsUtf8("ru_RU.utf8"));
    EXPECT_TRUE(LocaleNameIsUtf8("de_DE.UTF-8@euro"));
    EXPECT_FALSE(LocaleNameIsUtf8("C"));
    EXPECT_FALSE(LocaleNameIsUtf8("ru_RU.CP1251"));
    EXPECT_FALSE(LocaleNameIsUtf8("UTF-8"));
}

}  // namespace
}  // namespace strellix
