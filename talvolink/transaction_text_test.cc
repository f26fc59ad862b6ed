/*
 * Checks ParseTransaction from the outside, through the filled Transaction and the error text.
 * Accepted texts are compared field by field, and prices also byte by byte with what
 * std::from_chars gives, over hand-picked forms and a repeatable random set. Refused texts form a
 * table of Malformed rows, run by one parameterized test that looks for a part of the message.
 * Each parse gets its own Transaction and error string, so no state passes between cases.
 */
#include "talvolink/transaction_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace talvolink {
namespace {

// CLIENT_CODE has an empty value and still does not count as missing: KeyOf maps it to kKeyCount,
// and the pair is dropped before its value is looked at. TRANS_ID is the largest value that fits
// 32 bits.
TEST(TransactionText, ReadsANewOrderAsTheLoadGeneratorWritesIt) {
    Transaction t;
    std::string error;
    ASSERT_TRUE(ParseTransaction(
        "TRANS_ID=4294967295; ACTION=NEW_ORDER; CLASSCODE=EQBR; SECCODE=SBER; OPERATION=S; "
        "PRICE=101.50; ACCOUNT=S01-00000F00; QUANTITY=10; CLIENT_CODE=; COMMENT=4294967295",
        t, error))
        << error;
    EXPECT_EQ(t.transId, 4294967295u);
    EXPECT_EQ(t.action, Action::kNewOrder);
    EXPECT_EQ(t.classCode, "EQBR");
    EXPECT_EQ(t.securityCode, "SBER");
    EXPECT_TRUE(t.isSell);
    EXPECT_DOUBLE_EQ(t.price, 101.5);
    EXPECT_DOUBLE_EQ(t.quantity, 10);
}

// The double ';' gives an empty pair, which the parser skips, and the last ';' leaves an empty
// rest, which ends its loop. ORDER_KEY is 2^64-1, the largest value the field holds.
TEST(TransactionText, ReadsAKillWithLooseSpacingAndCase) {
    Transaction t;
    std::string error;
    ASSERT_TRUE(
        ParseTransaction("  trans_id = 7 ;;action=kill_order; CLASSCODE=TQBR;"
                         "ORDER_KEY=18446744073709551615;",
                         t, error))
        << error;
    EXPECT_EQ(t.transId, 7u);
    EXPECT_EQ(t.action, Action::kKillOrder);
    EXPECT_EQ(t.classCode, "TQBR");
    EXPECT_EQ(t.orderKey, 18446744073709551615ull);
}

TEST(TransactionText, AcceptsOtherNumberForms) {
    Transaction t;
    std::string error;
    ASSERT_TRUE(
        ParseTransaction("TRANS_ID=0; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; "
                         "OPERATION=b; PRICE=-0.5; QUANTITY=2.25",
                         t, error))
        << error;
    EXPECT_FALSE(t.isSell);
    EXPECT_DOUBLE_EQ(t.price, -0.5);
    EXPECT_DOUBLE_EQ(t.quantity, 2.25);
}

// Prices and quantities are read without from_chars where the arithmetic is exact; every
// value must still be the very double from_chars gives, whatever the form.
TEST(TransactionText, NumbersAreTheDoublesFromChars) {
    // The count of digits, leading zeros included, picks the path: up to 15 go through the
    // division, more go to from_chars. So 123456789012345 is divided by 1, while 1234567890123456
    // and the long forms ending in 01 fall back. 9007199254740993 is 2^53+1, which no double
    // holds, so it must be rounded.
    std::vector<std::string> numbers = {"0",
                                        "-0",
                                        "-0.0",
                                        "5.",
                                        ".5",
                                        "-.25",
                                        "101.50",
                                        "0.1",
                                        "123456789012345",
                                        "1234567890123456",
                                        "9007199254740993",
                                        "0.0000000000000000000001",
                                        "0.00000000000000000000001",
                                        "1.7976931348623157",
                                        "99999999999999999999999999",
                                        "3.14159265358979323846"};
    // The fixed seed makes a failing number come up again on the next run.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        // At most 8 digits, so every generated number takes the division path.
        const std::string digits = std::to_string(random() % 100000000);
        // The point may fall before the first digit or after the last: 1234 gives .1234 at 0,
        // 1.234 at 1 and 1234. at 4.
        const size_t point = random() % (digits.size() + 1);
        const bool withPoint = random() % 4 != 0;
        const bool negative = random() % 3 == 0;
        std::string n = negative ? "-" : "";
        n.append(digits, 0, point);
        if (withPoint) n.push_back('.');
        n.append(digits, point);
        numbers.push_back(n);
    }
    for (const std::string& number : numbers) {
        Transaction t;
        std::string error;
        ASSERT_TRUE(
            ParseTransaction("TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; "
                             "OPERATION=B; QUANTITY=1; PRICE=" +
                                 number,
                             t, error))
            << number << ": " << error;
        double expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        // Bytes are compared because == treats -0.0 and 0.0 as equal, and the sign of "-0" has to
        // survive.
        EXPECT_EQ(std::memcmp(&t.price, &expected, sizeof expected), 0)
            << number << " read as " << t.price << ", from_chars gives " << expected;
    }
}

struct Malformed {
    const char* text;
    const char* reason;  // expected part of the message
};

class TransactionTextMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(TransactionTextMalformed, IsRefusedWithItsReason) {
    Transaction t;
    std::string error;
    EXPECT_FALSE(ParseTransaction(GetParam().text, t, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // With start 0, rfind can match only at the front, so the prefix added by Fail must open the
    // message.
    EXPECT_EQ(error.rfind("Wrong transaction: ", 0), 0u) << error;
}

// Starts with ';' to close the ACTION value it is appended to.
constexpr char kOrderTail[] = "; CLASSCODE=C; SECCODE=S; OPERATION=B; PRICE=1; QUANTITY=1";

// Rows may leave out later keys because parsing stops at the first fault. All pairs are split
// before any value is checked, so the row with two TRANS_ID reports the repeat although CLASSCODE
// is absent too. The checks then run in a fixed order, TRANS_ID, ACTION, CLASSCODE and the keys of
// that action, which decides the reason a row must expect.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionTextMalformed,
    testing::Values(
        Malformed{"", "TRANS_ID is missing"},
        Malformed{"ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; PRICE=1; QUANTITY=1",
                  "TRANS_ID is missing"},
        Malformed{"TRANS_ID=; ACTION=NEW_ORDER", "TRANS_ID is missing"},
        Malformed{"TRANS_ID=-5; ACTION=NEW_ORDER", "TRANS_ID '-5' is not a whole number"},
        Malformed{"TRANS_ID=4294967296; ACTION=NEW_ORDER", "TRANS_ID '4294967296'"},
        Malformed{"TRANS_ID=12x; ACTION=NEW_ORDER", "TRANS_ID '12x'"},
        Malformed{"TRANS_ID=1; CLASSCODE=C", "ACTION is missing"},
        Malformed{"TRANS_ID=1; ACTION=MOVE_ORDERS; CLASSCODE=C", "unknown ACTION 'MOVE_ORDERS'"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; SECCODE=S", "CLASSCODE is missing"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; OPERATION=B; PRICE=1; QUANTITY=1",
                  "SECCODE is missing"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; PRICE=1; QUANTITY=1",
                  "OPERATION is missing"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=X; PRICE=1",
                  "OPERATION 'X' is neither B nor S"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; "
                  "QUANTITY=1",
                  "PRICE is missing"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; "
                  "PRICE=1,5; QUANTITY=1",
                  "PRICE '1,5' is not a number"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; "
                  "PRICE=1e3; QUANTITY=1",
                  "PRICE '1e3'"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; "
                  "PRICE=nan; QUANTITY=1",
                  "PRICE 'nan'"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; "
                  "PRICE=1; QUANTITY=",
                  "QUANTITY is missing"},
        Malformed{"TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=C; SECCODE=S; OPERATION=B; "
                  "PRICE=1; QUANTITY=-3",
                  "QUANTITY '-3' is not a number"},
        Malformed{"TRANS_ID=1; ACTION=KILL_ORDER; CLASSCODE=C", "ORDER_KEY is missing"},
        Malformed{"TRANS_ID=1; ACTION=KILL_ORDER; CLASSCODE=C; ORDER_KEY=-1",
                  "ORDER_KEY '-1' is not an order number"},
        Malformed{"TRANS_ID=1; TRANS_ID=2; ACTION=NEW_ORDER", "TRANS_ID is given twice"},
        Malformed{"TRANS_ID=1; ACTION NEW_ORDER", "'ACTION NEW_ORDER' is not KEY=VALUE"},
        Malformed{"TRANS_ID=1; =NEW_ORDER", "has no key"}));

TEST(TransactionText, QuotesAtMostFortyCharactersOfABadValue) {
    Transaction t;
    std::string error;
    const std::string longAction(100, 'Z');
    EXPECT_FALSE(ParseTransaction("TRANS_ID=1; ACTION=" + longAction + kOrderTail, t, error));
    // Both quotes are part of the search, so exactly 40 letters must stand before the dots.
    EXPECT_NE(error.find("'" + std::string(40, 'Z') + "...'"), std::string::npos) << error;
}

}  // namespace
}  // namespace talvolink
