/*
 * Runs the approaches against a real registry and checks the sequence of turns as well as the
 * texts and records they leave. The sequence tests fill the registry with AddActive, let Turns
 * stand in for the sending loop and compare a string with one letter per turn. No reply is ever
 * delivered, so new orders stay in the sent list and the active count only falls while turns run.
 * Tests of exact texts, single draws or locking call the approach or FormatKillOrder directly.
 */
#include "strellix/tracking/send_trans_approach.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"
#include "strellix/settings/settings_block.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/tracking_test_support.h"

namespace strellix {
namespace {

using strellix::testing_support::TestClass;

class ApproachTest : public ::testing::Test {
protected:
    // nextOrder_ keeps rising across calls, even after the registry is cleared, so no id or order
    // number repeats within a test. The numbers start at 5000000001, beyond 32 bits.
    void AddActive(int n) {
        ExclusiveLock lock(registry_);
        for (int i = 0; i < n; ++i) {
            ActiveOrder order;
            order.transId = 100 + nextOrder_;
            order.orderNum = 5000000000ull + nextOrder_;
            SetClassCode(order.classCode, "TQBR");
            registry_.AddActive(order);
            ++nextOrder_;
        }
    }

    // Runs `turns` turns the way the sending loop does (registry locked around Next, the
    // threshold and max mode set first) and returns one letter per turn: N a new order, K a
    // kill, - nothing. A turn that produced a text uses up its TRANS_ID.
    std::string Turns(ISendTransApproach& approach, int turns, int32_t threshold = 100,
                      bool maxMode = false) {
        std::string letters;
        for (int i = 0; i < turns; ++i) {
            approach.SetThreshold(threshold);
            approach.SetMaxMode(maxMode);
            std::string text;
            // Taken anew for each turn and released at its end; the two setters above need no
            // lock.
            ExclusiveLock lock(registry_);
            approach.Next(class_, transId_, text);
            // An empty turn does not advance transId_, so the ids of the texts produced stay
            // consecutive.
            if (text.empty()) {
                letters += '-';
                continue;
            }
            letters += text.find("ACTION=KILL_ORDER") != std::string::npos ? 'K' : 'N';
            ++transId_;
        }
        return letters;
    }

    OrderRegistry registry_;
    SettingsBlock settings_;
    ClassInfo class_ = TestClass();
    uint32_t transId_ = 1;
    uint32_t nextOrder_ = 1;
};

TEST_F(ApproachTest, AlternatingTurnsFollowTheOptions) {
    struct Case {
        bool sendNewOrder;
        bool killOrders;
        int active;
        const char* turns;
    };
    const Case cases[] = {
        {true, true, 2, "NKNKN-"},   // the third kill turn finds nothing to kill
        {false, true, 1, "-K----"},  // only kills; nothing while no order is active
        {true, false, 5, "N-N-N-"},
        {false, false, 5, "------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        // Drops the active and sent records of the previous row, which would otherwise change how
        // many kills this row can make.
        registry_.Clear();
        AddActive(c.active);
        settings_.sendNewOrder = c.sendNewOrder;
        settings_.killOrders = c.killOrders;
        // A draw maps to at most 100, so at 100 percent every kill turn with an active order kills
        // and the sequence does not depend on the generator.
        settings_.killOrderPercent = 100.0;
        // A new approach for each row starts with killTurn_ false, so the first letter always
        // stands for a new-order turn.
        KillWithNProbabilityApproach approach(registry_, settings_);
        EXPECT_EQ(Turns(approach, 6), c.turns);
    }
}

TEST_F(ApproachTest, TextsAndRecordsOfNewOrdersAndKills) {
    settings_.killOrderPercent = 100.0;
    ClassInfo longClass = TestClass("ABCDEFGHIJKLMNOP");
    {
        ExclusiveLock lock(registry_);
        ActiveOrder order;
        order.transId = 3;
        order.orderNum = 5000000001ull;
        SetClassCode(order.classCode, "SPBFUT");
        registry_.AddActive(order);
    }
    KillWithNProbabilityApproach approach(registry_, settings_);
    ExclusiveLock lock(registry_);
    // The new-order path clears the text before building it, so nothing of this may survive in the
    // result.
    std::string text = "left over";
    approach.Next(longClass, 77, text);
    EXPECT_EQ(text.rfind("TRANS_ID=77; ACTION=NEW_ORDER; CLASSCODE=ABCDEFGHIJKLMNOP;", 0), 0u)
        << text;
    text.clear();
    approach.Next(longClass, 78, text);
    EXPECT_EQ(text, "TRANS_ID=78; ACTION=KILL_ORDER; CLASSCODE=SPBFUT; ORDER_KEY=5000000001");

    std::vector<SentTransaction> sent = registry_.SentRecords();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].transId, 77u);
    EXPECT_EQ(sent[0].kind, NewOrder);
    // The record keeps 12 of the 16 letters, while the text checked above carries the whole code.
    EXPECT_STREQ(sent[0].classCode, "ABCDEFGHIJKL");
    EXPECT_EQ(sent[1].transId, 78u);
    EXPECT_EQ(sent[1].kind, KillOrder);
    // The class code of the killed order appears only in the text; the kill's own record leaves it
    // empty.
    EXPECT_STREQ(sent[1].classCode, "");
    EXPECT_EQ(registry_.ActiveCount(), 0u);
}

TEST_F(ApproachTest, KillOfAnOrderWithoutClassCodeHasAnEmptyClassCode) {
    ActiveOrder order;
    order.orderNum = 9;
    std::string text;
    // The largest 32-bit id must print unsigned, and an order whose class code was not set must
    // leave the field empty but present.
    FormatKillOrder(4294967295u, order, text);
    EXPECT_EQ(text, "TRANS_ID=4294967295; ACTION=KILL_ORDER; CLASSCODE=; ORDER_KEY=9");
}

// Written piece by piece; the bytes stay those of the format, for the extremes too (an order
// number beyond 2^63 reads as a negative key, as the format always wrote it).
TEST_F(ApproachTest, KillTextKeepsTheBytesOfTheFormat) {
    // The last two rows cross into negative keys: 2^64 - 1 is written as -1 and 2^63 as
    // -9223372036854775808.
    const struct {
        uint32_t transId;
        const char* classCode;
        uint64_t orderNum;
    } cases[] = {{0, "TQBR", 0},
                 {1, "ABCDEFGHIJKLMNOP", 5000000001ull},
                 {4294967295u, "SPBFUT", 18446744073709551615ull},
                 {77, "X", 9223372036854775808ull}};
    for (const auto& c : cases) {
        ActiveOrder order;
        order.orderNum = c.orderNum;
        SetClassCode(order.classCode, c.classCode);
        char expected[1024];
        // The expected text uses order.classCode as SetClassCode stored it, so the cut of the long
        // code affects both sides alike.
        std::snprintf(expected, sizeof expected,
                      "TRANS_ID=%lu; ACTION=KILL_ORDER; CLASSCODE=%s; ORDER_KEY=%lld",
                      static_cast<unsigned long>(c.transId), order.classCode,
                      static_cast<long long>(c.orderNum));
        std::string text = "left over";
        FormatKillOrder(c.transId, order, text);
        EXPECT_EQ(text, expected) << c.classCode;
    }
}

// The draw r gives x = r * 100 / 32767; the turn kills when x <= kill-order-percent.
TEST_F(ApproachTest, ProbabilityKillsAtTheEdgesOfThePercentage) {
    // Tries seeds upward from 0 until the first draw is the wanted one. The loop has no other end,
    // so `wanted` must be a value that some seed draws first.
    auto seedDrawing = [](int wanted) {
        for (uint32_t seed = 0;; ++seed) {
            platform::Srand(seed);
            if (platform::Rand() == wanted) return seed;
        }
    };
    struct Case {
        int draw;
        double percent;
        bool kills;
    };
    // At 50 percent the edge lies between two neighbouring draws: 16383 gives 49.998 and 16384
    // gives 50.002. Draw 32767 gives exactly 100, so it kills at 100 percent but not at 99.99.
    const Case cases[] = {
        {0, 0.0, true},      {1, 0.0, false},      {32767, 100.0, true},
        {16383, 50.0, true}, {16384, 50.0, false}, {32767, 99.99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw " << c.draw << " percent " << c.percent);
        registry_.Clear();
        AddActive(1);
        settings_.killOrderPercent = c.percent;
        KillWithNProbabilityApproach approach(registry_, settings_);
        const uint32_t seed = seedDrawing(c.draw);
        // The search has already used up the wanted draw, so the generator is seeded again to
        // repeat it for the kill.
        platform::Srand(seed);
        std::string text;
        ExclusiveLock lock(registry_);
        // Called directly, so neither the alternation of turns nor the killOrders option plays a
        // part.
        approach.MakeKillOrder(1, text);
        EXPECT_EQ(!text.empty(), c.kills);
        EXPECT_EQ(registry_.ActiveCount(), c.kills ? 0u : 1u);
    }
}

TEST_F(ApproachTest, KillNOfActiveComputesItsKillsOnce) {
    struct Case {
        int active;
        int32_t placed;
        double percent;
        int32_t killsLeft;
    };
    // 130 and 100 active take the branch that subtracts 100, while 99 falls under the formula and,
    // with nothing placed, gives 99. The row with 20 placed gives 5 - 1 * 20 = -15, and the
    // negative value is kept as it is.
    const Case cases[] = {
        {130, 0, 0, 30}, {100, 0, 0, 0}, {99, 0, 0, 99}, {5, 4, 50, 3}, {5, 20, 0, -15},
        {5, 3, 0, 2},    {0, 0, 0, 0},   {5, 5, 10, 0},  // 5 - 0.9 * 5 = 0.5, toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " active, " << c.placed << " placed");
        registry_.Clear();
        AddActive(c.active);
        KillNOfActiveApproach approach(registry_, settings_, c.placed, c.percent);
        EXPECT_EQ(approach.killsLeft(), c.killsLeft);
    }
}

TEST_F(ApproachTest, KillNOfActiveKillsTheOrdersLeftBeyondAHundredThenOnlyPlaces) {
    AddActive(130);
    KillNOfActiveApproach approach(registry_, settings_, 0, 0);
    // The first turn kills; then new and kill alternate until thirty kills are made.
    std::string expected = "K";
    // The first K and 29 pairs make the thirty kills, 130 - 100.
    for (int i = 0; i < 29; ++i) expected += "NK";
    // A hundred orders are still active here, but the planned kills are used up, so the kill turns
    // stay empty.
    expected += "N-N-N-";
    EXPECT_EQ(Turns(approach, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(registry_.ActiveCountLocked(), 100u);
}

TEST_F(ApproachTest, KillAfterNDrivesTheActiveOrdersDownToTheThreshold) {
    // No reply arrives meanwhile, so new orders never become active.
    struct Case {
        int active;
        int32_t threshold;
        bool sendNewOrder;
        bool killOrders;
        const char* turns;
        size_t activeAfter;
    };
    // In the first row five kills take 15 orders down to 10; the next kill turn gives nothing
    // because 10 is not above 10. In the third row new orders are off, so the turn after the five
    // kills is an empty new-order turn and the last one an empty kill turn.
    const Case cases[] = {
        {15, 10, true, true, "NKKKKKN-N-", 10}, {3, 0, true, true, "NKKKN-", 0},
        {10, 5, false, true, "-KKKKK--", 5},    {10, 5, true, false, "N-N-", 10},
        {10, -1, true, true, "N-N-", 10},  // compared unsigned: never above the threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        registry_.Clear();
        AddActive(c.active);
        settings_.sendNewOrder = c.sendNewOrder;
        settings_.killOrders = c.killOrders;
        // Max mode stays off in these turns, so this class hands each one to
        // KillAfterNApproach::Next.
        KillAfterNApproachWithMax approach(registry_, settings_);
        EXPECT_EQ(Turns(approach, static_cast<int>(std::string(c.turns).size()), c.threshold),
                  c.turns);
        EXPECT_EQ(registry_.ActiveCountLocked(), c.activeAfter);
    }
}

TEST_F(ApproachTest, KillAfterNInMaxModeStrictlyAlternates) {
    AddActive(3);
    settings_.sendNewOrder = false;
    settings_.killOrders = false;
    KillAfterNApproachWithMax approach(registry_, settings_);
    // Both options are off and the threshold of 1000 is far above the 3 active orders, yet new
    // orders and kills alternate until the eighth turn finds nothing to kill.
    EXPECT_EQ(Turns(approach, 8, 1000, true), "NKNKNKN-");
    // Back out of max mode with 0 active orders and a threshold of 0: nothing to kill.
    settings_.sendNewOrder = true;
    // The empty kill turn before this cleared killTurn_, so the sequence resumes with a new order.
    EXPECT_EQ(Turns(approach, 2, 0, false), "N-");
}

TEST_F(ApproachTest, KillAfterNTakesTheRegistryLockItself) {
    AddActive(2);
    KillAfterNApproach approach(registry_, settings_);
    approach.SetThreshold(0);
    std::string text;
    approach.MakeKillOrder(5, text);  // called without the lock held
    EXPECT_EQ(text.rfind("TRANS_ID=5; ACTION=KILL_ORDER;", 0), 0u);
    // The kill must release the lock it took, not only take it.
    EXPECT_FALSE(registry_.HeldByCurrentThread());
}

TEST_F(ApproachTest, CreationFollowsTheSelector) {
    struct Case {
        int32_t selector;
        const char* kind;
    };
    const Case cases[] = {{0, "probability"}, {1, "probability"}, {2, "n-of-active"},
                          {3, "after-n-max"}, {4, "probability"}, {-7, "probability"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        std::unique_ptr<ISendTransApproach> approach =
            CreateSendTransApproach(c.selector, registry_, settings_, 0);
        // None of the three classes derives from another, so at most one cast succeeds and their
        // order does not matter.
        const char* kind =
            dynamic_cast<KillWithNProbabilityApproach*>(approach.get()) ? "probability"
            : dynamic_cast<KillNOfActiveApproach*>(approach.get())      ? "n-of-active"
            : dynamic_cast<KillAfterNApproachWithMax*>(approach.get())  ? "after-n-max"
                                                                        : "other";
        EXPECT_STREQ(kind, c.kind);
    }
}

}  // namespace
}  // namespace strellix
