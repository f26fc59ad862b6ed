/*
 * Checks the settings parser on text held in memory and the loader on real files in a scratch
 * directory. Good input is compared field by field, while a table of bad inputs pins down the
 * exact error text and that the caller's settings survive. The file tests share a fixture that
 * empties the directory before each test, then write their own file if they need one.
 */
#include "talvolink/terminal_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace talvolink {
namespace {

TEST(TerminalConfig, DefaultsAreThoseOfTheDocumentation) {
    const TerminalConfig config;
    EXPECT_EQ(config.capacity, 0u);
    EXPECT_EQ(config.latencyMs, 1u);
    EXPECT_EQ(config.jitterMs, 0u);
    EXPECT_EQ(config.rejectPercent, 0);
    EXPECT_EQ(config.fillPercent, 0);
    EXPECT_EQ(config.fillAfterMs, 1000u);
    EXPECT_EQ(config.disconnectAfter, 0u);
    EXPECT_EQ(config.seed, 1u);
}

TEST(TerminalConfig, ReadsEveryKeyOfTheTerminalSectionOnly) {
    TerminalConfig config;
    std::string error;
    // The text mixes a byte order mark, a CRLF line, a padded section name and a capitalised key.
    // The unknown key in [other] must not cause an error.
    ASSERT_TRUE(
        ParseTerminalConfig("\xEF\xBB\xBF; comment\r\n"
                            "[other]\n"
                            "capacity = 7\n"
                            "unknown = anything\n"
                            "[ Terminal ]\n"
                            "# another comment\n"
                            "Capacity = 5000 ; transactions a second\n"
                            "latency-ms=2\n"
                            "jitter-ms = 3\n"
                            "reject-percent = 2.5\n"
                            "fill-percent = 100\n"
                            "fill-after-ms = 250\n"
                            "disconnect-after = 18446744073709551615\n"
                            "seed = 42\n"
                            "[later]\n"
                            "seed = 9\n",
                            config, error))
        << error;
    // 5000 shows that the 7 in [other] was skipped and that the value ended at the ';'.
    EXPECT_EQ(config.capacity, 5000u);
    EXPECT_EQ(config.latencyMs, 2u);
    EXPECT_EQ(config.jitterMs, 3u);
    EXPECT_DOUBLE_EQ(config.rejectPercent, 2.5);
    EXPECT_DOUBLE_EQ(config.fillPercent, 100);
    EXPECT_EQ(config.fillAfterMs, 250u);
    EXPECT_EQ(config.disconnectAfter, 18446744073709551615ull);
    // The seed in [later] neither replaces 42 nor counts as a duplicate.
    EXPECT_EQ(config.seed, 42u);
}

struct BadConfig {
    const char* text;
    const char* error;
};

class TerminalConfigErrors : public testing::TestWithParam<BadConfig> {};

TEST_P(TerminalConfigErrors, AreReportedWithTheLineAndLeaveTheConfigAlone) {
    TerminalConfig config;
    // 77 differs from the default 0 and from the 10 that the first case parses before its third
    // line fails, so a partial write or a reset would show.
    config.capacity = 77;
    std::string error;
    EXPECT_FALSE(ParseTerminalConfig(GetParam().text, config, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(config.capacity, 77u);
}

// Messages are compared whole, so a change of wording in the parser must be repeated here. The
// last case has two empty lines first, which shows that skipped lines are still counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalConfigErrors,
    testing::Values(
        BadConfig{"[terminal]\ncapacity=10\nlatency=5\n", "line 3: unknown key 'latency'"},
        BadConfig{"[terminal]\ncapacity=1\ncapacity=2", "line 3: capacity is given twice"},
        BadConfig{"[terminal]\ncapacity=-1",
                  "line 2: capacity: '-1' is not a whole number from 0 to 4294967295"},
        BadConfig{"[terminal]\nlatency-ms=4294967296",
                  "line 2: latency-ms: '4294967296' is not a whole number from 0 to 4294967295"},
        BadConfig{"[terminal]\njitter-ms=",
                  "line 2: jitter-ms: '' is not a whole number from 0 to 4294967295"},
        BadConfig{"[terminal]\nseed=x",
                  "line 2: seed: 'x' is not a whole number from 0 to 18446744073709551615"},
        BadConfig{"[terminal]\nreject-percent=100.5",
                  "line 2: reject-percent: '100.5' is not a percentage from 0 to 100"},
        BadConfig{"[terminal]\nfill-percent=5%",
                  "line 2: fill-percent: '5%' is not a percentage from 0 to 100"},
        BadConfig{"[terminal\n", "line 1: a section name must end with ']'"},
        BadConfig{"\n\njust words\n", "line 3: expected key = value"}));

class TerminalConfigFile : public testing::Test {
protected:
    void SetUp() override {
        // A file written by an earlier test would otherwise be found by the test that needs it
        // missing.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    std::string dir_ = "config_file_test";
};

TEST_F(TerminalConfigFile, MissingFileGivesDefaults) {
    TerminalConfig config;
    std::string error;
    EXPECT_TRUE(LoadTerminalConfig(dir_, config, error)) << error;
    EXPECT_EQ(config.latencyMs, 1u);
}

TEST_F(TerminalConfigFile, ErrorsNameTheFile) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(dir_ + "/talvolink.ini") << "[terminal]\ncapacity = many\n";
    TerminalConfig config;
    std::string error;
    EXPECT_FALSE(LoadTerminalConfig(dir_, config, error));
    // A search is used instead of equality because the message starts with the directory, joined
    // in a platform's own way.
    EXPECT_NE(error.find("talvolink.ini: line 2: capacity: 'many'"), std::string::npos) << error;
}

TEST_F(TerminalConfigFile, ReadsTheFile) {
    std::ofstream(dir_ + "/talvolink.ini") << "[terminal]\ncapacity = 12\n";
    TerminalConfig config;
    std::string error;
    EXPECT_TRUE(LoadTerminalConfig(dir_, config, error)) << error;
    EXPECT_EQ(config.capacity, 12u);
}

}  // namespace
}  // namespace talvolink
