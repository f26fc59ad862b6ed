/*
 * Checks NameRegex against std::regex as the reference: both get the same expressions and texts,
 * and their answers or error codes must agree. Expressions without back-references and look-aheads
 * are matched in two ways, by FullMatch and by FullMatchByBacktracking; those that have them must
 * report UsesBacktracking. The remaining tests state the expected results directly, for Cyrillic
 * letters, captures, very long names and the limits that end in RegexLimitError.
 */
#include "morvane/patterns/name_regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "morvane/patterns/cp1251_regex_traits.h"

namespace morvane {
namespace {

using StdRegex = std::basic_regex<char, Cp1251RegexTraits>;

// The error code std::regex raises for `pattern`, or nullopt when it compiles.
std::optional<std::regex_constants::error_type> StdError(const std::string& pattern) {
    try {
        StdRegex re;
        // The locale has to be set before the pattern: after imbue a regex matches nothing until a
        // pattern is assigned again.
        re.imbue(std::locale::classic());
        re.assign(pattern, std::regex_constants::ECMAScript);
        return std::nullopt;
    } catch (const std::regex_error& e) {
        return e.code();
    }
}

std::optional<std::regex_constants::error_type> OurError(const std::string& pattern) {
    try {
        NameRegex re(pattern);
        return std::nullopt;
    } catch (const std::regex_error& e) {
        return e.code();
    }
}

// Expressions of every construct; each is matched against every text below by both engines.
const std::vector<std::string> kPatterns = {
    "",
    "abc",
    "a.c",
    "a*",
    "a+b",
    "a?b?",
    "a*?b",
    "a**",
    "(a|b)*c",
    "a|ab|abc",
    "(?:ab)+",
    "x{2}",
    "x{2,}",
    "x{1,3}",
    "x{0,0}y",
    "(x{0,2}){2}",
    "(a{1,2}b?){0,3}",
    "[abc]+",
    "[^abc]*",
    "[a-c-e]",
    "[-a]",
    "[a-]",
    "[]a",
    "[^]",
    "[\\d]+",
    "[\\D]",
    "[\\w-]+",
    "\\w+",
    "\\W",
    "\\d\\D",
    "\\s*\\S+",
    "[[:alpha:]]+",
    "[[:upper:][:digit:]]+",
    "[[:punct:]]",
    "[[.a.]-c]",
    "[[.space.]]",
    "[[=a=]]",
    "\\bab\\b",
    "a\\Bb",
    "^ab$",
    "a^b",
    "a$|b",
    "\\x41\\u0042",
    "\\cA",
    "\\0",
    "\\n|\\t",
    "[\\b]",
    "\\.",
    "a\\*",
    "]",
    "}",
    "[\xE0-\xFF]+",
    "\xC0\xC1*",
    "data[a-zA-Z0-9_.-]{0,100}[\\*]{0,1}",
    "[a-zA-Z0-9_.-]{0,100}[\\*]{0,1}.[a-zA-Z0-9_.-]{0,100}[\\*]{0,1}",
};

// Several texts tell a right reading from a wrong one: "x{2}" must not match the expression x{2},
// which takes only "xx", and "\x08" matches [\b], which is a backspace inside a class and not a
// word boundary.
const std::vector<std::string> kTexts = {
    "",         "a",
    "b",        "c",
    "ab",       "abc",
    "abcabc",   "aab",
    "ac",       "xx",
    "xxx",      "xxxx",
    "y",        "xy",
    "-",        "e",
    "d",        "\n",
    "\t",       "1",
    "a1",       "ab ",
    " ab",      "a b",
    "AB",       "A",
    "a_b-c",    "*",
    "a*",       ".",
    "\x08",     "]a",
    "]",        "}",
    "a{,2}",    "\xE0\xFF",
    "\xC0",     "\xC0\xC1\xC1",
    "data",     "data_1.x*",
    "data*x",   "\xE0\xE1",
    "\xC0\xC1", "\xA8",
    "!",        "AB1",
    "x{2}",
};

TEST(NameRegexTest, MatchesLikeStdRegex) {
    for (const std::string& pattern : kPatterns) {
        SCOPED_TRACE("pattern: " + pattern);
        // An expression the reference rejects ends the test here, since assigning it to `theirs`
        // below would throw.
        ASSERT_FALSE(StdError(pattern).has_value());
        NameRegex ours(pattern);
        // None of these expressions needs a back-reference or look-ahead, so FullMatch must do
        // without backtracking; the explicit call below covers that search with the same texts.
        EXPECT_FALSE(ours.UsesBacktracking());
        StdRegex theirs;
        theirs.imbue(std::locale::classic());
        theirs.assign(pattern, std::regex_constants::ECMAScript);
        for (const std::string& text : kTexts) {
            SCOPED_TRACE("text: " + text);
            const bool expected = std::regex_match(text, theirs);
            EXPECT_EQ(ours.FullMatch(text), expected);
            EXPECT_EQ(
                ours.FullMatchByBacktracking(text, NameRegex::BacktrackingBudget(text.size())),
                expected);
        }
    }
}

TEST(NameRegexTest, RejectsLikeStdRegex) {
    // Nested counts multiply: (?:a{1000}){101} asks for 101,000 copies of "a", although each count
    // alone is far smaller. "a{2,1}\" has two faults, so comparing the codes also settles which
    // one is reported.
    const std::vector<std::string> invalid = {
        "(",         ")",      "a)",      "(?",       "(?x)",      "*a",        "^*",
        "a{",        "a{1",    "a{x}",    "a{2,1}",   "a{1,2",     "[",         "[a",
        "[a-",       "[z-a]",  "[\\w-a]", "[a-\\w]",  "[[:foo:]]", "[[:alpha]", "[[.ab.]]",
        "[[=xyz=]]", "\\",     "a\\",     "\\x4",     "\\u12",     "\\c",       "\\1",
        "(a\\1)",    "(a)\\2", "[\\B]",   "a{2,1}\\", "a{,2}",     "a{100001}", "(?:a{1000}){101}",
    };
    for (const std::string& pattern : invalid) {
        SCOPED_TRACE("pattern: " + pattern);
        const auto expected = StdError(pattern);
        // Without this check a pattern that both engines accept would pass, as two empty optionals
        // compare equal.
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(OurError(pattern), expected);
    }
    // Counts too large for any automaton (std::regex's own reading of them overflows).
    EXPECT_EQ(OurError("a{99999999999999999999}"), std::regex_constants::error_space);
    EXPECT_EQ(OurError("a{0,99999999999999999999}"), std::regex_constants::error_space);
}

TEST(NameRegexTest, ManyStatesStillMatchLikeStdRegex) {
    // The deterministic form of this expression has about 2^11 states, beyond the cache's
    // bound: matching must go on correctly without it.
    const std::string pattern = "(a|b)*a(a|b){10}";
    // A match needs an "a" in the eleventh place from the end. Each text has 24 letters, so (a|b)*
    // takes the first 13, the letter at index 13 must be "a", and the last ten are free.
    NameRegex ours(pattern);
    const std::regex theirs(pattern);
    unsigned seed = 12345;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        for (int j = 0; j < 24; ++j) {
            // Unsigned arithmetic wraps around by definition. The letter comes from bit 16 because
            // the low bits of such a generator repeat quickly; bit 0 merely alternates.
            seed = seed * 1103515245u + 12345u;
            text += (seed >> 16) & 1 ? 'a' : 'b';
        }
        EXPECT_EQ(ours.FullMatch(text), std::regex_match(text, theirs)) << text;
    }
}

TEST(NameRegexTest, CyrillicLettersAreWordCharacters) {
    // "Порт_1" and "ёЁ" in code page 1251.
    EXPECT_TRUE(NameRegex("\\w+").FullMatch("\xCF\xEE\xF0\xF2_1"));
    EXPECT_TRUE(NameRegex("[[:alpha:]]+").FullMatch("\xB8\xA8"));
    EXPECT_TRUE(NameRegex("[[:lower:]]").FullMatch("\xFF"));
    EXPECT_FALSE(NameRegex("[[:lower:]]").FullMatch("\xDF"));
    EXPECT_TRUE(NameRegex("\\b\xCF\\b").FullMatch("\xCF"));
    // The micro sign and the no-break space are not letters.
    EXPECT_FALSE(NameRegex("\\w").FullMatch("\xB5"));
    EXPECT_FALSE(NameRegex("\\w").FullMatch("\xA0"));
}

TEST(NameRegexTest, LongTextsNeitherRecurseNorTakeLong) {
    const std::string longName(100000, 'a');
    EXPECT_TRUE(NameRegex("a+").FullMatch(longName));
    EXPECT_TRUE(NameRegex(".*").FullMatch(longName));
    // The run of "a" can be split into ones and twos in exponentially many ways, and the missing
    // "b" makes each of them fail, so trying them one by one would not finish.
    EXPECT_FALSE(NameRegex("(a|aa)*b").FullMatch(longName));
    // Several wildcards against a long name that almost matches: linear, not exponential.
    const std::string wild = "[a-zA-Z0-9_.-]{0,100}[\\*]{0,1}";
    // Length alone cannot rule this text out: a wildcard takes up to 101 characters, so the
    // expression reaches 4 * 101 + 3 + 1 = 408, and the text has 351. The last character, "!"
    // instead of "#", decides.
    EXPECT_FALSE(NameRegex(wild + "." + wild + "." + wild + "." + wild + "#")
                     .FullMatch(std::string(350, 'a') + "!"));
    EXPECT_FALSE(NameRegex("data" + wild).FullMatch("data" + longName));
}

TEST(NameRegexTest, GroupNestingIsBounded) {
    const int deep = NameRegex::kMaxGroupNesting;
    EXPECT_TRUE(NameRegex(std::string(deep, '(') + "a" + std::string(deep, ')')).FullMatch("a"));
    const std::string tooDeep = std::string(deep + 1, '(') + "a" + std::string(deep + 1, ')');
    try {
        NameRegex re(tooDeep);
        FAIL() << "no error";
    } catch (const RegexLimitError& e) {
        EXPECT_EQ(e.code(), std::regex_constants::error_complexity);
        // The step budget reports the same code, so the wording is what tells the two limits
        // apart.
        EXPECT_NE(std::string(e.what()).find("nests groups"), std::string::npos);
    }
}

TEST(NameRegexTest, BackReferencesAndLookAheadsMatchLikeStdRegex) {
    const std::vector<std::string> patterns = {
        "(\\w+)-\\1",     "(a|b)\\1+",   "(?=.*\\d)\\w+", "(?!abc)\\w{3}",
        "(?=(a+))a*b\\1", "(x)(?!\\1)y", "((?=a)\\w)+",   "(\\w)\\1*",
    };
    const std::vector<std::string> texts = {"",      "ab-ab", "ab-ac", "aa",  "abb",  "abbb",
                                            "port1", "port",  "abc",   "abd", "aaba", "xy",
                                            "xx",    "aaa",   "a1a",   "aab", "aaaba"};
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE("pattern: " + pattern);
        NameRegex ours(pattern);
        EXPECT_TRUE(ours.UsesBacktracking());
        StdRegex theirs;
        theirs.imbue(std::locale::classic());
        theirs.assign(pattern, std::regex_constants::ECMAScript);
        for (const std::string& text : texts) {
            EXPECT_EQ(ours.FullMatch(text), std::regex_match(text, theirs)) << text;
        }
    }
}

TEST(NameRegexTest, CapturesFollowEcmaScript) {
    // A back-reference to a group that captured nothing matches the empty text.
    EXPECT_TRUE(NameRegex("(a)?b\\1").FullMatch("b"));
    // A group inside a repetition starts afresh at every iteration.
    EXPECT_TRUE(NameRegex("((a)|b)+\\2").FullMatch("ab"));
    // After "a" and "b", a third iteration would take the last "a" and leave nothing for \2 to
    // repeat; without it \2 is empty, because the iteration that took "b" cleared the group, and
    // the last "a" stays unread.
    EXPECT_FALSE(NameRegex("((a)|b)+\\2").FullMatch("aba"));
    EXPECT_TRUE(NameRegex("((a)|b)+\\2").FullMatch("baa"));
    // A look-ahead keeps the captures of its first match and is not entered again: with
    // "aa" captured, "aaba" cannot match although "a" would have let it.
    EXPECT_TRUE(NameRegex("(?=(a+))a*b\\1").FullMatch("aba"));
    EXPECT_FALSE(NameRegex("(?=(a+))a*b\\1").FullMatch("aaba"));
}

TEST(NameRegexTest, BacktrackingIsBoundedInTimeNotInLength) {
    // Long names are fine: the search is iterative.
    const std::string longName(100000, 'a');
    // \w+ takes the whole name, finds no hyphen and gives back one character at a time; these
    // roughly 100,000 retries must fit into the budget.
    EXPECT_FALSE(NameRegex("(\\w+)-\\1").FullMatch(longName));
    EXPECT_TRUE(NameRegex("(a)\\1*").FullMatch(longName));
    // An expression that backtracks exponentially stops at the step budget.
    try {
        // Either branch can take each "a", so 40 letters give 2^40 paths, and the missing "b"
        // makes all of them fail.
        NameRegex("(a|a)+\\1b").FullMatch(std::string(40, 'a'));
        FAIL() << "no error";
    } catch (const RegexLimitError& e) {
        EXPECT_EQ(e.code(), std::regex_constants::error_complexity);
        EXPECT_NE(std::string(e.what()).find("(40 characters)"), std::string::npos);
    }
}

}  // namespace
}  // namespace morvane
