/*
 * Checks the command line parser from its callers' side: which words are accepted, which fields
 * they set and the exact text of each refusal. Most tests go through two helpers, one that puts a
 * program name in front of the words and parses them, and one that turns the raised error into a
 * string to compare. The version and report lookups are called directly, since they work on the
 * raw arguments without a parse. Tests share no state, so their order does not matter.
 */
#include "morvane/driver/command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace morvane {

namespace {

// Takes the words by value so that the program name can be inserted at index 0, which the parser
// skips. Without it the first word under test would be taken for the program name and never be
// read.
CommandLineOptions Parse(std::vector<const char*> words) {
    words.insert(words.begin(), "Morvane.exe");
    return ParseCommandLine(static_cast<int>(words.size()), words.data());
}

// Catches only std::runtime_error, the one type the parser documents; any other exception escapes
// and fails the test.
std::string ParseError(std::vector<const char*> words) {
    try {
        Parse(std::move(words));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // Equals no expected message, so a command line accepted by mistake shows up as a plain text
    // mismatch.
    return "(no error)";
}

TEST(CommandLineTest, EveryOptionInAnyOrder) {
    const CommandLineOptions options = Parse({"-sectionnameregex", "-o", "out.ini", "my.xml",
                                              "-nobackup", "-fdir", "D:\\base", "-f", "in.ini"});
    EXPECT_EQ(options.schemeFile.value(), "my.xml");
    EXPECT_EQ(options.inputSpec.value(), "in.ini");
    EXPECT_EQ(options.outputSpec.value(), "out.ini");
    EXPECT_EQ(options.baseDirectory.value(), "D:\\base");
    EXPECT_TRUE(options.noBackup.value());
    EXPECT_TRUE(options.sectionNameRegex.value());
    // Tests that the field is unset, not that it is false: an optional that holds false would
    // convert to true here and fail.
    EXPECT_FALSE(options.strict);
    // Both spellings set the same field, which is why giving one after the other counts as a
    // duplicate in the Errors test.
    EXPECT_TRUE(Parse({"-strict"}).strict.value());
    EXPECT_TRUE(Parse({"a.xml", "--strict"}).strict.value());
    EXPECT_EQ(Parse({"-encoding", "1252"}).ansiCodePage.value(), CodePage::k1252);
    EXPECT_EQ(Parse({"-encoding", "windows-1251"}).ansiCodePage.value(), CodePage::k1251);
}

TEST(CommandLineTest, NothingGivenLeavesEverythingUnset) {
    const CommandLineOptions options = Parse({});
    EXPECT_FALSE(options.schemeFile || options.inputSpec || options.outputSpec ||
                 options.baseDirectory || options.noBackup || options.sectionNameRegex);
    // A value may hold blanks and anything but a leading "-".
    EXPECT_EQ(Parse({"-f", "data/x-.*\\.ini/"}).inputSpec.value(), "data/x-.*\\.ini/");
}

TEST(CommandLineTest, VersionRequests) {
    struct Case {
        std::vector<const char*> words;
        bool asks;
    } cases[] = {
        {{"-version"}, true},
        {{"--version"}, true},
        {{"a.xml", "-nobackup", "-version"}, true},
        {{}, false},
        {{"-Version"}, false},  // options are matched case and all
        {{"-v"}, false},
        {{"-f", "version"}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> words = c.words;
        words.insert(words.begin(), "Morvane.exe");
        // The guard is needed for the case with no words, where back() on an empty vector would be
        // undefined; there argc is 1.
        EXPECT_EQ(IsVersionRequest(static_cast<int>(words.size()), words.data()), c.asks)
            << (c.words.empty() ? "(none)" : c.words.back());
    }
}

// Whole messages are compared, so rewording one in the parser breaks this table. For "-strict"
// followed by "--strict" the message names the second spelling, the word at which the duplicate is
// noticed.
TEST(CommandLineTest, Errors) {
    struct Case {
        std::vector<const char*> words;
        const char* message;
    } cases[] = {
        {{"a.xml", "b.xml"}, "XML scheme file defined twice"},
        {{"-nobackup", "-nobackup"}, "'-nobackup' option defined twice"},
        {{"-sectionnameregex", "-sectionnameregex"}, "'-sectionnameregex' option defined twice"},
        {{"-f"}, "'-f' option invalid value"},
        {{"-f", "-o", "x"}, "'-f' option invalid value"},
        {{"-f", ""}, "'-f' option invalid value"},
        {{"-o", "-nobackup"}, "'-o' option invalid value"},
        {{"-fdir"}, "'-fdir' option invalid value"},
        // "defined twice" is tested before the value.
        {{"-f", "a", "-f"}, "'-f' option defined twice"},
        {{"-o", "a", "-o", "-x"}, "'-o' option defined twice"},
        {{"-fdir", "a", "-fdir", "b"}, "'-fdir' option defined twice"},
        // Options are matched exactly, case included.
        {{"-F", "a"}, "unrecognized option '-F'"},
        {{"-nobackups"}, "unrecognized option '-nobackups'"},
        {{"-"}, "unrecognized option '-'"},
        {{"--f", "a"}, "unrecognized option '--f'"},
        {{"-strict", "--strict"}, "'--strict' option defined twice"},
        {{"-Strict"}, "unrecognized option '-Strict'"},
        {{"-encoding"}, "'-encoding' option invalid value"},
        {{"-encoding", "1252", "-encoding", "1251"}, "'-encoding' option defined twice"},
        {{"-encoding", "utf-8"},
         "'-encoding' option names an unknown encoding 'utf-8'; known: 1251 (windows-1251), 1252 "
         "(windows-1252)"},
    };
    for (const Case& c : cases) {
        // Reading words[0] relies on every case having at least one word; an empty case would need
        // a guard as in VersionRequests.
        EXPECT_EQ(ParseError(c.words), c.message)
            << c.words.size() << " words, first " << c.words[0];
    }
}

TEST(CommandLineTest, ManyFilesAndTheJsonReport) {
    const CommandLineOptions options = Parse({"s.xml", "-files", "d/.*/", "--json", "-"});
    EXPECT_EQ(options.filesSpec.value(), "d/.*/");
    EXPECT_EQ(options.jsonReport.value(), "-");
    EXPECT_EQ(Parse({"--json", "r.json"}).jsonReport.value(), "r.json");
    EXPECT_EQ(ParseError({"--json"}), "'--json' option invalid value");
    EXPECT_EQ(ParseError({"--json", "-x"}), "'--json' option invalid value");
    // A lone "-" is a value for --json only, where it means stdout; -files refuses it like any
    // word that begins with "-".
    EXPECT_EQ(ParseError({"-files", "-"}), "'-files' option invalid value");
    EXPECT_EQ(ParseError({"--json", "a", "--json", "b"}), "'--json' option defined twice");

    // Found before the command line is read, so that a refused command line reports too.
    const auto target = [](std::vector<const char*> words) {
        words.insert(words.begin(), "Morvane.exe");
        return JsonReportTarget(static_cast<int>(words.size()), words.data());
    };
    // The parser would refuse "-x", yet the target after it is still found.
    EXPECT_EQ(target({"-x", "--json", "r.json"}), "r.json");
    EXPECT_EQ(target({"--json", "-"}), "-");
    EXPECT_EQ(target({"--json"}), std::nullopt);
    // "-o" begins with "-" and is not the lone "-", so it is no target and the result is empty
    // rather than an error.
    EXPECT_EQ(target({"--json", "-o"}), std::nullopt);
    EXPECT_EQ(target({"a.xml"}), std::nullopt);
}

}  // namespace

}  // namespace morvane
