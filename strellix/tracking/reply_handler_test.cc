/*
 * Checks the reply handler by what it leaves in the registry, the run statistics and the log
 * files. The tests drive a World, which bundles the handler with those objects and the settings,
 * and move the clock fakeMs by hand between a send and its response, so an expected time is the
 * sum of the steps added. The order of setup matters: ids sent before StartRun and below its first
 * id count as an earlier run. Figures are also compared as text, where an empty text means that
 * nothing was published or timed, while "0" is a real size.
 */
#include "strellix/tracking/reply_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "strellix/measure/send_time_table.h"
#include "strellix/tracking/tracking_test_support.h"

namespace strellix {
namespace {

// The figures as the window shows them.
std::string Shown(int64_t size) { return size == kNoFigure ? "" : std::to_string(size); }
// Gives an empty text while nothing has been timed, which the tests use to tell "not timed" from a
// time of zero.
std::string Average(const ShownStat& times) {
    return AverageText(times.count.load(), times.average.load());
}
using testing_support::fakeMs;
using testing_support::World;

// Log text is compared whole, so the stamp has to be the same at each run of the tests: 5 ms after
// the epoch.
constexpr const char* kStamp = "1970/01/01 00:00:00.005 ";

class ReplyHandlerTest : public ::testing::Test {
protected:
    // GoogleTest sets the current test before it constructs the fixture, so current_test_info() is
    // not null here.
    ReplyHandlerTest() : w_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // The defaults describe a success: code 3 with an order number is a placed order, and code 3
    // with number 0 is a kill done.
    void Reply(uint32_t transId, uint64_t orderNum, int32_t retCode = 3,
               const char* message = "ok") {
        w_.handler.OnTransactionReply(0, retCode, transId, orderNum, message);
    }
    void Event(uint32_t transId, uint64_t orderNum, int32_t status, int32_t mode = 0) {
        w_.handler.OnOrderEvent(mode, transId, orderNum, "TQBR", "SBER", status);
    }
    StatisticsSnapshot Stats() { return w_.statistics.Snapshot(); }

    World w_;
};

TEST_F(ReplyHandlerTest, ReplyWithAnOrderNumberMakesTheTransactionAnActiveOrder) {
    w_.StartRun(10);
    w_.Send(10, NewOrder, "TQBR");
    // The second send stays unanswered, so the test can see that the reply to 10 removes just its
    // own record and leaves a queue of 1.
    w_.Send(11, NewOrder, "SPBFUT");
    fakeMs += 25;
    Reply(10, 5000000001ull);

    ExclusiveLock lock(w_.registry);
    ASSERT_EQ(w_.registry.ActiveCount(), 1u);
    const ActiveOrder order = w_.registry.ActiveRecords()[0];
    EXPECT_EQ(order.transId, 10u);
    EXPECT_EQ(order.orderNum, 5000000001ull);
    EXPECT_STREQ(order.classCode, "TQBR");
    EXPECT_EQ(w_.registry.SentCount(), 1u);
    EXPECT_EQ(Shown(w_.registry.ShownActive()), "1");
    EXPECT_EQ(Shown(w_.registry.ShownQueueFigure()), "1");
    EXPECT_EQ(CountText(w_.statistics.receivedCount), "1");
    EXPECT_EQ(CountText(w_.statistics.placedCount), "1");
    EXPECT_EQ(Average(w_.statistics.PlacedTimes()), "00:00.025");
}

TEST_F(ReplyHandlerTest, ReplyOutcomes) {
    struct Case {
        const char* name;
        uint32_t transId;
        uint64_t orderNum;
        int32_t retCode;
        int32_t placed;
        int32_t errors;
        const char* errorAverage;
    };
    // The last two ids show the limits of the statistics: the reply is received, but neither
    // placed nor counted as an error, and not timed. The registry has no such limit, so id 0 with
    // order 77 still leaves one active order.
    const Case cases[] = {
        {"kill done", 10, 0, 3, 0, 0, ""},
        {"rejected", 10, 0, 4, 0, 1, "00:00.040"},
        {"placed", 10, 77, 3, 1, 0, ""},
        {"id 0", 0, 77, 3, 0, 0, ""},
        {"id at the table's capacity", SendTimeTable::kCapacity, 0, 4, 0, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new World for each case starts the counts at zero, so the expected values don't depend
        // on the cases before.
        World w("outcome_" + std::to_string(n++));
        // The run starts at 0 so that id 0 isn't taken for one of an earlier run, which would skip
        // the statistics altogether.
        w.StartRun(0);
        w.Send(c.transId);
        fakeMs += 40;
        w.handler.OnTransactionReply(0, c.retCode, c.transId, c.orderNum, "");
        const StatisticsSnapshot s = w.statistics.Snapshot();
        EXPECT_EQ(s.receivedCount, 1);
        EXPECT_EQ(s.placedCount, c.placed);
        EXPECT_EQ(s.errorCount, c.errors);
        EXPECT_EQ(s.placedStat.count, c.placed);
        EXPECT_EQ(s.errorStat.count, c.errors);
        EXPECT_EQ(Average(w.statistics.ErrorTimes()), c.errorAverage);
        // The queue entry is gone whatever the reply said.
        EXPECT_EQ(w.SentCount(), 0u);
        EXPECT_EQ(Shown(w.registry.ShownQueueFigure()), "0");
        EXPECT_EQ(w.ActiveCount(), c.orderNum != 0 ? 1u : 0u);
    }
}

TEST_F(ReplyHandlerTest, ReplyOfAnEarlierRunIsNotCountedButLeavesNoStaleEntry) {
    w_.settings.writeLog = true;
    ASSERT_TRUE(w_.log.Open());
    // Sent before the run starts at 10, so id 5 is older than the run by the time its reply
    // arrives.
    w_.Send(5);
    w_.StartRun(10);
    // The match moves order 77 to the active orders and publishes the size, then the handler
    // returns before logging and counting.
    Reply(5, 77);
    Reply(6, 78);  // found nowhere: would go to the reply search if it were counted
    const StatisticsSnapshot s = Stats();
    EXPECT_EQ(s.receivedCount, 0);
    EXPECT_EQ(s.placedCount, 0);
    EXPECT_EQ(CountText(w_.statistics.receivedCount), "");
    EXPECT_EQ(w_.Transactions(), "");
    EXPECT_EQ(w_.Searches(), "");
    // The order it placed is live in the terminal and can be killed in this run.
    EXPECT_EQ(w_.SentCount(), 0u);
    EXPECT_EQ(w_.ActiveCount(), 1u);
    EXPECT_EQ(Shown(w_.registry.ShownActive()), "1");
}

// Two records may share an id. FindSent returns the one filed first, so this reply takes OLD, and
// afterwards a lookup of 7 finds NEW.
TEST_F(ReplyHandlerTest, ReplyToARetriedIdTakesTheOlderRecord) {
    w_.StartRun(1);
    w_.Send(7, NewOrder, "OLD");
    w_.Send(7, NewOrder, "NEW");
    Reply(7, 99);
    ExclusiveLock lock(w_.registry);
    EXPECT_EQ(w_.registry.SentCount(), 1u);
    EXPECT_STREQ(w_.registry.FindSent(7)->classCode, "NEW");
    EXPECT_STREQ(w_.registry.ActiveRecords()[0].classCode, "OLD");
}

// The handler doesn't look at the kind of the sent record: any order number makes an active order,
// with the class code copied from that record, here an empty one.
TEST_F(ReplyHandlerTest, KillReplyWithAnOrderNumberAddsAnOrderWithoutClassCode) {
    w_.StartRun(1);
    w_.Send(3, KillOrder, "");
    Reply(3, 1234);
    ExclusiveLock lock(w_.registry);
    ASSERT_EQ(w_.registry.ActiveCount(), 1u);
    EXPECT_STREQ(w_.registry.ActiveRecords()[0].classCode, "");
}

TEST_F(ReplyHandlerTest, UnmatchedReplyWithAnOrderNumberGoesToTheReplySearch) {
    w_.StartRun(1);
    w_.statistics.RecordSend(42);  // sent, but not in the registry
    fakeMs += 12;
    Reply(42, 0);  // no order number: not searched
    EXPECT_EQ(w_.Searches(), "");
    w_.settings.writeLog = true;
    Reply(42, 5000000001ull);
    // The search line is expected although this test never opens the log; only the reply line
    // depends on that.
    EXPECT_EQ(w_.Searches(), "look for: tid=42, num=5000000001.000000\n");
    EXPECT_EQ(w_.ActiveCount(), 0u);
    // Still counted and timed.
    EXPECT_EQ(Stats().placedCount, 1);
    // The 12 ms also show that the earlier reply without an order number did not use up the send
    // time.
    EXPECT_EQ(Average(w_.statistics.PlacedTimes()), "00:00.012");
    // With the log setting off, an unmatched order number adds no search line, so the text stays
    // the same.
    w_.settings.writeLog = false;
    Reply(43, 5000000002ull);
    EXPECT_EQ(w_.Searches(), "look for: tid=42, num=5000000001.000000\n");
}

// Each response is measured from its own send time: the order event taking the placement
// time does not make the reply's time the whole run-clock reading.
TEST_F(ReplyHandlerTest, ReplyAfterItsOrderEventIsTimedFromItsSend) {
    // Starting the clock at 1000 and sending 100 ms into the run keeps the figures apart: send at
    // 100, event at 130, reply at 150. The placement is 30 and the reply 50; a reply that had lost
    // its send time would show 150.
    fakeMs = 1000;
    w_.StartRun(1);
    fakeMs += 100;
    w_.Send(10);  // at 100 ms of the run
    fakeMs += 30;
    Event(10, 500, 1);
    EXPECT_EQ(Average(w_.statistics.PlacementTimes()), "00:00.030");
    fakeMs += 20;
    Reply(10, 500);
    EXPECT_EQ(Average(w_.statistics.PlacedTimes()), "00:00.050");
    EXPECT_EQ(Stats().placedStat.max, 50);
}

// A kill sent at the end of max mode stores no send time: its reply is counted, not timed.
TEST_F(ReplyHandlerTest, ReplyWithoutAStoredSendTimeIsCountedButNotTimed) {
    w_.StartRun(1);
    fakeMs += 500;
    {
        // The record is filed directly in the registry and RecordSend isn't called, so id 20 is
        // known there but has no send time.
        ExclusiveLock lock(w_.registry);
        SentTransaction kill;
        kill.transId = 20;
        kill.kind = KillOrder;
        w_.registry.AddSent(kill);
    }
    Reply(20, 0, 5);  // the order was no longer active
    const StatisticsSnapshot s = Stats();
    EXPECT_EQ(s.receivedCount, 1);
    EXPECT_EQ(s.errorCount, 1);
    EXPECT_EQ(s.errorStat.count, 0);
    EXPECT_EQ(CountText(w_.statistics.errorCount), "1");
    EXPECT_EQ(Average(w_.statistics.ErrorTimes()), "");
}

TEST_F(ReplyHandlerTest, ReplyLinesGoToTheOpenLogAndAreCut) {
    w_.StartRun(1);
    w_.settings.writeLog = true;
    Reply(10, 1);  // the log is closed: dropped, but counted
    EXPECT_EQ(Stats().receivedCount, 1);
    ASSERT_TRUE(w_.log.Open());
    w_.handler.OnTransactionReply(0, 3, 10, 5000000001ull, "Order 5000000001 placed");
    // The extremes of the format: a negative code must print signed, the largest 32-bit id
    // unsigned, and a null message as an empty text.
    w_.handler.OnTransactionReply(1, -2, 4294967295u, 0, nullptr);
    std::string expected = std::string(kStamp) +
                           "TransactionsReplyCallback: TrRes=0, RetCode=3, TransId=10 "
                           "OrderNum=5000000001 ResMessage='Order 5000000001 placed'\n" +
                           kStamp +
                           "TransactionsReplyCallback: TrRes=1, RetCode=-2, TransId=4294967295 "
                           "OrderNum=0 ResMessage=''\n";
    EXPECT_EQ(w_.Transactions(), expected);

    // Starting again with an empty file leaves one line in it, so its length can be checked
    // directly.
    w_.log.Close();
    std::remove(w_.transactionsPath.c_str());
    ASSERT_TRUE(w_.log.Open());
    w_.handler.OnTransactionReply(0, 3, 11, 0, std::string(2000, 'x').c_str());
    const std::string line = w_.Transactions();
    // The 1024-byte buffer holds 1023 characters and the terminator. The stamp is added afterwards
    // and doesn't count towards that limit, and the cut takes the closing quote and the newline
    // with it, so the line ends in x.
    EXPECT_EQ(line.size(), std::string(kStamp).size() + 1023);
    EXPECT_EQ(line.back(), 'x');
}

TEST_F(ReplyHandlerTest, OrderEventsByStatus) {
    struct Case {
        int32_t status;
        bool removes;
        const char* word;
    };
    // Status 7 separates the two uses of the value: it is worded as filled, yet it removes
    // nothing.
    const Case cases[] = {
        {0, true, "Filled"}, {1, false, "Active"}, {2, true, "Killed"}, {7, false, "Filled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        World w(std::string("status_") + std::to_string(c.status));
        w.settings.writeOrdersToLog = true;
        ASSERT_TRUE(w.log.Open());
        w.StartRun(1);
        // Order 500 is a bystander that must survive. Order 600 has both an active entry and a
        // sent record, so a removing status leaves 1 active and 0 sent, and another leaves 2 and
        // 1.
        w.AddActive(4, 500);
        w.AddActive(5, 600);
        w.Send(5);  // the event may come before the reply of the transaction
        w.handler.OnOrderEvent(0, 5, 600, "TQBR", "SBER", c.status);
        EXPECT_EQ(w.ActiveCount(), c.removes ? 1u : 2u);
        EXPECT_EQ(w.SentCount(), c.removes ? 0u : 1u);
        EXPECT_EQ(Shown(w.registry.ShownActive()), c.removes ? "1" : "2");
        EXPECT_EQ(Shown(w.registry.ShownQueueFigure()), c.removes ? "0" : "1");
        EXPECT_EQ(w.Transactions(), std::string(kStamp) +
                                        "OrderReplyCallback: ClassCode='TQBR' SecCode='SBER' "
                                        "mode=New order, status=" +
                                        c.word + ", TransId=5 OrderNum=600\n");
    }
}

// Order 900 isn't among the active ones, so the first erase finds nothing; the erase by
// transaction id must still run, and order 100 must stay.
TEST_F(ReplyHandlerTest, EventOfAnOrderNotActiveStillRemovesItsTransaction) {
    w_.StartRun(1);
    w_.AddActive(1, 100);
    w_.Send(9);
    Event(9, 900, 2);
    EXPECT_EQ(w_.SentCount(), 0u);
    EXPECT_EQ(w_.ActiveCount(), 1u);
}

TEST_F(ReplyHandlerTest, PlacementTimes) {
    w_.StartRun(1);
    w_.Send(10);
    w_.Send(11);
    fakeMs += 40;
    // An active event of the initial filling takes neither timing branch, so the send time is
    // still there for the new-order event that follows.
    Event(10, 500, 1, /*mode=*/1);  // initial filling: no placement time
    EXPECT_EQ(Stats().placementStat.count, 0);
    Event(10, 500, 1);
    Event(10, 500, 1);  // only the first new-order event counts
    EXPECT_EQ(Stats().placementStat.count, 1);
    EXPECT_EQ(MaxText(w_.statistics.PlacementTimes().max), "00:00.040");
    w_.settings.calcOrdersStat = false;
    // Id 11 has a send time and this is its first new-order event, so only the switched-off
    // setting keeps the count at 1.
    Event(11, 501, 1);
    EXPECT_EQ(Stats().placementStat.count, 1);
}

TEST_F(ReplyHandlerTest, TheEventThatEndsWhatAnOrderCanTimeFinishesItsSend) {
    // Pages of the send-time table make a finished send visible: a page is given back once the
    // sender has left it and its sends have nothing more to time.
    constexpr uint32_t kPage = SendTimeTable::kPageEntries;
    struct Case {
        int32_t mode;
        int32_t status;
        bool finished;
    } cases[] = {
        {0, 1, true},   // its first new-order event, measured
        {0, 2, true},   // killed before an Active event: measured all the same
        {1, 2, true},   // killed, initial filling: nothing more to measure
        {1, 0, true},   // filled, initial filling
        {1, 1, false},  // active, initial filling: a new-order event may still come
    };
    for (const Case& c : cases) {
        World w("ends_order");
        // The run begins at the last id of the first page, so that page holds a single send. The
        // next id opens the second page; finishing the first send therefore leaves 1 page in use,
        // otherwise 2.
        w.StartRun(kPage - 1);
        w.Send(kPage - 1);
        w.Send(kPage);  // the sender leaves the first page
        fakeMs += 10;
        // The reply goes first and takes its own time, so what is left to finish the send depends
        // on the event alone.
        w.handler.OnTransactionReply(0, 3, kPage - 1, 700, "placed");
        w.handler.OnOrderEvent(c.mode, kPage - 1, 700, "TQBR", "SBER", c.status);
        EXPECT_EQ(w.statistics.SendTimePagesInUse(), c.finished ? 1u : 2u)
            << c.mode << " " << c.status;
        EXPECT_EQ(w.statistics.Snapshot().placementStat.count, c.mode == 0 ? 1 : 0);
    }
}

TEST_F(ReplyHandlerTest, EventsWhileNothingIsInFlightAreIgnored) {
    w_.settings.writeOrdersToLog = true;
    ASSERT_TRUE(w_.log.Open());
    w_.StartRun(1);
    // Only the statistics know this send. The registry is empty, so the handler returns before it
    // publishes, logs or times anything, although a send time exists.
    w_.statistics.RecordSend(10);
    fakeMs += 5;
    Event(10, 500, 1);
    Event(10, 500, 2);
    EXPECT_EQ(w_.Transactions(), "");
    EXPECT_EQ(Stats().placementStat.count, 0);
    EXPECT_EQ(Shown(w_.registry.ShownActive()), "");
}

TEST_F(ReplyHandlerTest, EventsOfEarlierTransactionsFollowIgnoreOrdersOnRestart) {
    w_.settings.writeOrdersToLog = true;
    ASSERT_TRUE(w_.log.Open());
    // Two orders are needed: after the first is removed, the second keeps the registry from being
    // empty, which would make the handler ignore the last event.
    w_.AddActive(3, 300);
    w_.AddActive(4, 400);
    w_.StartRun(10);

    w_.settings.ignoreOrdersOnRestart = 1;
    // Active status from an earlier run removes nothing, so the handler drops the event before it
    // takes the lock.
    Event(3, 300, 1);
    EXPECT_EQ(w_.Transactions(), "");
    // An order reported killed or filled leaves the registry even so, without a log line.
    Event(3, 300, 0);
    EXPECT_EQ(w_.ActiveCount(), 1u);
    EXPECT_EQ(Shown(w_.registry.ShownActive()), "1");
    EXPECT_EQ(w_.Transactions(), "");

    // The setting is read at each event, so changing it during the run takes effect at once: the
    // event for id 4 is now logged like one of this run.
    w_.settings.ignoreOrdersOnRestart = 0;
    Event(4, 400, 2);
    EXPECT_EQ(w_.ActiveCount(), 0u);
    EXPECT_NE(w_.Transactions().find("status=Killed, TransId=4 OrderNum=400"), std::string::npos);
}

TEST(ReplyCallbacksTest, HandTheCallsToTheHandlerTheyCarry) {
    World w("callbacks");
    // The first id equals the id used below, so the transaction belongs to the run and its reply
    // is counted.
    w.statistics.ResetForRun(1000, true);
    {
        ExclusiveLock lock(w.registry);
        SentTransaction sent;
        sent.transId = 1000;
        sent.kind = NewOrder;
        w.registry.AddSent(sent);
    }
    // The two numbers after the handler are the result and the extended error code, which is
    // dropped; the 3 is the reply code.
    TransactionsReplyCallback(&w.handler, 0, 0, 3, 1000, 123, "placed", 0);
    EXPECT_EQ(w.registry.ActiveCountLocked(), 1u);
    EXPECT_EQ(CountText(w.statistics.receivedCount), "1");
    // Status is the last argument but one, here 2 for killed. The check for an empty registry
    // comes before the removal, so the event that takes out the last order still publishes "0".
    OrderReplyCallback(&w.handler, 0, 1000, 123, "TQBR", "SBER", 1.5, 0, 1.5, 0, 0, 2, 0);
    EXPECT_EQ(w.registry.TotalCountLocked(), 0u);
    EXPECT_EQ(Shown(w.registry.ShownActive()), "0");
}

}  // namespace
}  // namespace strellix
