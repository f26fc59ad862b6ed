/*
 * Checks the loaders against small settings files written for each case, with a fake terminal link
 * that records the subscriptions. The tests go from the rules for one security, through the
 * messages and lists of one class, to the whole class table and its reload. Expected messages are
 * put together from the same message constants the loaders use, so a change of wording does not
 * break them. Calls recorded by the link add up within a test, so their order and number are
 * compared as one list.
 */
#include "strellix/settings/instrument_table.h"

#include <gtest/gtest.h>

#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/settings/test_files.h"
#include "strellix/terminal/fake_terminal_link.h"

namespace strellix {

namespace {

namespace msg = settings_messages;

// GoogleTest builds a new fixture for each test, so recorded calls and warnings do not pass from
// one test to the next.
class InstrumentTableTest : public ::testing::Test {
protected:
    strellix::FakeTerminalLink link_;
    SettingsWarnings warnings_;
};

// The smallest set of keys with which a security is accepted. It gives no quantities, so these
// securities load with a maximum of 0, which draws a warning but no rejection.
const char kPriceKeys[] =
    "SCALE=2\nMIN_BUY=100\nMAX_BUY=110\nMIN_SELL=105\nMAX_SELL=115\n"
    "STEP=0,01\n";

// Each row describes a class C with the single security S, so rejecting the security rejects the
// class too. In the last row the class gives only MIN_QTY=10: the security is filled to 10..0, an
// empty range, and is left out.
TEST_F(InstrumentTableTest, SecuritySectionDecidesWhetherTheSecurityIsUsable) {
    struct Case {
        const char* what;
        const char* securityKeys;  // the [C_S] section
        const char* classExtra;    // more lines of the [C] section
        bool accepted;
        // For a security without a positive QTY_SCALE the scale and step stay 0, and the bounds
        // are those of the class, or 0 when the class has none.
        int32_t minQty, maxQty, qtyScale;  // checked when accepted
        double qtyStep;
    } cases[] = {
        {"complete", "SCALE=2\nMIN_BUY=100\nMAX_BUY=110\nMIN_SELL=105\nMAX_SELL=115\nSTEP=0,01\n",
         "", true, 0, 0, 0, 0},
        {"SCALE -5 counts as given",
         "SCALE=-5\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n", "", true, 0, 0, 0, 0},
        {"SCALE -1 is missing", "SCALE=-1\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n",
         "", false, 0, 0, 0, 0},
        {"no SCALE", "MIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n", "", false, 0, 0, 0,
         0},
        {"no MAX_SELL", "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nSTEP=1\n", "", false, 0, 0, 0,
         0},
        {"no STEP", "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\n", "", false, 0, 0, 0,
         0},
        {"STEP 0", "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=0\n", "", false, 0,
         0, 0, 0},
        {"buy range reversed by 0.001",
         "SCALE=3\nMIN_BUY=1.001\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n", "", false, 0, 0, 0,
         0},
        {"sell range reversed by 0.001",
         "SCALE=3\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1.001\nMAX_SELL=1\nSTEP=1\n", "", false, 0, 0, 0,
         0},
        {"reversed within 0.0000001",
         "SCALE=3\nMIN_BUY=1.00000005\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n", "", true, 0, 0,
         0, 0},
        {"decimal quantities",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n"
         "QTY_SCALE=2\nQTY_STEP=0,25\nMIN_QTY=5\nMAX_QTY=50\n",
         "MIN_QTY=10\nMAX_QTY=20\n", true, 5, 50, 2, 0.25},
        {"QTY_SCALE without QTY_STEP",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\n"
         "STEP=1\nQTY_SCALE=2\nMIN_QTY=5\nMAX_QTY=50\n",
         "", false, 0, 0, 0, 0},
        {"QTY_SCALE with MIN_QTY below 0",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\n"
         "MAX_SELL=1\nSTEP=1\nQTY_SCALE=2\nQTY_STEP=1\nMIN_QTY=-2\nMAX_QTY=50\n",
         "", false, 0, 0, 0, 0},
        {"QTY_SCALE without MAX_QTY",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\n"
         "STEP=1\nQTY_SCALE=2\nQTY_STEP=1\nMIN_QTY=2\n",
         "", false, 0, 0, 0, 0},
        {"QTY_SCALE 0 leaves quantities to the class",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\n"
         "MIN_SELL=1\nMAX_SELL=1\nSTEP=1\nQTY_SCALE=0\nMIN_QTY=3\nMAX_QTY=4\n",
         "MIN_QTY=10\nMAX_QTY=20\n", true, 10, 20, 0, 0},
        {"class fills a zero minimum of a decimal security",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\n"
         "MIN_SELL=1\nMAX_SELL=1\nSTEP=1\nQTY_SCALE=1\nQTY_STEP=0,5\nMIN_QTY=0\nMAX_QTY=50\n",
         "MIN_QTY=10\n", true, 10, 50, 1, 0.5},
        // An empty quantity range or a quantity step of 0 would leave the generator nothing
        // to draw from: such a security is left out like any other unusable one.
        {"quantity range reversed",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\n"
         "STEP=1\nQTY_SCALE=2\nQTY_STEP=1\nMIN_QTY=9\nMAX_QTY=5\n",
         "", false, 0, 0, 0, 0},
        {"quantity step 0",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\nSTEP=1\n"
         "QTY_SCALE=2\nQTY_STEP=0\nMIN_QTY=1\nMAX_QTY=5\n",
         "", false, 0, 0, 0, 0},
        {"quantity step negative",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\nMAX_SELL=1\n"
         "STEP=1\nQTY_SCALE=2\nQTY_STEP=-1\nMIN_QTY=1\nMAX_QTY=5\n",
         "", false, 0, 0, 0, 0},
        {"class minimum above the class maximum",
         "SCALE=0\nMIN_BUY=1\nMAX_BUY=1\nMIN_SELL=1\n"
         "MAX_SELL=1\nSTEP=1\n",
         "MIN_QTY=10\n", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The extra lines must come before the [C_S] header, otherwise they would belong to the
        // security section instead of the class.
        std::string path = WriteTestFile(std::string("[C]\nSECS=S\nACCOUNT=A\n") + c.classExtra +
                                         "[C_S]\n" + c.securityKeys);
        ClassInfo info;
        std::string message;
        bool ok = LoadClass(path, "C", info, message, warnings_, &link_);
        EXPECT_EQ(ok, c.accepted) << c.what;
        if (!ok) {
            // SECS is given in each row, so the only message a rejected row may produce is the one
            // for a class without usable securities.
            EXPECT_EQ(message, std::string(msg::kNoSecurityBefore) + "C" + msg::kNoSecurityAfter)
                << c.what;
            continue;
        }
        // This has to be an ASSERT: the next line takes element 0 and must not run on an empty
        // list.
        ASSERT_EQ(info.securities.size(), 1u) << c.what;
        const SecurityInfo& s = info.securities[0];
        EXPECT_EQ(s.code, "S");
        EXPECT_EQ(s.minQty, c.minQty) << c.what;
        EXPECT_EQ(s.maxQty, c.maxQty) << c.what;
        EXPECT_EQ(s.qtyScale, c.qtyScale) << c.what;
        EXPECT_DOUBLE_EQ(s.qtyStep, c.qtyStep) << c.what;
    }
}

// Calls SecurityInfo::Load directly, without a class around it, and mixes "12,5" with "13.75" to
// show that both decimal marks are read in one section.
TEST_F(InstrumentTableTest, SecurityFieldsAreReadWithDecimalCommas) {
    std::string path = WriteTestFile(
        "[C_S]\nSCALE=-5\nMIN_BUY=12,5\nMAX_BUY=13.75\nMIN_SELL=12,25\nMAX_SELL=14\nSTEP=0,05\n");
    SecurityInfo s;
    ASSERT_TRUE(s.Load(path, "C_S"));
    EXPECT_EQ(s.scale, -5);
    EXPECT_DOUBLE_EQ(s.minBuy, 12.5);
    EXPECT_DOUBLE_EQ(s.maxBuy, 13.75);
    EXPECT_DOUBLE_EQ(s.minSell, 12.25);
    EXPECT_DOUBLE_EQ(s.maxSell, 14);
    EXPECT_DOUBLE_EQ(s.step, 0.05);
}

// One row for each way a class can fail. In the second row S has only SCALE and T has no section
// at all, so both are skipped and none is left. A missing and an empty ACCOUNT must give the same
// message.
TEST_F(InstrumentTableTest, ClassMessagesNameTheClass) {
    const std::string security = std::string("[C_S]\n") + kPriceKeys;
    struct Case {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"no SECS", "[C]\nACCOUNT=A\n" + security,
         std::string(msg::kNoSecsBefore) + "C" + msg::kNoSecsAfter},
        {"no usable security", "[C]\nSECS=S|T\nACCOUNT=A\n[C_S]\nSCALE=2\n",
         std::string(msg::kNoSecurityBefore) + "C" + msg::kNoSecurityAfter},
        {"no ACCOUNT", "[C]\nSECS=S\n" + security,
         std::string(msg::kNoAccountBefore) + "C" + msg::kNoAccountAfter},
        {"empty ACCOUNT", "[C]\nSECS=S\nACCOUNT=\n" + security,
         std::string(msg::kNoAccountBefore) + "C" + msg::kNoAccountAfter},
    };
    for (const Case& c : cases) {
        std::string path = WriteTestFile(c.content);
        ClassInfo info;
        std::string message;
        EXPECT_FALSE(LoadClass(path, "C", info, message, warnings_, &link_)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

// SBER is listed twice and must be loaded and subscribed once. BAD stops at its missing MIN_BUY,
// so it appears neither in the list nor among the subscriptions.
TEST_F(InstrumentTableTest, ClassListsKeepOrderAndDropRepeatedSecurities) {
    std::string path = WriteTestFile(
        std::string("[C]\nSECS=SBER|SBER|GAZP|BAD\nACCOUNT=L01||L02\nCLIENT_CODE=K1|K2\n") +
        "[C_SBER]\n" + kPriceKeys + "[C_GAZP]\n" + kPriceKeys + "[C_BAD]\nSCALE=1\n");
    ClassInfo info;
    std::string message;
    // An ASSERT, since the checks below index into the securities that this call fills.
    ASSERT_TRUE(LoadClass(path, "C", info, message, warnings_, &link_)) << message;
    ASSERT_EQ(info.securities.size(), 2u);
    EXPECT_EQ(info.securities[0].code, "SBER");
    EXPECT_EQ(info.securities[1].code, "GAZP");
    // The empty account between the two bars is kept, so positions in the list match those in the
    // file.
    EXPECT_EQ(info.accounts, (std::vector<std::string>{"L01", "", "L02"}));
    EXPECT_EQ(info.clientCodes, (std::vector<std::string>{"K1", "K2"}));
    // Only accepted securities are subscribed.
    EXPECT_EQ(link_.Calls(), (std::vector<std::string>{"SUBSCRIBE C SBER", "SUBSCRIBE C GAZP"}));

    // Without a subscriber (order statistics off) nothing is subscribed.
    link_.ClearCalls();
    // A second, empty object is needed because LoadClass appends securities to what it is given.
    ClassInfo again;
    ASSERT_TRUE(LoadClass(path, "C", again, message, warnings_, nullptr));
    EXPECT_TRUE(link_.Calls().empty());
}

// The section text as GetPrivateProfileSectionA returns it.
std::string_view Section(const char* text, size_t size) { return std::string_view(text, size); }

// Covers repeats within a line, repeats across lines, a line without '=', and a rejected class
// beside good ones, then a reload from a changed file into the same table.
TEST_F(InstrumentTableTest, ClassesKeepTheirFirstPlaceAndReloadsReplaceThem) {
    const std::string security = kPriceKeys;
    std::string path = WriteTestFile("[TQBR]\nSECS=SBER\nACCOUNT=L01\n[TQBR_SBER]\n" + security +
                                     "[SPBFUT]\nSECS=RIZ5\nACCOUNT=F01\n[SPBFUT_RIZ5]\n" +
                                     security + "[BAD]\nACCOUNT=X\n");
    std::vector<ClassInfo> table;
    std::string error;
    // The zeros are part of the data, so the length comes from sizeof less the literal's own
    // terminator; a length found by searching for '\0' would end after the first line.
    const char lines[] = "a=TQBR|SPBFUT|TQBR\0no equals sign\0b=TQBR|BAD\0";
    // The result is true although BAD is rejected, because the table holds two classes. The
    // rejection shows only in the error text.
    ASSERT_TRUE(
        LoadClasses(path, Section(lines, sizeof lines - 1), table, error, warnings_, &link_));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].code, "TQBR");
    EXPECT_EQ(table[1].code, "SPBFUT");
    EXPECT_EQ(error, std::string(msg::kNoSecsBefore) + "BAD" + msg::kNoSecsAfter + "\n");
    // TQBR is read twice (once per line), SPBFUT once.
    EXPECT_EQ(link_.Calls(),
              (std::vector<std::string>{"SUBSCRIBE TQBR SBER", "SUBSCRIBE SPBFUT RIZ5",
                                        "SUBSCRIBE TQBR SBER"}));

    // A reload replaces entries in place and keeps classes no longer listed.
    std::string changed =
        WriteTestFile("[SPBFUT]\nSECS=RIZ5\nACCOUNT=F02\n[SPBFUT_RIZ5]\n" + security);
    const char only[] = "x=SPBFUT\0";
    // LoadClasses appends to the error text, so the message about BAD would otherwise still be
    // there at the last check.
    error.clear();
    ASSERT_TRUE(
        LoadClasses(changed, Section(only, sizeof only - 1), table, error, warnings_, &link_));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].code, "TQBR");
    EXPECT_EQ(table[1].code, "SPBFUT");
    // The new account proves that the SPBFUT entry was replaced, while TQBR, which the changed
    // file does not have, keeps its place in front.
    EXPECT_EQ(table[1].accounts, std::vector<std::string>{"F02"});
    EXPECT_EQ(error, "");
}

// A section without lines is a failure without any message, since no class was tried. A listed
// class that cannot be used fails with its own message; here S has no [BAD_S] section.
TEST_F(InstrumentTableTest, NoClassAtAllFails) {
    std::string path = WriteTestFile("[BAD]\nSECS=S\n");
    std::vector<ClassInfo> table;
    std::string error;
    EXPECT_FALSE(LoadClasses(path, Section("", 0), table, error, warnings_, &link_));
    EXPECT_EQ(error, "");
    const char lines[] = "a=BAD\0";
    EXPECT_FALSE(
        LoadClasses(path, Section(lines, sizeof lines - 1), table, error, warnings_, &link_));
    EXPECT_EQ(error, std::string(msg::kNoSecurityBefore) + "BAD" + msg::kNoSecurityAfter + "\n");
    EXPECT_TRUE(table.empty());
}

}  // namespace

}  // namespace strellix
