/*
 * Checks the order text that ClassInfo::BuildNewOrder makes, both against a plain snprintf version
 * of the same job and against texts and field values written into the tests. Both generators draw
 * from the state that Srand sets, so a comparison seeds it with the same value before each side.
 * The draws come in a fixed order: security, account, client code if the class has any, side,
 * quantity, price. A draw added, dropped or moved changes what follows it. The later tests build
 * many texts from one seed, cut out single fields and compare the set of values seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"

namespace strellix {

namespace {

using strellix::platform::Srand;

// The defaults for qtyScale and qtyStep describe whole-number quantities: with qtyScale 0 the
// quantity is drawn from minQty..maxQty by ones and qtyStep is not used.
SecurityInfo Security(const char* code, double minBuy, double maxBuy, double minSell,
                      double maxSell, double step, int32_t scale, int32_t minQty, int32_t maxQty,
                      int32_t qtyScale = 0, double qtyStep = 0) {
    SecurityInfo s;
    s.code = code;
    s.minBuy = minBuy;
    s.maxBuy = maxBuy;
    s.minSell = minSell;
    s.maxSell = maxSell;
    s.step = step;
    s.scale = scale;
    s.minQty = minQty;
    s.maxQty = maxQty;
    s.qtyScale = qtyScale;
    s.qtyStep = qtyStep;
    return s;
}

ClassInfo Class(const char* code, std::vector<SecurityInfo> securities,
                std::vector<std::string> accounts, std::vector<std::string> clientCodes) {
    ClassInfo c;
    c.code = code;
    c.securities = std::move(securities);
    c.accounts = std::move(accounts);
    c.clientCodes = std::move(clientCodes);
    return c;
}

// Whole-number quantities with cents prices, decimal quantities, and a security without
// quantities whose negative SCALE prints six decimals; an empty client code item and the
// own account, which drops the client code.
ClassInfo MixedClass() {
    // The buy and sell ranges of SBER and LKOH differ, so a price taken from the wrong side can
    // show in the expected texts. LKOH has a single buy price but 199 sell prices, 7001.0 to
    // 7100.0 by 0.5.
    return Class("TQBR",
                 {Security("SBER", 250.0, 260.0, 255.5, 265.0, 0.01, 2, 1, 100),
                  Security("GAZP", 150.0, 151.0, 150.0, 151.0, 0.5, 1, 1, 10, 2, 0.25),
                  Security("LKOH", 7000.0, 7000.0, 7001.0, 7100.0, 0.5, -3, 0, 0)},
                 {"L01-00000F00", "S01-00000F00"}, {"C1", "C2", ""});
}

// Seeds once and lets the random sequence run on through all n orders, so each text depends on how
// many draws the earlier ones took. The same string is passed every time, so BuildNewOrder has to
// replace its contents, not append.
std::vector<std::string> Build(const ClassInfo& c, uint32_t seed, uint32_t firstId, int n) {
    Srand(seed);
    std::vector<std::string> texts;
    std::string text;
    for (int i = 0; i < n; ++i) {
        c.BuildNewOrder(firstId + i, text);
        texts.push_back(text);
    }
    return texts;
}

// The generator as it was first written, entirely through the C formats; the generator must
// give the same bytes for every class and seed.
void ReferenceBuildNewOrder(const ClassInfo& c, uint32_t transId, std::string& text) {
    using strellix::platform::Rand;
    // Number of whole steps in a span, rounded to the nearest: 9.5 / 0.01 gives 950 even if the
    // division lands slightly below it. The negated test also sends NaN to 0. The cap is one below
    // INT32_MAX because callers compute steps + 1.
    auto gridSteps = [](double span, double step) {
        double steps = std::floor(span / step + 0.5);
        if (!(steps >= 0)) return int32_t{0};
        if (steps > INT32_MAX - 1) return int32_t{INT32_MAX - 1};
        return static_cast<int32_t>(steps);
    };
    const SecurityInfo& security = c.securities[Rand() % static_cast<int32_t>(c.securities.size())];
    const char* account = c.accounts[Rand() % static_cast<int32_t>(c.accounts.size())].c_str();
    const char* clientCode = "";
    // No draw is made for an empty list, so such a class uses five draws per order instead of six.
    // An empty string in the list still costs its draw.
    if (!c.clientCodes.empty()) {
        clientCode = c.clientCodes[Rand() % static_cast<int32_t>(c.clientCodes.size())].c_str();
    }
    // An empty code counts the same whether the list is empty or an empty item was drawn. The
    // account draw has already been made by then, so replacing the account does not shift the
    // later draws.
    if (*clientCode == '\0' && c.code == "EQBR") account = "S01-00000F00";
    if (std::strcmp(account, "S01-00000F00") == 0) clientCode = "";
    // An even draw is a sell. This also picks which price range is used below.
    const bool sell = Rand() % 2 == 0;
    char quantity[64];
    if (security.qtyScale == 0) {
        // Widened to 64 bits because INT32_MAX - 0 + 1 does not fit in 32. A maxQty below minQty
        // would give a range of zero or less, which cannot be a divisor; it becomes 1, so the
        // quantity is minQty.
        int64_t range = static_cast<int64_t>(security.maxQty) - security.minQty + 1;
        if (range < 1) range = 1;
        long value = static_cast<long>(security.minQty + Rand() % range);
        // A precision of zero makes the C format print nothing at all for the value 0, so a
        // security with quantities 0..0 gets "QUANTITY=;". Other values print as usual.
        std::snprintf(quantity, sizeof quantity, "%.ld", value);
    } else {
        int32_t steps =
            gridSteps(static_cast<double>(security.maxQty) - security.minQty, security.qtyStep);
        int32_t k = Rand() % (steps + 1);
        double value = security.minQty + k * security.qtyStep;
        // A negative precision counts as none given, which means six decimals. A text longer than
        // 63 characters is cut to fit the array, and the generator under test has to cut it at the
        // same place.
        std::snprintf(quantity, sizeof quantity, "%.*lf", static_cast<int>(security.qtyScale),
                      value);
    }
    const double minPrice = sell ? security.minSell : security.minBuy;
    const double maxPrice = sell ? security.maxSell : security.maxBuy;
    int32_t steps = gridSteps(maxPrice - minPrice, security.step);
    int32_t k = Rand() % (steps + 1);
    char price[64];
    // The price is computed as minimum plus k steps, not by adding the step k times, which would
    // gather rounding errors and could change the last printed digit.
    std::snprintf(price, sizeof price, "%.*lf", static_cast<int>(security.scale),
                  minPrice + k * security.step);
    char buffer[1024];
    int length = std::snprintf(
        buffer, sizeof buffer,
        "TRANS_ID=%lu; ACTION=NEW_ORDER; CLASSCODE=%s; SECCODE=%s; OPERATION=%s; PRICE=%s; "
        "ACCOUNT=%s; QUANTITY=%s; CLIENT_CODE=%s; COMMENT=%lu",
        static_cast<unsigned long>(transId), c.code.c_str(), security.code.c_str(),
        sell ? "S" : "B", price, account, quantity, clientCode,
        static_cast<unsigned long>(transId));
    // snprintf returns the length the full text would have had, not what it stored, so a long text
    // must be limited to the 1023 characters really in the buffer before assign reads them.
    if (length < 0) length = 0;
    if (length > static_cast<int>(sizeof buffer) - 1) length = sizeof buffer - 1;
    text.assign(buffer, static_cast<size_t>(length));
}

// A class drawn from `random`: prices of every size and sign, steps that land on and beside
// halfway cases (0.125 with two decimals, 0.005, thirds), precisions from none to more than
// a price text holds, quantities whole and decimal, long names, the own account and EQBR.
ClassInfo RandomClass(std::mt19937& random) {
    // Takes one value from the engine per call. Values listed more than once are drawn more often:
    // two decimals come up in 3 of 17 draws.
    auto pick = [&](auto const& values) { return values[random() % std::size(values)]; };
    const double bases[] = {0,      0.001, 0.5,        1,     99.995, 100,       250.125,
                            7000.5, 1e6,   123456.789, 1e9,   5e11,   1.0995e12, 3e15,
                            -0.004, -1,    -250.125,   2.675, 1.005,  0.125,     1e-9};
    const double steps[] = {0.01, 0.5, 0.125, 0.005, 0.0001, 1, 3, 1.0 / 3, 0.1, 0.25, 1e-7, 7.5};
    const int32_t scales[] = {-1, 0, 0, 1, 2, 2, 2, 3, 4, 6, 8, 9, 10, 12, 17, 25, 70};
    const int32_t quantities[] = {0, 1, 10, 100, 1000000, INT32_MAX - 100, INT32_MAX};
    const double qtySteps[] = {0.25, 0.5, 0.01, 0.005, 1, 0.125, 1.0 / 3};
    const int32_t qtyScales[] = {0, 0, 0, 1, 2, 3, 9, 12, -1, 30};
    const char* codes[] = {"SBER", "GAZP", "X", "", "LONG-SECURITY-CODE-0123456789"};

    ClassInfo c;
    c.code = random() % 4 == 0 ? "EQBR" : pick(std::array<const char*, 3>{"TQBR", "SPBFUT", "Q"});
    const int securityCount = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < securityCount; ++i) {
        SecurityInfo s;
        s.code = pick(codes);
        s.step = pick(steps);
        s.scale = pick(scales);
        s.minBuy = pick(bases);
        // Up to 39999 steps, so some grids are larger than the 32768 different values a single
        // draw can give.
        s.maxBuy = s.minBuy + s.step * static_cast<double>(random() % 40000);
        s.minSell = pick(bases);
        // About one sell range in eight ends a hair below its start. The step count must then come
        // out as 0, not negative; with a step of 1e-7 the quotient is near -0.5, right at the edge
        // of the rounding.
        s.maxSell = s.minSell + (random() % 8 == 0 ? -0.00000005 : s.step * (random() % 100));
        s.minQty = pick(quantities);
        // Added in 64 bits and then limited, since minQty may already be INT32_MAX.
        s.maxQty = static_cast<int32_t>(std::min<int64_t>(
            INT32_MAX, int64_t{s.minQty} + static_cast<int64_t>(random() % 1000)));
        s.qtyScale = pick(qtyScales);
        s.qtyStep = pick(qtySteps);
        c.securities.push_back(s);
    }
    // The 300-character account and the 500-character client code, together with a long price and
    // quantity, can take a text past 1023 characters, so the cut is compared too.
    const std::string accounts[] = {"L01-00000F00", "S01-00000F00", "A", std::string(300, 'a')};
    const std::string clients[] = {"C1", "", "CLIENT-0002", std::string(500, 'c')};
    const int accountCount = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < accountCount; ++i) c.accounts.push_back(pick(accounts));
    const int clientCount = static_cast<int>(random() % 3);
    for (int i = 0; i < clientCount; ++i) c.clientCodes.push_back(pick(clients));
    return c;
}

TEST(NewOrderTest, SameBytesAsTheCFormatsForRandomClassesAndSeeds) {
    // The standard fixes the output of mt19937 for a given seed, so the round and text numbers of
    // a failure lead back to the same class and order on the next run.
    std::mt19937 random(20240611);
    std::string text;
    std::string expected;
    for (int round = 0; round < 400; ++round) {
        const ClassInfo c = RandomClass(random);
        const uint32_t seed = static_cast<uint32_t>(random());
        // Every fifth round uses ids near the top of the 32-bit range, which would print as
        // negative numbers if treated as signed.
        const uint32_t firstId = round % 5 == 0 ? 4294967000u : static_cast<uint32_t>(random());
        for (int i = 0; i < 200; ++i) {
            // Each text gets its own seed, set once for each generator, so both start from the
            // same state whatever the previous text used up.
            Srand(seed + static_cast<uint32_t>(i));
            ReferenceBuildNewOrder(c, firstId + static_cast<uint32_t>(i), expected);
            Srand(seed + static_cast<uint32_t>(i));
            c.BuildNewOrder(firstId + static_cast<uint32_t>(i), text);
            ASSERT_EQ(text, expected) << "round " << round << ", text " << i;
        }
    }
}

// Prices on either side of a halfway case, as the nearest doubles give them: the decimal
// rounding of the exact binary value decides, as in the C library.
TEST(NewOrderTest, PricesNearHalfwayCasesRoundAsTheCFormats) {
    const double values[] = {
        0.125, 0.375, 2.675,     1.005,     1.015, 100.125,         0.0005,          0.5,
        1.5,   2.5,   1e-7,      99.9999,   0,     1099511627775.5, 1099511627776.5, 4.35,
        0.045, 8.345, 1234.5675, 1e15 + 0.5};
    for (double base : values) {
        // For 0.125 with two decimals, the double just below prints 0.12 and the one just above
        // 0.13; the middle one is an exact tie. For 0 the lower neighbour is 0 itself.
        for (double value : {std::nextafter(base, 0.0), base, std::nextafter(base, 1e300)}) {
            for (int32_t scale : {-1, 0, 1, 2, 3, 6, 9}) {
                // Minimum and maximum are equal on both sides, so the grid has no steps and the
                // price is exactly `value`, whatever is drawn.
                ClassInfo c =
                    Class("TQBR", {Security("A", value, value, value, value, 1, scale, 1, 1)},
                          {"L01"}, {});
                Srand(3);
                std::string expected;
                ReferenceBuildNewOrder(c, 1, expected);
                Srand(3);
                std::string text;
                c.BuildNewOrder(1, text);
                EXPECT_EQ(text, expected) << value << " with scale " << scale;
            }
        }
    }
}

// Expected texts worked out independently of this code from the draw order and the C
// formats, with the classic generator (state = state * 214013 + 2531011).
TEST(NewOrderTest, SeededGeneratorGivesTheExpectedTransactions) {
    const std::vector<std::string> seed1 = {
        "TRANS_ID=1000; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=LKOH; OPERATION=S; "
        "PRICE=7002.500000; ACCOUNT=S01-00000F00; QUANTITY=; CLIENT_CODE=; COMMENT=1000",
        "TRANS_ID=1001; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=SBER; OPERATION=S; "
        "PRICE=261.16; ACCOUNT=L01-00000F00; QUANTITY=6; CLIENT_CODE=C2; COMMENT=1001",
        "TRANS_ID=1002; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=GAZP; OPERATION=B; "
        "PRICE=151.0; ACCOUNT=S01-00000F00; QUANTITY=9.75; CLIENT_CODE=; COMMENT=1002",
        "TRANS_ID=1003; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=SBER; OPERATION=S; "
        "PRICE=257.03; ACCOUNT=L01-00000F00; QUANTITY=3; CLIENT_CODE=C1; COMMENT=1003",
        "TRANS_ID=1004; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=GAZP; OPERATION=S; "
        "PRICE=151.0; ACCOUNT=L01-00000F00; QUANTITY=9.50; CLIENT_CODE=C1; COMMENT=1004",
        "TRANS_ID=1005; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=LKOH; OPERATION=S; "
        "PRICE=7007.000000; ACCOUNT=L01-00000F00; QUANTITY=; CLIENT_CODE=; COMMENT=1005",
    };
    const std::vector<std::string> seed4242 = {
        "TRANS_ID=1000; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=GAZP; OPERATION=B; "
        "PRICE=151.0; ACCOUNT=S01-00000F00; QUANTITY=5.25; CLIENT_CODE=; COMMENT=1000",
        "TRANS_ID=1001; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=GAZP; OPERATION=B; "
        "PRICE=151.0; ACCOUNT=S01-00000F00; QUANTITY=8.00; CLIENT_CODE=; COMMENT=1001",
        "TRANS_ID=1002; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=GAZP; OPERATION=S; "
        "PRICE=150.5; ACCOUNT=L01-00000F00; QUANTITY=2.25; CLIENT_CODE=C1; COMMENT=1002",
        "TRANS_ID=1003; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=SBER; OPERATION=B; "
        "PRICE=254.55; ACCOUNT=S01-00000F00; QUANTITY=60; CLIENT_CODE=; COMMENT=1003",
        "TRANS_ID=1004; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=SBER; OPERATION=B; "
        "PRICE=259.43; ACCOUNT=S01-00000F00; QUANTITY=49; CLIENT_CODE=; COMMENT=1004",
        "TRANS_ID=1005; ACTION=NEW_ORDER; CLASSCODE=TQBR; SECCODE=GAZP; OPERATION=B; "
        "PRICE=150.0; ACCOUNT=L01-00000F00; QUANTITY=1.00; CLIENT_CODE=C1; COMMENT=1005",
    };
    ClassInfo c = MixedClass();
    // Seed 1 starts with the draws 41, 18467, 6334, 26500, 19169, 15724. 41 % 3 = 2 picks LKOH,
    // 18467 % 2 = 1 the own account, 6334 % 3 = 1 picks C2, which that account drops, and the even
    // 26500 means sell. The quantity is 0 and prints empty; 15724 % 199 = 3 gives 7001 + 3 * 0.5 =
    // 7002.5.
    EXPECT_EQ(Build(c, 1, 1000, 6), seed1);
    EXPECT_EQ(Build(c, 4242, 1000, 6), seed4242);
}

// The value of "KEY=" in a transaction text, up to the next ';'.
std::string Field(const std::string& text, const std::string& key) {
    // The key must stand at the start of the text or after "; ", so that a key which is the tail
    // of another, as CODE is of CLASSCODE, does not match inside it.
    size_t at = text.rfind(key + "=", 0) == 0 ? 0 : text.find("; " + key + "=");
    // Differs from the empty string, so a field that is absent is not taken for one with an empty
    // value.
    if (at == std::string::npos) return "<missing>";
    size_t start = text.find('=', at) + 1;
    size_t end = text.find(';', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The distinct values of one field over n orders. A test that expects several values needs n large
// enough for each of them to be drawn.
std::set<std::string> Values(const ClassInfo& c, const std::string& key, int n) {
    std::set<std::string> values;
    for (const std::string& text : Build(c, 99, 1, n)) values.insert(Field(text, key));
    return values;
}

TEST(NewOrderTest, OwnAccountRulesOfTheEqbrClass) {
    // Without client codes every EQBR order goes to the own account.
    ClassInfo noClients =
        Class("EQBR", {Security("A", 1, 1, 1, 1, 1, 0, 1, 1)}, {"L01-1", "L01-2"}, {});
    // The own account is not in this class's list, so it can only come from the EQBR rule.
    EXPECT_EQ(Values(noClients, "ACCOUNT", 50), std::set<std::string>{"S01-00000F00"});
    EXPECT_EQ(Values(noClients, "CLIENT_CODE", 50), std::set<std::string>{""});

    // With client codes the class keeps its accounts; the own account goes without one.
    ClassInfo withClients =
        Class("EQBR", {Security("A", 1, 1, 1, 1, 1, 0, 1, 1)}, {"L01-1", "S01-00000F00"}, {"C1"});
    for (const std::string& text : Build(withClients, 7, 1, 50)) {
        if (Field(text, "ACCOUNT") == "S01-00000F00") {
            EXPECT_EQ(Field(text, "CLIENT_CODE"), "") << text;
        } else {
            EXPECT_EQ(Field(text, "ACCOUNT"), "L01-1") << text;
            EXPECT_EQ(Field(text, "CLIENT_CODE"), "C1") << text;
        }
    }
    // Another class without client codes keeps its own accounts.
    ClassInfo other = Class("TQBR", {Security("A", 1, 1, 1, 1, 1, 0, 1, 1)}, {"L01-1"}, {});
    EXPECT_EQ(Values(other, "ACCOUNT", 20), std::set<std::string>{"L01-1"});
}

TEST(NewOrderTest, PricesAndQuantitiesStayOnTheirGrid) {
    struct Case {
        const char* what;
        SecurityInfo security;
        const char* key;
        std::set<std::string> values;
    } cases[] = {
        {"half steps with two decimals",
         Security("A", 100, 101, 100, 101, 0.5, 2, 1, 1),
         "PRICE",
         {"100.00", "100.50", "101.00"}},
        {"one price", Security("A", 99.5, 99.5, 99.5, 99.5, 0.1, 1, 1, 1), "PRICE", {"99.5"}},
        {"scale 0 has no decimal point",
         Security("A", 10, 12, 10, 12, 1, 0, 1, 1),
         "PRICE",
         {"10", "11", "12"}},
        {"one quantity", Security("A", 1, 1, 1, 1, 1, 0, 7, 7), "QUANTITY", {"7"}},
        {"no quantity prints empty", Security("A", 1, 1, 1, 1, 1, 0, 0, 0), "QUANTITY", {""}},
        {"whole quantities", Security("A", 1, 1, 1, 1, 1, 0, 2, 4), "QUANTITY", {"2", "3", "4"}},
        {"decimal quantities",
         Security("A", 1, 1, 1, 1, 1, 0, 1, 2, 1, 0.5),
         "QUANTITY",
         {"1.0", "1.5", "2.0"}},
    };
    // The sets must be equal, so a value off the grid fails and so does a grid value that never
    // appears in 300 orders. Buy and sell ranges are the same in each case, which keeps the drawn
    // side from mattering.
    for (const Case& c : cases) {
        ClassInfo cls = Class("TQBR", {c.security}, {"L01"}, {});
        EXPECT_EQ(Values(cls, c.key, 300), c.values) << c.what;
    }
}

TEST(NewOrderTest, DrawsNeverReachTheUpperStepsOfAHugeGrid) {
    // 100000 steps of 1: the draws (0..32767) reach only the first 32768 prices.
    ClassInfo cls = Class("TQBR", {Security("A", 0, 100000, 0, 100000, 1, 0, 1, 1)}, {"L01"}, {});
    double highest = 0;
    for (const std::string& price : Values(cls, "PRICE", 20000)) {
        highest = std::max(highest, std::stod(price));
    }
    // A draw modulo 100001 is the draw itself, so the highest price possible is 32767. The lower
    // bound shows that the draws do spread over the range and do not stay near zero.
    EXPECT_LE(highest, 32767);
    EXPECT_GT(highest, 30000);
}

TEST(NewOrderTest, TransIdIsPrintedUnsigned) {
    ClassInfo cls = Class("TQBR", {Security("A", 1, 1, 1, 1, 1, 0, 1, 1)}, {"L01"}, {});
    // 3000000000 is above INT32_MAX; read as a signed 32-bit number it would print as -1294967296.
    std::vector<std::string> texts = Build(cls, 1, 3000000000u, 1);
    EXPECT_EQ(texts[0].rfind("TRANS_ID=3000000000; ", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("; COMMENT=3000000000"), std::string::npos) << texts[0];
}

TEST(NewOrderTest, LongTextIsCutAt1023Characters) {
    ClassInfo cls =
        Class("TQBR", {Security("A", 1, 1, 1, 1, 1, 0, 1, 1)}, {std::string(1023, 'a')}, {});
    std::vector<std::string> texts = Build(cls, 1, 1, 1);
    ASSERT_EQ(texts[0].size(), 1023u);
    // The account alone is 1023 characters and other fields precede it, so the cut falls inside it
    // and the last character kept is one of its letters.
    EXPECT_EQ(texts[0].back(), 'a');
}

}  // namespace

}  // namespace strellix
