/*
 * Table tests for the number rules: which texts count as numbers, what a divider or multiplier
 * parses to, and what value and status a conversion gives. The conversion cases pass their number
 * text through ParseNumberSpec, so they cover parsing and arithmetic together. Failed checks print
 * the case's texts and do not stop the loop, so one run shows all the cases that broke.
 */
#include "morvane/actions/number_spec.h"

#include <gtest/gtest.h>

namespace morvane {

namespace {

using Kind = NumberSpec::Kind;
using Status = NumberResult::Status;

TEST(IsNumberTest, Rules) {
    // Texts without a digit, such as "-" and ".", belong here because conversion reads them as 0.
    for (const char* yes : {"", "0", "123", "-", ".", "5.", ".5", "-0.5", "-.", "007", "-12"}) {
        EXPECT_TRUE(IsNumber(yes)) << yes;
    }
    // Blanks are not trimmed, and a plus sign, an exponent, a comma and a second point each
    // disqualify a text.
    for (const char* no : {" 5", "5 ", "+5", "1e3", "1,5", "1.2.3", "5-", "--5", "a", "0x1"}) {
        EXPECT_FALSE(IsNumber(no)) << no;
    }
}

TEST(ParseNumberSpecTest, Kinds) {
    struct Case {
        const char* text;
        NumberSpec spec;
    };
    // The values stand in field order: kind, integer, real, decimals, digits, scale, negative. The
    // comparison covers all of them, so the field of the other kind must keep its default: integer
    // 1 in a real spec, real 1.0 in an integer one. "-" keeps its sign although it reads as 0.
    const Case cases[] = {
        {"2", {Kind::kInteger, 2, 1.0, 0, "2", 0, false}},
        {"-3", {Kind::kInteger, -3, 1.0, 0, "3", 0, true}},
        {"-", {Kind::kInteger, 0, 1.0, 0, "", 0, true}},
        {"0", {Kind::kInteger, 0, 1.0, 0, "", 0, false}},
        {"10000000000", {Kind::kInteger, 10000000000, 1.0, 0, "10000000000", 0, false}},
        {"1000.00", {Kind::kReal, 1, 1000.0, 2, "100000", 2, false}},
        {"0.5", {Kind::kReal, 1, 0.5, 1, "5", 1, false}},
        {"2.", {Kind::kReal, 1, 2.0, 0, "2", 0, false}},
        {".", {Kind::kReal, 1, 0.0, 0, "", 0, false}},
        {"abc", {}},
        {"1e3", {}},
        {"99999999999999999999", {}},  // beyond 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumberSpec(c.text), c.spec) << c.text;
    }
}

TEST(ConvertNumberTest, DivideAndMultiply) {
    struct Case {
        const char* value;
        const char* number;
        NumberOperation operation;
        Status status;
        // The old text, character for character, when the status is not kChanged.
        const char* text;
    };
    constexpr auto kDiv = NumberOperation::kDivide;
    constexpr auto kMul = NumberOperation::kMultiply;
    // Several rows sit on an exact half. "-7" by "2" is -3.5 and goes up to -3; "1005" by
    // "1000.00" is 1.005, which a binary double cannot hold, and gives 1.01. 9007199254740993 is
    // 2^53 + 1, the first whole number a double cannot represent, so those rows would fail if the
    // arithmetic went through one.
    const Case cases[] = {
        // Integer: halves round upward.
        {"7", "2", kDiv, Status::kChanged, "4"},
        {"5", "2", kDiv, Status::kChanged, "3"},
        {"-5", "2", kDiv, Status::kChanged, "-2"},
        {"-7", "2", kDiv, Status::kChanged, "-3"},
        {"10", "3", kDiv, Status::kChanged, "3"},
        {"1", "3", kDiv, Status::kChanged, "0"},
        {"2.5", "2", kMul, Status::kChanged, "5"},
        {"1.4999999999", "1", kDiv, Status::kChanged, "1"},  // below a half, however near
        {"1.4999", "1", kDiv, Status::kChanged, "1"},
        {"", "5", kDiv, Status::kChanged, "0"},  // no value reads as 0
        {"-", "5", kMul, Status::kChanged, "0"},
        {".", "5", kMul, Status::kChanged, "0"},
        {"100", "-4", kDiv, Status::kChanged, "-25"},
        // Beyond 32 bits the result is still exact.
        {"3000000000", "2", kMul, Status::kChanged, "6000000000"},
        {"9007199254740992", "1", kMul, Status::kChanged, "9007199254740992"},
        // Exact decimal arithmetic: every digit counts, and halves go up.
        {"9007199254740993", "2", kMul, Status::kChanged, "18014398509481986"},
        {"9007199254740993", "1", kMul, Status::kChanged, "9007199254740993"},
        {"1005", "1000.00", kDiv, Status::kChanged, "1.01"},
        {"0.125", "1.00", kMul, Status::kChanged, "0.13"},
        {"12.345", "1.00", kMul, Status::kChanged, "12.35"},
        {"-0.125", "1.00", kMul, Status::kChanged, "-0.12"},
        {"-0.004", "1.00", kMul, Status::kChanged, "0.00"},  // no "-" before a zero
        {"0.1", "3", kMul, Status::kChanged, "0"},
        {"1", "0.3", kDiv, Status::kChanged, "3.3"},
        {"123456789012345678901234567890", "10", kDiv, Status::kChanged,
         "12345678901234567890123456789"},
        {"1e3", "1", kMul, Status::kUnchanged, "1e3"},
        // Real: as many decimals as the number has.
        {"12346", "1000.00", kDiv, Status::kChanged, "12.35"},
        {"3", "0.5", kMul, Status::kChanged, "1.5"},
        {"2.5", "2.0", kMul, Status::kChanged, "5.0"},
        {"", "1000.00", kDiv, Status::kChanged, "0.00"},
        {"7", "2.", kDiv, Status::kChanged, "4"},  // 3.5 with no decimals
        {"1", "3.000", kDiv, Status::kChanged, "0.333"},
        // Not numbers: unchanged.
        {" 100", "2", kDiv, Status::kUnchanged, " 100"},
        {"10a", "2", kDiv, Status::kUnchanged, "10a"},
        {"100", "abc", kDiv, Status::kUnchanged, "100"},
        // Division by zero keeps the value; multiplying by zero is fine.
        {"100", "0", kDiv, Status::kDivisionByZero, "100"},
        {"100", "-", kDiv, Status::kDivisionByZero, "100"},
        {"100", ".", kDiv, Status::kDivisionByZero, "100"},
        {"100", "0.00", kDiv, Status::kDivisionByZero, "100"},
        {"100", "0", kMul, Status::kChanged, "0"},
        {"100", "0.0", kMul, Status::kChanged, "0.0"},
    };
    for (const Case& c : cases) {
        const NumberResult result = ConvertNumber(c.value, ParseNumberSpec(c.number), c.operation);
        EXPECT_EQ(result.status, c.status) << c.value << " " << c.number;
        // Checked for the refused cases too, since callers may rely on getting the old value back.
        EXPECT_EQ(result.text, c.text) << c.value << " " << c.number;
    }
}

TEST(ConvertNumberTest, HugeValues) {
    // Beyond the double range, exactly.
    const std::string huge = "1" + std::string(400, '0');
    // The value has 401 digits, while a double ends near 1.8 * 10^308. Halving 1 followed by 400
    // zeros gives 5 followed by 399.
    EXPECT_EQ(ConvertNumber(huge, ParseNumberSpec("2"), NumberOperation::kDivide).text,
              "5" + std::string(399, '0'));
    // The same quotient, with the one decimal that "2.0" asks for.
    EXPECT_EQ(ConvertNumber(huge, ParseNumberSpec("2.0"), NumberOperation::kDivide).text,
              "5" + std::string(399, '0') + ".0");
    // Beyond what is worth the work: left as it is.
    const std::string endless(kMaxDigits + 1, '7');
    const NumberResult tooLong =
        ConvertNumber(endless, ParseNumberSpec("2"), NumberOperation::kDivide);
    // One digit above the limit is refused before any arithmetic is done.
    EXPECT_EQ(tooLong.status, Status::kOutOfRange);
    EXPECT_EQ(tooLong.text, endless);
    // Many decimals are printed in full.
    const NumberResult many = ConvertNumber("1", ParseNumberSpec("1." + std::string(40, '0')),
                                            NumberOperation::kMultiply);
    // The quotient is 10^40, a 1 and forty zeros, and the point goes in after the first digit.
    EXPECT_EQ(many.text, "1." + std::string(40, '0'));
}

}  // namespace

}  // namespace morvane
