/*
 * Checks how wildcard names become patterns, how those patterns select names from a list, and when
 * compiling or matching fails. Many cases chain two calls: MakeNamePattern turns a name into a
 * pattern, and NamesMatching returns the names that match it, in the order they were given. Others
 * call CompileNamePattern and NameMatches directly, to test errors and sharing without a list of
 * names.
 */
#include "morvane/patterns/name_pattern.h"

#include <gtest/gtest.h>

#include <regex>

#include "morvane/patterns/name_regex.h"

namespace morvane {

namespace {

// A std::string, so that the expected patterns below can be joined with +.
const std::string kStar(kWildcardExpression);

TEST(MakeNamePatternTest, WildcardRule) {
    struct Case {
        std::string name;
        std::string pattern;
    };
    const Case cases[] = {
        {"General", ""},  // plain
        {"", ""},
        {"Data*", "data" + kStar},
        {"*", kStar},
        {"A*B*", "a" + kStar + "b" + kStar},
        {"Port.*", "port." + kStar},  // "." keeps its meaning
        {"(X)*", "(x)" + kStar},
        // "ПОРТ*" in code page 1251 is lower-cased to "порт".
        {"\xCF\xCE\xD0\xD2*", "\xEF\xEE\xF0\xF2" + kStar},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeNamePattern(c.name), c.pattern) << c.name;
    }
    EXPECT_EQ(kWildcardExpression.size(), 30u);
}

TEST(NamesMatchingTest, WildcardSelection) {
    const std::vector<std::string> names = {"data", "DATA_1", "Data.old", "Data 2", "Data#",
                                            "Dat",  "Data*",  "Data**",   "Info",   "data-x.y_z"};
    EXPECT_EQ(NamesMatching(MakeNamePattern("Data*"), names),
              (std::vector<std::string>{"data", "DATA_1", "Data.old", "Data*", "data-x.y_z"}));
    // One star covers at most 100 name characters.
    const std::string hundred(100, 'x');
    // After the "a", the first name has 100 characters, just what the star covers; the second has
    // 101 and is left out. The third ends in a "*" of its own and still matches, so that last
    // character does not count towards the 100.
    EXPECT_EQ(NamesMatching(MakeNamePattern("a*"),
                            {"a" + hundred, "a" + hundred + "x", "a" + hundred + "*"}),
              (std::vector<std::string>{"a" + hundred, "a" + hundred + "*"}));
    // Cyrillic letters are not among the characters a star stands for.
    EXPECT_TRUE(NamesMatching(MakeNamePattern("a*"), {"a\xE0"}).empty());
    // Cyrillic names fold: "Порт1" matches the pattern of "ПОРТ*".
    EXPECT_EQ(NamesMatching(MakeNamePattern("\xCF\xCE\xD0\xD2*"), {"\xCF\xEE\xF0\xF2"
                                                                   "1"})
                  .size(),
              1u);
}

TEST(NamesMatchingTest, RegexNamesAreMatchedAgainstLowerCasedNames) {
    // As with -sectionnameregex: the expression is used as written.
    const std::vector<std::string> names = {"General", "GENERAL", "Main"};
    EXPECT_EQ(NamesMatching("general", names), (std::vector<std::string>{"General", "GENERAL"}));
    // The names are lower-cased but the expression is not, so its capital "G" can match nothing.
    EXPECT_TRUE(NamesMatching("General", names).empty());
    EXPECT_EQ(NamesMatching("gen.*|main", names), names);
    EXPECT_TRUE(NamesMatching("gen", names).empty());  // whole names only
}

TEST(NamesMatchingTest, InvalidExpressionFailsOnlyWithCandidates) {
    // The group opened by "(" is never closed. Without names that raises nothing; a single name is
    // enough to raise the error.
    EXPECT_TRUE(NamesMatching(MakeNamePattern("a(*"), {}).empty());
    EXPECT_THROW(NamesMatching(MakeNamePattern("a(*"), {"a"}), std::regex_error);
    EXPECT_THROW(CompileNamePattern("(a"), std::regex_error);
}

TEST(NamesMatchingTest, LongNames) {
    const std::string longName(100000, 'a');
    // The star's limit of 100 characters rejects this name, while the unbounded "a+" below accepts
    // it.
    EXPECT_TRUE(NamesMatching(MakeNamePattern("a*"), {longName}).empty());
    EXPECT_EQ(NamesMatching("a+", {longName}).size(), 1u);
    EXPECT_EQ(NamesMatching(".*", {longName + "B"}).size(), 1u);
}

TEST(NamesMatchingTest, CompiledPatternsAreShared) {
    // Compares what the two calls return, not the pattern text: both must yield the same compiled
    // object.
    EXPECT_EQ(CompileNamePattern("x+y"), CompileNamePattern("x+y"));
    EXPECT_TRUE(NameMatches(*CompileNamePattern("x+y"), "XXY"));
}

}  // namespace

}  // namespace morvane
