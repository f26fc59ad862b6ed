#include "strellix/tracking/kill_orders_after_max.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "strellix/terminal/fake_terminal_link.h"
#include "strellix/tracking/run_signal.h"
#include "strellix/tracking/tracking_test_support.h"

namespace strellix {
namespace {

using testing_support::World;

// A run that stays active until the test stops it, records the pauses asked for and runs a
// hook in place of each pause (the terminal's replies arrive "during" the pause). Once
// `givenUp`, it runs no change (Stop stopped waiting for the worker).
class ScriptedRun : public RunSignal {
public:
    bool IsActive() const override { return active; }
    void Pause(int milliseconds) override {
        pauses.push_back(milliseconds);
        if (onPause) onPause(static_cast<int>(pauses.size()));
    }
    bool ChangeIfCurrent(const std::function<void()>& change) override {
        if (givenUp) return false;
        change();
        return true;
    }

    std::atomic<bool> active{true};
    std::atomic<bool> givenUp{false};
    std::vector<int> pauses;
    std::function<void(int)> onPause;
};

class KillOrdersAfterMaxTest : public ::testing::Test {
protected:
    KillOrdersAfterMaxTest() : w_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        w_.StartRun(1);
    }

    void Run() {
        KillOrdersAfterMaxContext context{w_.registry,  link_, w_.log,        w_.settings,
                                          nextTransId_, run_,  &w_.statistics};
        KillOrdersAfterMax(context);
    }

    // The replies to every kill in flight, as the terminal would send them.
    void ReplyToKills() {
        std::vector<SentTransaction> sent;
        {
            ExclusiveLock lock(w_.registry);
            sent = w_.registry.SentRecords();
        }
        for (const SentTransaction& s : sent) {
            w_.handler.OnTransactionReply(0, 3, s.transId, 0, "killed");
        }
    }

    std::vector<std::string> Sends() const {
        std::vector<std::string> sends;
        for (const std::string& call : link_.Calls()) {
            if (call.rfind("SEND ", 0) == 0) sends.push_back(call.substr(5));
        }
        return sends;
    }

    World w_;
    FakeTerminalLink link_;
    ScriptedRun run_;
    std::atomic<uint32_t> nextTransId_{100};
};

TEST_F(KillOrdersAfterMaxTest, KillsEveryActiveOrderInOnePassAndWaitsForTheReplies) {
    w_.settings.writeTransactionsToLog = true;
    ASSERT_TRUE(w_.log.Open());
    for (uint32_t i = 1; i <= 5; ++i) w_.AddActive(i, 5000000000ull + i, i == 3 ? "" : "TQBR");
    // The replies arrive in the third pause; until then the passes find nothing to kill.
    run_.onPause = [this](int pause) {
        if (pause == 3) ReplyToKills();
    };
    Run();

    const std::vector<std::string> sends = Sends();
    ASSERT_EQ(sends.size(), 5u);
    EXPECT_EQ(sends[0], "TRANS_ID=100; ACTION=KILL_ORDER; CLASSCODE=TQBR; ORDER_KEY=5000000001");
    EXPECT_EQ(sends[2], "TRANS_ID=102; ACTION=KILL_ORDER; CLASSCODE=; ORDER_KEY=5000000003");
    EXPECT_EQ(sends[4], "TRANS_ID=104; ACTION=KILL_ORDER; CLASSCODE=TQBR; ORDER_KEY=5000000005");
    EXPECT_EQ(nextTransId_.load(), 105u);
    EXPECT_EQ(w_.registry.TotalCountLocked(), 0u);
    // Short pauses while only replies are awaited.
    EXPECT_EQ(run_.pauses, (std::vector<int>{10, 10, 10}));

    const std::string stamp = "1970/01/01 00:00:00.005 ";
    std::string expected = stamp + "Start KillOrdersAfterMax: total = 5 orders = 5\n" + stamp +
                           "Process KillOrdersAfterMax: total = 5 orders = 5\n";
    for (const std::string& text : sends) expected += stamp + text + "\n";
    for (int i = 0; i < 2; ++i) {
        expected += stamp + "Process KillOrdersAfterMax: total = 5 orders = 0\n";
    }
    expected += stamp + "Stop KillOrdersAfterMax: total = 0 orders = 0\n";
    EXPECT_EQ(w_.Transactions(), expected);
    // The kills count as sends with their send times, so the replies add up.
    EXPECT_EQ(w_.statistics.Snapshot().sentCount, 5);
    EXPECT_EQ(w_.statistics.Snapshot().receivedCount, 5);
    int32_t ms = -1;
    EXPECT_TRUE(w_.statistics.SendTimeOf(104, &ms));
}

TEST_F(KillOrdersAfterMaxTest, RefusedKillRegistersNothingAndReusesItsId) {
    w_.AddActive(1, 11);
    w_.AddActive(2, 12);
    link_.SetSendResult(3, "Wrong transaction");
    Run();
    const std::vector<std::string> sends = Sends();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].substr(0, 13), "TRANS_ID=100;");
    EXPECT_EQ(sends[1].substr(0, 13), "TRANS_ID=100;");
    EXPECT_EQ(nextTransId_.load(), 100u);
    EXPECT_EQ(w_.registry.TotalCountLocked(), 0u);  // the popped orders are dropped
    EXPECT_TRUE(run_.pauses.empty());
    EXPECT_EQ(w_.statistics.Snapshot().sentCount, 2);  // every send call, as the loop counts
}

// A terminal whose reply to each kill comes on its own thread before the send returns, as
// the library may do. The reply needs the registry lock: the cancellation must not hold it
// across the send, and must have filed the kill before it.
class ReplyDuringSendLink : public FakeTerminalLink {
public:
    explicit ReplyDuringSendLink(World& world) : world_(world) {}
    int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                 char* errorMessage, uint32_t errorMessageSize) override {
        const int32_t result = FakeTerminalLink::SendAsyncTransaction(
            transaction, extendedErrorCode, errorMessage, errorMessageSize);
        const uint32_t transId = static_cast<uint32_t>(std::stoul(transaction + 9));
        std::promise<void> done;
        std::thread reply([&] {
            world_.handler.OnTransactionReply(0, 3, transId, 0, "killed");
            done.set_value();
        });
        // A minute, for a loaded machine; a lock held across the send never lets it finish.
        if (done.get_future().wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            ++repliesBlocked;
        }
        reply.join();
        return result;
    }

    int repliesBlocked = 0;

private:
    World& world_;
};

TEST_F(KillOrdersAfterMaxTest, RepliesDuringTheSendAreHandledAndFindTheirKill) {
    w_.AddActive(1, 11);
    w_.AddActive(2, 12);
    ReplyDuringSendLink link(w_);
    KillOrdersAfterMaxContext context{w_.registry,  link, w_.log,        w_.settings,
                                      nextTransId_, run_, &w_.statistics};
    KillOrdersAfterMax(context);
    EXPECT_EQ(link.repliesBlocked, 0);
    EXPECT_EQ(link.Calls().size(), 2u);
    // Each reply found its kill in the queue, so nothing is left to wait for.
    EXPECT_EQ(w_.registry.TotalCountLocked(), 0u);
    EXPECT_TRUE(run_.pauses.empty());
    EXPECT_EQ(nextTransId_.load(), 102u);
    EXPECT_EQ(w_.statistics.Snapshot().receivedCount, 2);
}

TEST_F(KillOrdersAfterMaxTest, OrdersThatBecomeActiveMeanwhileAreKilledInTheNextPass) {
    w_.AddActive(1, 11);
    w_.AddActive(2, 12);
    // The reply to the first kill reports an order number: that order is active now.
    run_.onPause = [this](int pause) {
        if (pause == 1) {
            w_.handler.OnTransactionReply(0, 3, 100, 77, "");
        } else {
            ReplyToKills();
        }
    };
    Run();
    const std::vector<std::string> sends = Sends();
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[2], "TRANS_ID=102; ACTION=KILL_ORDER; CLASSCODE=; ORDER_KEY=77");
    EXPECT_EQ(w_.registry.TotalCountLocked(), 0u);
    EXPECT_EQ(run_.pauses, (std::vector<int>{10, 10}));
}

// A terminal in whose send number `n` the run is stopped and given up, as Stop does when a
// call does not return in time.
class GiveUpDuringSendLink : public FakeTerminalLink {
public:
    GiveUpDuringSendLink(ScriptedRun& run, size_t n) : run_(run), n_(n) {}
    int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                 char* errorMessage, uint32_t errorMessageSize) override {
        if (++sends_ == n_) {
            run_.active = false;
            run_.givenUp = true;
        }
        return FakeTerminalLink::SendAsyncTransaction(transaction, extendedErrorCode, errorMessage,
                                                      errorMessageSize);
    }

private:
    ScriptedRun& run_;
    size_t n_;
    size_t sends_ = 0;
};

TEST_F(KillOrdersAfterMaxTest, AKillThatReturnsAfterTheRunWasGivenUpChangesNothing) {
    w_.settings.writeTransactionsToLog = true;
    ASSERT_TRUE(w_.log.Open());
    for (uint32_t i = 1; i <= 3; ++i) w_.AddActive(i, 10 + i);
    GiveUpDuringSendLink link(run_, 2);
    KillOrdersAfterMaxContext context{w_.registry,  link, w_.log,        w_.settings,
                                      nextTransId_, run_, &w_.statistics};
    EXPECT_FALSE(KillOrdersAfterMax(context));

    EXPECT_EQ(link.Calls().size(), 2u);
    // Only the first kill counts: the second's return records no send, advances no id and
    // writes neither its text nor the Stop line.
    EXPECT_EQ(nextTransId_.load(), 101u);
    EXPECT_EQ(w_.statistics.Snapshot().sentCount, 1);
    const std::string stamp = "1970/01/01 00:00:00.005 ";
    EXPECT_EQ(w_.Transactions(),
              stamp + "Start KillOrdersAfterMax: total = 3 orders = 3\n" + stamp +
                  "Process KillOrdersAfterMax: total = 3 orders = 3\n" + stamp +
                  "TRANS_ID=100; ACTION=KILL_ORDER; CLASSCODE=TQBR; ORDER_KEY=11\n");
}

TEST_F(KillOrdersAfterMaxTest, NothingToDoAndStoppedRunsReturnAtOnce) {
    Run();  // an empty registry
    EXPECT_TRUE(Sends().empty());

    w_.AddActive(1, 11);
    run_.active = false;
    Run();
    EXPECT_TRUE(Sends().empty());
    EXPECT_EQ(w_.ActiveCount(), 1u);
}

// A reply that never comes keeps the passes going until Stop, which ends them promptly.
TEST_F(KillOrdersAfterMaxTest, StopEndsTheWaitForRepliesThatNeverCome) {
    RunFlag flag;
    flag.Set(true);
    w_.AddActive(1, 11);
    std::thread worker([&] {
        KillOrdersAfterMaxContext context{w_.registry, link_,        w_.log,
                                          w_.settings, nextTransId_, flag};
        KillOrdersAfterMax(context);
    });
    while (Sends().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    flag.Set(false);
    worker.join();
    EXPECT_EQ(w_.SentCount(), 1u);  // the kill still awaits its reply
}

TEST(RunFlagTest, ClearingTheFlagEndsAPause) {
    RunFlag flag;
    flag.Set(true);
    EXPECT_TRUE(flag.IsActive());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag.Set(false);
    });
    flag.Pause(3600 * 1000);  // would hang the test if the clear did not end it
    stopper.join();
    EXPECT_FALSE(flag.IsActive());
    flag.Pause(3600 * 1000);  // already stopped: returns at once
}

}  // namespace
}  // namespace strellix
