/*
 * Runs the readers over tables of cases, each row pairing an input with its expected outcome, and
 * prints the input when a row fails. Rows that need a settings file write their own through
 * WriteTestFile, so no row depends on the one before it.
 */
#include "strellix/settings/value_readers.h"

#include <gtest/gtest.h>

#include "strellix/settings/settings_warnings.h"
#include "strellix/settings/test_files.h"

namespace strellix {

namespace {

using Items = std::vector<std::string>;

TEST(SplitListTest, KeepsEmptyItemsAndCutsLongOnes) {
    // The two long rows exceed the 1023-character limit by 7 and by 1, once in the first item and
    // once in the last, so the cut is checked on both paths out of the search.
    struct Case {
        std::string text;
        char separator;
        Items items;
    } cases[] = {
        {"SBER|GAZP", '|', {"SBER", "GAZP"}},
        {"A||B", '|', {"A", "", "B"}},
        {"A|", '|', {"A", ""}},
        {"|", '|', {"", ""}},
        {"single", '|', {"single"}},
        {"", '|', {""}},
        {"5,0", ',', {"5", "0"}},
        {std::string(1030, 'x') + "|y", '|', {std::string(1023, 'x'), "y"}},
        {"y|" + std::string(1024, 'z'), '|', {"y", std::string(1023, 'z')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitList(c.text, c.separator), c.items) << c.text.substr(0, 40);
    }
}

TEST(ReadMandatoryNumberTest, ReadsDecimalsAndTellsMissingValues) {
    struct Case {
        const char* line;  // nullptr: key missing
        bool given;
        double number;  // expected; the output starts at 777
    } cases[] = {
        {"k=12,5", true, 12.5}, {"k=12.5", true, 12.5}, {"k=-3", true, -3},   {"k= 7 ", true, 7},
        {"k=1e3", true, 1000},  {"k=abc", true, 777},   {"k=-1", false, 777}, {"k=", false, 777},
        {nullptr, false, 777},  {"k=-1.0", true, -1},   {"k=0", true, 0},
    };
    for (const Case& c : cases) {
        std::string content = "[S]\n";
        if (c.line) content += std::string(c.line) + "\n";
        std::string path = WriteTestFile(content);
        // No row's text reads as 777, so finding it afterwards proves the output was left alone,
        // both for "abc", which returns true, and for "-1", which returns false.
        double number = 777;
        // The rows write the key as k and this asks for K, so they also depend on a lookup that
        // ignores case.
        EXPECT_EQ(ReadMandatoryNumber(path, "S", "K", number), c.given)
            << (c.line ? c.line : "(missing)");
        EXPECT_DOUBLE_EQ(number, c.number) << (c.line ? c.line : "(missing)");
    }
}

TEST(ReadIncrementTableTest, ReadsPairsOrOneIncrement) {
    using Table = std::map<int32_t, int32_t>;
    // A single pair ends up under rate 0 whatever its own rate, hence "7,300" gives {0 -> 7}. A
    // plain "3" sets only rate 0 and leaves an existing entry for 500 in place.
    struct Case {
        const char* value;  // nullptr: key missing
        Table before;
        Table after;
    } cases[] = {
        {"7", {}, {{0, 7}}},
        {"7,300", {}, {{0, 7}}},
        {"5,0|9,500", {}, {{0, 5}, {500, 9}}},
        {"x", {}, {{0, 10}}},
        {nullptr, {}, {{0, 10}}},
        {"-4", {}, {{0, -4}}},
        {"5,0|bad|1,2,3|9,500", {}, {{0, 5}, {500, 9}}},
        // A reload merges into the table of the run.
        {"9,500", {{0, 5}, {200, 6}}, {{0, 5}, {200, 6}, {500, 9}}},
        {"8,200", {{200, 6}}, {{0, 8}}},
        {"3", {{0, 5}, {500, 9}}, {{0, 3}, {500, 9}}},
    };
    for (const Case& c : cases) {
        std::string content = "[GENERAL]\n";
        if (c.value) content += std::string("max-trans-count-increment=") + c.value + "\n";
        std::string path = WriteTestFile(content);
        Table table = c.before;
        // Without a sink the warnings stay inside this object and end with the row; only the table
        // is compared.
        SettingsWarnings warnings;
        ReadIncrementTable(path, table, warnings);
        EXPECT_EQ(table, c.after) << (c.value ? c.value : "(missing)");
    }
}

}  // namespace

TEST(NumberTextTest, TellsWholeAndDecimalNumbers) {
    // The rows sit on both sides of the 32-bit limits: 2147483647 and -2147483648 are whole, one
    // step further out is decimal only. "200 ; note" is neither, because only blanks may follow
    // the number.
    struct Case {
        const char* text;
        bool whole;
        bool decimal;
    } cases[] = {
        {"0", true, true},
        {" -12 ", true, true},
        {"+7", true, true},
        {"2147483647", true, true},
        {"-2147483648", true, true},
        {"2147483648", false, true},
        {"-2147483649", false, true},
        {"12,5", false, true},
        {"12.5 ", false, true},
        {"1x", false, false},
        {"abc", false, false},
        {"-", false, false},
        {"", false, false},
        {"200 ; note", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWholeNumber(c.text), c.whole) << c.text;
        EXPECT_EQ(IsDecimalNumber(c.text), c.decimal) << c.text;
    }
}

}  // namespace strellix
