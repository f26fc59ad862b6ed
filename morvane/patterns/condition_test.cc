#include "morvane/patterns/condition.h"

#include <gtest/gtest.h>

#include <regex>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/platform/console.h"

namespace morvane {

namespace {

ConditionClause Clause(bool connective, std::string section, std::string setting,
                       ConditionOperator op, std::optional<std::string> operand = {},
                       std::optional<std::string> defaultValue = {}) {
    ConditionClause c;
    c.connective = connective;
    c.section = std::move(section);
    c.setting = std::move(setting);
    c.op = op;
    c.operand = std::move(operand);
    c.defaultValue = std::move(defaultValue);
    return c;
}

TEST(ParseConditionsTest, Clauses) {
    using Op = ConditionOperator;
    EXPECT_TRUE(ParseConditions("", "ignored").empty());

    EXPECT_EQ(ParseConditions("General.Version m 5", ""),
              ConditionList{Clause(true, "General", "Version", Op::kMore, "5", "")});
    EXPECT_EQ(ParseConditions("a.b ex", "dflt"),
              ConditionList{Clause(true, "a", "b", Op::kExists, {}, "dflt")});

    // Every operator word, connectives, and defaults of later clauses only from brackets.
    EXPECT_EQ(ParseConditions("a.b e 1 or a.b n_e 2 and a.b l 3 or a.b[x] m 4 and a.b l_e 5 "
                              "and a.b m_e 6 or a.b n_ex",
                              "d"),
              (ConditionList{
                  Clause(true, "a", "b", Op::kEqual, "1", "d"),
                  Clause(false, "a", "b", Op::kNotEqual, "2"),
                  Clause(true, "a", "b", Op::kLess, "3"),
                  Clause(false, "a", "b", Op::kMore, "4", "x"),
                  Clause(true, "a", "b", Op::kLessOrEqual, "5"),
                  Clause(true, "a", "b", Op::kMoreOrEqual, "6"),
                  Clause(false, "a", "b", Op::kNotExists),
              }));

    // Blanks inside the brackets go; a bracket default beats the default attribute.
    EXPECT_EQ(ParseConditions("General.Mode[ off ] e off", "on"),
              ConditionList{Clause(true, "General", "Mode", Op::kEqual, "off", "off")});
    EXPECT_EQ(ParseConditions("General.Mode[] e x", "on"),
              ConditionList{Clause(true, "General", "Mode", Op::kEqual, "x", "")});
    // Tabs and line breaks separate tokens too.
    EXPECT_EQ(ParseConditions("a.b\te\n1", "").size(), 1u);
    // A final "." leaves an empty last part, which is dropped.
    EXPECT_EQ(ParseConditions("a.b. e 1", "").front().setting, "b");
    // Cyrillic names are word characters: "Секция.Параметр".
    EXPECT_EQ(ParseConditions("\xD1\xE5\xEA\xF6\xE8\xFF.\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0 ex", "")
                  .front()
                  .setting,
              "\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0");
}

TEST(ParseConditionsTest, WildcardSectionReference) {
    const ConditionList list = ParseConditions("Sec*.Key ex", "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].section, "Sec*");
    EXPECT_EQ(list[0].sectionRegex, "Sec" + std::string(kWildcardExpression));
    EXPECT_EQ(ParseConditions("A*b.K ex", "")[0].sectionRegex,
              "A" + std::string(kWildcardExpression) + "b");
    EXPECT_TRUE(ParseConditions("Plain.K ex", "")[0].sectionRegex.empty());
}

TEST(ParseConditionsTest, Errors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"a.b.c e 1", "invalid syntax in line: a.b.c e 1"},
        {"a e 1", "invalid syntax in line: a e 1"},
        {"a.b ex 1", "unrecognized lexeme '1' in line: a.b ex 1"},
        {"a.b n_ex x y", "unrecognized lexeme 'x' in line: a.b n_ex x y"},
        {"a.b eq 1", "unrecognized condition 'eq' in line: a.b eq 1"},
        {"a.b E 1", "unrecognized condition 'E' in line: a.b E 1"},
        {"a.b e 1 and", "invalid syntax in line: a.b e 1 and"},
        {"or a.b e 1", "invalid syntax in line: or a.b e 1"},
        {"a.b e 1 or or c.d ex", "invalid syntax in line: a.b e 1 or or c.d ex"},
        {"a.b e 1 AND c.d ex", "invalid syntax in line: a.b e 1 AND c.d ex"},
        {"a.b e", "invalid syntax in line: a.b e"},
        {"a.b", "invalid syntax in line: a.b"},
        {"a.b e 1 2", "invalid syntax in line: a.b e 1 2"},
        {" a.b e 1", "invalid syntax in line:  a.b e 1"},  // an empty first token
        {"   ", "invalid syntax in line:    "},
        {".b e 1", "invalid syntax in line: .b e 1"},
        {"a. e 1", "invalid syntax in line: a. e 1"},
        {"a..b e 1", "invalid syntax in line: a..b e 1"},
        {"S*c*.Key ex", "invalid syntax in line: S*c*.Key ex"},
        {"General.Mode[a b] e off", "invalid syntax in line: General.Mode[a b] e off"},
        {"a.b-c e 1", "invalid syntax in line: a.b-c e 1"},
        {"a.b[x]y e 1", "invalid syntax in line: a.b[x]y e 1"},
        {"a.[x] e 1", "invalid syntax in line: a.[x] e 1"},
        {"a.b[x e 1", "invalid syntax in line: a.b[x e 1"},
        // The first failing clause decides.
        {"a.b zz 1 or c e 1", "unrecognized condition 'zz' in line: a.b zz 1 or c e 1"},
    };
    for (const Case& c : cases) {
        try {
            ParseConditions(c.text, "");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ParserError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

class EvaluateConditionsTest : public ::testing::Test {
protected:
    void Load(std::string_view ini) {
        ConsoleCapture quiet;
        ParseIniText(image_, ini);
    }
    bool Holds(std::string_view condition, std::string_view defaultText = "") {
        return EvaluateConditions(ParseConditions(condition, defaultText), image_);
    }

    IniFileImage image_;
};

TEST_F(EvaluateConditionsTest, Comparisons) {
    Load(
        "[General]\nVersion=10\nName=beta\nNeg=-5\nEmpty=\nFlag\nBig=99999999999\n"
        "Padded=007\n[Other]\nVersion=10a\nversion=2\n");
    struct Case {
        std::string condition;
        bool expected;
    };
    const Case cases[] = {
        {"General.Version m 5", true},  // numeric: 10 > 5
        {"Other.Version m 5", false},   // bytes: "10a" < "5"
        {"General.Version e 10", true},
        {"general.VERSION e 10", true},  // names ignore letter case
        {"General.Version n_e 10", false},
        {"General.Version l 9", false},
        {"General.Version l_e 10", true},
        {"General.Version m_e 11", false},
        {"General.Padded e 7", true},    // numeric value of "007"
        {"General.Name l gamma", true},  // "beta" < "gamma"
        {"General.Name m Beta", true},   // bytes: 'b' > 'B'
        {"General.Missing e 0", true},   // no value, no default: "" counts as 0
        {"General.Missing e x", false},
        {"General.Missing[x] e x", true},
        {"Nowhere.Key[7] m 6", true},  // missing section: the default
        {"General.Empty e 0", true},
        {"General.Flag e 0", true},          // read without "=": empty value
        {"General.Big m 2147483647", true},  // beyond 32 bits: still by value
        {"General.Big l 100000000000", true},
        {"Other.version e 10a", true},  // the first of two equal names
        {"General.Version ex", true},
        {"General.Flag ex", true},
        {"General.Missing ex", false},
        {"Nowhere.Version ex", false},
        {"General.Missing n_ex", true},
        {"General.Version n_ex", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Holds(c.condition), c.expected) << c.condition;
    }
    // "-5" against "0": not both numeric, so bytes: '-' (0x2D) sorts before '0' (0x30).
    EXPECT_TRUE(Holds("General.Neg l 0"));
}

TEST_F(EvaluateConditionsTest, DefaultAttributeAppliesToFirstClauseOnly) {
    Load("[A]\nx=1\n");
    EXPECT_TRUE(Holds("A.missing e on", "on"));
    EXPECT_FALSE(Holds("A.missing e on", "off"));
    EXPECT_TRUE(Holds("A.x e 1 and A.missing e 0", "on"));  // second clause: ""
    EXPECT_FALSE(Holds("A.x e 1 and A.missing e on", "on"));
}

TEST_F(EvaluateConditionsTest, ConnectivesLeftToRightWithoutPrecedence) {
    Load("[A]\nt=1\n");
    struct Case {
        std::string condition;
        bool expected;
    };
    // T = A.t ex (true), F = A.f ex (false).
    const Case cases[] = {
        {"A.t ex or A.f ex", true},
        {"A.f ex or A.t ex", true},
        {"A.f ex or A.f ex", false},
        {"A.t ex and A.f ex", false},
        {"A.t ex and A.t ex", true},
        {"A.t ex or A.f ex and A.f ex", false},  // (T or F) and F
        {"A.f ex and A.f ex or A.t ex", true},   // (F and F) or T
        {"A.f ex and A.t ex or A.t ex", true},
        {"A.t ex or A.t ex and A.f ex or A.t ex", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Holds(c.condition), c.expected) << c.condition;
    }
    EXPECT_TRUE(EvaluateConditions({}, image_));
}

TEST_F(EvaluateConditionsTest, WildcardSectionUsesFirstMatchAsStored) {
    Load("[Sec2]\nKey=2\n[Sec1]\nOther=1\n[SEC0]\nKey=0\n");
    // Map order: SEC0, Sec1, Sec2 (case-insensitive); SEC0 does not match "Sec*" as stored,
    // so Sec1 is the one looked at, and it has no Key.
    EXPECT_FALSE(Holds("Sec*.Key ex"));
    EXPECT_TRUE(Holds("Sec*.Other ex"));
    EXPECT_TRUE(Holds("SEC*.Key e 0"));
    EXPECT_TRUE(Holds("Nothing*.Key n_ex"));
    EXPECT_TRUE(Holds("Nothing*.Key[5] e 5"));
    // A wildcard reference that is not a valid expression fails on every evaluation.
    const ConditionList bad = ParseConditions("S(*.Key ex", "");
    EXPECT_THROW(EvaluateConditions(bad, image_), std::regex_error);
    EXPECT_THROW(EvaluateConditions(bad, IniFileImage()), std::regex_error);
}

TEST_F(EvaluateConditionsTest, EveryClauseIsEvaluated) {
    Load("[A]\nt=1\n");
    // No short-circuit: the invalid wildcard of the last clause is compiled although the
    // result is already false.
    EXPECT_THROW(Holds("A.f ex and S(*.k ex"), std::regex_error);
}

TEST(ConditionClauseTest, UnsetOperandIsAnError) {
    ConditionClause clause;
    clause.section = "A";
    clause.setting = "b";
    clause.op = ConditionOperator::kEqual;
    try {
        EvaluateClause(clause, IniFileImage());
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "COptional::Value() uninitialized value");
    }
}

}  // namespace

}  // namespace morvane
