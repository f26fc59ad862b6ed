#include "talvolink/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "talvolink/talvolink.h"

namespace talvolink {
namespace {

using namespace std::chrono_literals;

// Generous: the tests wait for conditions, never for fixed times, and slow machines (Wine,
// sanitizers) only make them wait longer.
constexpr auto kDeadline = 60s;

// Holds its own copy of the reply's fields, so it stays valid after the handler returns, and adds
// the thread the handler ran on.
struct SeenReply {
    std::int32_t result;
    std::int32_t replyCode;
    std::uint32_t transId;
    std::uint64_t orderNumber;
    std::string message;
    std::thread::id thread;
};

// Collects what the terminal reports, for the test thread to wait on.
class Recorder {
public:
    void OnReply(const Reply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.push_back({reply.result, reply.replyCode, reply.transId, reply.orderNumber,
                            reply.message, std::this_thread::get_id()});
        changed_.notify_all();
    }
    void OnEvent(const OrderEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // Returns true once at least `count` replies are stored, including those that came before the
    // call, and false after the deadline. More may arrive later, so tests that need an exact
    // number check the size themselves.
    bool WaitForReplies(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return replies_.size() >= count; });
    }
    bool WaitForEvents(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return events_.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can walk through it while the handlers go on
    // adding. Two calls may give different lengths.
    std::vector<SeenReply> replies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return replies_;
    }
    std::vector<OrderEvent> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeenReply> replies_;
    std::vector<OrderEvent> events_;
};

// Builds a sell order at 100.5; with the default quantity of 10 its value is 1005. A quantity of
// "0" gives an order that is accepted as text and rejected later in its reply.
std::string NewOrder(std::uint32_t transId, const char* security = "SEC1",
                     const char* quantity = "10") {
    return "TRANS_ID=" + std::to_string(transId) +
           "; ACTION=NEW_ORDER; CLASSCODE=CLS; SECCODE=" + security +
           "; OPERATION=S; PRICE=100.5; ACCOUNT=A1; QUANTITY=" + quantity +
           "; CLIENT_CODE=; COMMENT=" + std::to_string(transId);
}

// TRANS_ID identifies the kill itself, while ORDER_KEY carries the number of the order to remove.
std::string Kill(std::uint32_t transId, std::uint64_t orderNumber, const char* classCode = "CLS") {
    return "TRANS_ID=" + std::to_string(transId) + "; ACTION=KILL_ORDER; CLASSCODE=" + classCode +
           "; ORDER_KEY=" + std::to_string(orderNumber);
}

class TerminalTest : public testing::Test {
protected:
    // Connects with `config`, subscribes CLS/SEC1 and starts both handlers.
    void Start(const TerminalConfig& config, bool startOrders = true) {
        // A failed ASSERT leaves just this helper, not the test that called it, so the test runs
        // on with the failure recorded.
        ASSERT_TRUE(terminal_.Connect(config));
        terminal_.Subscribe("CLS", "SEC1");
        terminal_.SetReplyHandler([this](const Reply& r) { recorder_.OnReply(r); });
        if (startOrders) StartOrders();
    }
    void StartOrders() {
        ASSERT_TRUE(terminal_.StartOrders([this](const OrderEvent& e) { recorder_.OnEvent(e); }));
    }
    // Checks the immediate result of sending. Whether the transaction was executed or rejected is
    // known from its reply alone.
    void SendOk(const std::string& text) {
        const SendResult result = terminal_.Send(text);
        ASSERT_EQ(result.code, TALVOLINK_SUCCESS) << result.message;
        ASSERT_EQ(result.message, "");
    }

    static constexpr std::uint64_t kFirst = Terminal::kFirstOrderNumber;
    Recorder recorder_;
    Terminal terminal_;  // declared last: stops before the recorder goes
};

TEST_F(TerminalTest, NewOrderIsPlacedAndReportedFromTheTerminalsThreads) {
    Start(TerminalConfig());
    SendOk(NewOrder(1));
    SendOk(NewOrder(2, "SEC2"));  // not subscribed: a reply, but no order event
    SendOk(NewOrder(3));
    ASSERT_TRUE(recorder_.WaitForReplies(3));
    // Replies and events are waited for separately, since having one kind says nothing about the
    // other. Three orders give two events because SEC2 is not subscribed.
    ASSERT_TRUE(recorder_.WaitForEvents(2));

    const auto replies = recorder_.replies();
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(replies[i].result, 0);
        EXPECT_EQ(replies[i].replyCode, TALVOLINK_REPLY_EXECUTED);
        EXPECT_EQ(replies[i].transId, i + 1);
        // The SEC2 order takes kFirst + 1 although it produces no event, so numbering does not
        // depend on subscriptions.
        EXPECT_EQ(replies[i].orderNumber, kFirst + i);
        EXPECT_EQ(replies[i].message, "Order " + std::to_string(kFirst + i) + " placed");
        EXPECT_NE(replies[i].thread, std::this_thread::get_id());
    }
    const auto events = recorder_.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].transId, 3u);
    const OrderEvent& e = events[0];
    EXPECT_EQ(e.mode, TALVOLINK_ORDER_MODE_NEW);
    EXPECT_EQ(e.status, TALVOLINK_ORDER_STATUS_ACTIVE);
    EXPECT_EQ(e.transId, 1u);
    EXPECT_EQ(e.orderNumber, kFirst);
    EXPECT_EQ(e.classCode, "CLS");
    EXPECT_EQ(e.securityCode, "SEC1");
    EXPECT_DOUBLE_EQ(e.price, 100.5);
    EXPECT_EQ(e.balance, 10);
    // 100.5 times the balance of 10.
    EXPECT_DOUBLE_EQ(e.value, 1005);
    EXPECT_TRUE(e.isSell);
}

TEST_F(TerminalTest, RejectedOrdersCarryNoOrderNumberAndNoEvent) {
    TerminalConfig config;
    config.rejectPercent = 100;
    Start(config);
    SendOk(NewOrder(1));
    SendOk(NewOrder(2, "SEC1", "0"));
    // Both replies must be in before the settings change, so that orders 1 and 2 are certain to be
    // handled under full rejection.
    ASSERT_TRUE(recorder_.WaitForReplies(2));
    // Accept again: the first event that arrives is that of the accepted order.
    ASSERT_TRUE(terminal_.Connect(TerminalConfig()));
    SendOk(NewOrder(3));
    ASSERT_TRUE(recorder_.WaitForEvents(1));

    const auto replies = recorder_.replies();
    EXPECT_EQ(replies[0].replyCode, TALVOLINK_REPLY_REJECTED);
    EXPECT_EQ(replies[0].orderNumber, 0u);
    EXPECT_EQ(replies[0].message, "Order rejected by the trading system");
    EXPECT_EQ(replies[1].replyCode, TALVOLINK_REPLY_REJECTED);
    EXPECT_EQ(replies[1].orderNumber, 0u);
    // Zero quantity has its own message even when rejectPercent would refuse the order anyway.
    EXPECT_EQ(replies[1].message, "Order rejected: QUANTITY must be greater than 0");
    EXPECT_EQ(recorder_.events().at(0).transId, 3u);
    EXPECT_EQ(recorder_.events().at(0).orderNumber, kFirst);  // rejects use no numbers
}

// Feeds the same 300 orders to two terminals with equal settings and compares their decisions one
// by one.
TEST_F(TerminalTest, TheSeedFixesWhichOrdersAreRejected) {
    TerminalConfig config;
    config.rejectPercent = 30;
    config.seed = 7;
    Start(config, false);
    // Declared before the terminal whose handler refers to it, so it is destroyed after that
    // terminal, even if an ASSERT ends the test early.
    Recorder second;
    Terminal other;
    ASSERT_TRUE(other.Connect(config));
    other.SetReplyHandler([&](const Reply& r) { second.OnReply(r); });
    constexpr std::uint32_t kCount = 300;
    for (std::uint32_t id = 1; id <= kCount; ++id) {
        SendOk(NewOrder(id));
        ASSERT_EQ(other.Send(NewOrder(id)).code, TALVOLINK_SUCCESS);
    }
    ASSERT_TRUE(recorder_.WaitForReplies(kCount));
    ASSERT_TRUE(second.WaitForReplies(kCount));
    int rejected = 0;
    const auto a = recorder_.replies(), b = second.replies();
    for (std::uint32_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(a[i].replyCode, b[i].replyCode) << i;
        rejected += a[i].replyCode == TALVOLINK_REPLY_REJECTED;
    }
    // 300 orders at 30 percent give 90 on average with a standard deviation of about 8, so the
    // limits at half and one and a half times that are wide. They rule out two runs that agree
    // merely because nothing, or everything, was rejected.
    EXPECT_GT(rejected, 45);  // 90 expected
    EXPECT_LT(rejected, 135);
    other.Stop();
}

TEST_F(TerminalTest, KillRemovesALiveOrderOnly) {
    Start(TerminalConfig());
    SendOk(NewOrder(1));
    ASSERT_TRUE(recorder_.WaitForReplies(1));
    // This kill must fail and leave the order alive, or the next one could not succeed.
    SendOk(Kill(2, kFirst, "OTHER"));  // the order is not in that class
    SendOk(Kill(3, kFirst));
    SendOk(Kill(4, kFirst));  // already killed
    ASSERT_TRUE(recorder_.WaitForReplies(4));
    // Four transactions give two events, one for the placing and one for the successful kill. The
    // two failed kills show up in replies alone.
    ASSERT_TRUE(recorder_.WaitForEvents(2));

    const auto replies = recorder_.replies();
    const std::string number = std::to_string(kFirst);
    EXPECT_EQ(replies[1].replyCode, TALVOLINK_REPLY_ORDER_NOT_FOUND);
    EXPECT_EQ(replies[1].message, "Order " + number + " is not an active order of its class");
    EXPECT_EQ(replies[2].replyCode, TALVOLINK_REPLY_EXECUTED);
    EXPECT_EQ(replies[2].transId, 3u);
    EXPECT_EQ(replies[2].orderNumber, 0u);
    EXPECT_EQ(replies[2].message, "Order " + number + " killed");
    EXPECT_EQ(replies[3].replyCode, TALVOLINK_REPLY_ORDER_NOT_FOUND);
    EXPECT_EQ(replies[3].orderNumber, 0u);

    const auto events = recorder_.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].status, TALVOLINK_ORDER_STATUS_KILLED);
    EXPECT_EQ(events[1].mode, TALVOLINK_ORDER_MODE_NEW);
    EXPECT_EQ(events[1].transId, 1u);  // that of the transaction that placed it
    EXPECT_EQ(events[1].orderNumber, kFirst);
    // Nothing was filled, so the killed order still shows its full quantity; a filled one reports
    // 0.
    EXPECT_EQ(events[1].balance, 10);
}

TEST_F(TerminalTest, FilledOrdersAreReportedAndCannotBeKilled) {
    TerminalConfig config;
    config.fillPercent = 100;
    config.fillAfterMs = 20;
    Start(config);
    SendOk(NewOrder(1));
    // The second event is the fill, so waiting for it guarantees that the kill below finds an
    // order that is no longer live, however slow the machine is.
    ASSERT_TRUE(recorder_.WaitForEvents(2));
    SendOk(Kill(2, kFirst));
    ASSERT_TRUE(recorder_.WaitForReplies(2));

    const auto events = recorder_.events();
    EXPECT_EQ(events[0].status, TALVOLINK_ORDER_STATUS_ACTIVE);
    EXPECT_EQ(events[1].status, TALVOLINK_ORDER_STATUS_FILLED);
    EXPECT_EQ(events[1].orderNumber, kFirst);
    EXPECT_EQ(events[1].transId, 1u);
    EXPECT_EQ(events[1].balance, 0);
    EXPECT_EQ(recorder_.replies()[1].replyCode, TALVOLINK_REPLY_ORDER_NOT_FOUND);
}

TEST_F(TerminalTest, JitterNeverReordersTheEventsOfOneOrder) {
    TerminalConfig config;
    // With no fixed latency, the delay is all jitter. If delays were applied independently, an
    // order drawing 40 ms and its kill drawing 1 ms would be reported the wrong way round.
    config.latencyMs = 0;
    config.jitterMs = 40;
    Start(config);
    // Order numbers follow placement, so each kill can be sent right behind its order.
    constexpr std::uint32_t kOrders = 40;
    for (std::uint32_t i = 0; i < kOrders; ++i) {
        // Orders get odd ids and kills even ones: for i = 3 they are 7 and 8, and the order's
        // number is kFirst + 3.
        SendOk(NewOrder(2 * i + 1));
        SendOk(Kill(2 * i + 2, kFirst + i));
    }
    ASSERT_TRUE(recorder_.WaitForReplies(2 * kOrders));
    ASSERT_TRUE(recorder_.WaitForEvents(2 * kOrders));

    // Replies are looked up by id because the test demands an order within a pair, not between
    // different pairs.
    std::map<std::uint32_t, std::size_t> replyAt;  // TRANS_ID -> position
    const auto replies = recorder_.replies();
    for (std::size_t i = 0; i < replies.size(); ++i) replyAt[replies[i].transId] = i;
    std::map<std::uint64_t, std::vector<std::int32_t>> statuses;
    for (const OrderEvent& e : recorder_.events()) statuses[e.orderNumber].push_back(e.status);
    for (std::uint32_t i = 0; i < kOrders; ++i) {
        EXPECT_LT(replyAt[2 * i + 1], replyAt[2 * i + 2]) << i;
        // Comparing the whole list also catches a missing or repeated event, not just a swapped
        // one.
        EXPECT_EQ(statuses[kFirst + i], (std::vector<std::int32_t>{TALVOLINK_ORDER_STATUS_ACTIVE,
                                                                   TALVOLINK_ORDER_STATUS_KILLED}))
            << i;
    }
}

TEST_F(TerminalTest, DisconnectsAfterTheConfiguredNumberOfTransactions) {
    TerminalConfig config;
    config.disconnectAfter = 3;
    Start(config);
    // If this text counted towards the limit of 3, the third order below would be refused and
    // SendOk would fail.
    EXPECT_EQ(terminal_.Send("garbage").code, TALVOLINK_WRONG_SYNTAX);  // does not count
    for (std::uint32_t id = 1; id <= 3; ++id) SendOk(NewOrder(id));
    // Sending twice shows that the refusal persists and is not a single report of the lost link.
    for (int i = 0; i < 2; ++i) {
        const SendResult refused = terminal_.Send(NewOrder(4));
        EXPECT_EQ(refused.code, TALVOLINK_TERMINAL_OFFLINE);
        EXPECT_NE(refused.message.find("not connected to the trading server"), std::string::npos)
            << refused.message;
    }
    ASSERT_TRUE(recorder_.WaitForReplies(3));  // what was accepted is still answered

    // Connecting again restores the link, and the default disconnectAfter of 0 sets no new limit.
    ASSERT_TRUE(terminal_.Connect(TerminalConfig()));  // another terminal folder
    SendOk(NewOrder(4));
    ASSERT_TRUE(recorder_.WaitForReplies(4));
}

TEST_F(TerminalTest, MalformedTextIsRefusedAtOnceWithoutReply) {
    Start(TerminalConfig());
    // The text is built of proper key and value pairs, so it is the unknown ACTION that gets it
    // refused. The refusal is in Send's own result.
    const SendResult refused = terminal_.Send("TRANS_ID=1; ACTION=MOVE_ORDERS; CLASSCODE=CLS");
    EXPECT_EQ(refused.code, TALVOLINK_WRONG_SYNTAX);
    EXPECT_EQ(refused.message, "Wrong transaction: unknown ACTION 'MOVE_ORDERS'");
    SendOk(NewOrder(2));
    ASSERT_TRUE(recorder_.WaitForReplies(1));
    // Replies come in processing order: a reply to the refused text would have come first.
    EXPECT_EQ(recorder_.replies().at(0).transId, 2u);
}

TEST(TerminalNotConnected, RefusesSendsAndOrderEvents) {
    Terminal terminal;
    const SendResult result = terminal.Send(NewOrder(1));
    EXPECT_EQ(result.code, TALVOLINK_DLL_NOT_CONNECTED);
    EXPECT_EQ(result.message, "The library is not connected to the terminal");
    EXPECT_FALSE(terminal.StartOrders([](const OrderEvent&) {}));
    terminal.Stop();
    // Stop is final: a terminal that has been stopped cannot be connected afterwards.
    EXPECT_FALSE(terminal.Connect(TerminalConfig()));
    EXPECT_EQ(terminal.Send(NewOrder(1)).code, TALVOLINK_DLL_NOT_CONNECTED);
}

TEST_F(TerminalTest, CapacityMakesABacklogThatDrainsAtThatRate) {
    TerminalConfig config;
    config.capacity = 2;  // one transaction every 500 ms
    Start(config);
    // Taken before the first Send, so the measured span cannot come out shorter than the pacing
    // itself.
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t id = 1; id <= 20; ++id) SendOk(NewOrder(id));
    // At most one transaction a second could have gone unless this thread stalled for 4 s.
    EXPECT_GE(terminal_.Backlog(), 10u);

    ASSERT_TRUE(recorder_.WaitForReplies(3));
    // The first goes at once, the next two take 500 ms each; no slowness can make it faster.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    // 20 sent less 3 answered leaves 17. It is an upper limit because more may have been processed
    // in the meantime.
    EXPECT_LE(terminal_.Backlog(), 17u);
    const auto replies = recorder_.replies();
    for (std::uint32_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i].transId, i + 1);
    // The destructor stops with 17 transactions still queued.
}

TEST_F(TerminalTest, WithoutCapacityEveryTransactionIsAnswered) {
    Start(TerminalConfig());
    constexpr std::uint32_t kCount = 20000;
    for (std::uint32_t id = 1; id <= kCount; ++id) SendOk(NewOrder(id));
    ASSERT_TRUE(recorder_.WaitForReplies(kCount));
    ASSERT_TRUE(recorder_.WaitForEvents(kCount));
    EXPECT_EQ(terminal_.Backlog(), 0u);
    // Ids start at 1, so index 0 stays unused and the size is one more than the count.
    std::vector<bool> seen(kCount + 1);
    for (const SeenReply& r : recorder_.replies()) {
        // Waiting ensures at least 20000 replies; this check adds that no id is answered twice,
        // and at() throws on an id beyond the range.
        ASSERT_FALSE(seen.at(r.transId)) << r.transId;
        seen[r.transId] = true;
    }
}

TEST_F(TerminalTest, StartOrdersReportsTheLiveOrdersFirst) {
    Start(TerminalConfig(), false);
    SendOk(NewOrder(1));
    SendOk(NewOrder(2));
    SendOk(NewOrder(3, "SEC2"));  // not subscribed
    // Removes order 2, whose number is kFirst + 1 as the second one placed.
    SendOk(Kill(4, kFirst + 1));
    SendOk(NewOrder(5));
    // With the five transactions answered, the set of live orders is settled before the order
    // handler is installed: 1 and 5 on SEC1, and 3 on SEC2.
    ASSERT_TRUE(recorder_.WaitForReplies(5));
    EXPECT_TRUE(recorder_.events().empty());  // no order handler yet

    StartOrders();
    SendOk(NewOrder(6));
    ASSERT_TRUE(recorder_.WaitForEvents(3));
    const auto events = recorder_.events();
    ASSERT_EQ(events.size(), 3u);
    const std::uint32_t expectedIds[] = {1, 5, 6};
    // Mode 1 marks orders that were already live when the handler was started; order 6 is placed
    // afterwards and comes with 0.
    const std::int32_t expectedModes[] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].transId, expectedIds[i]) << i;
        EXPECT_EQ(events[i].mode, expectedModes[i]) << i;
        EXPECT_EQ(events[i].status, TALVOLINK_ORDER_STATUS_ACTIVE) << i;
    }
    // Orders 1, 2, 3 and 5 took kFirst to kFirst + 3; the kill in between used no number.
    EXPECT_EQ(events[1].orderNumber, kFirst + 3);

    terminal_.UnsubscribeAll();
    SendOk(NewOrder(7));
    terminal_.Subscribe("CLS", "SEC2");
    SendOk(NewOrder(8, "SEC2"));
    ASSERT_TRUE(recorder_.WaitForEvents(4));
    // The fourth event belongs to order 8, so order 7 went unreported while nothing was
    // subscribed, and subscribing SEC2 did not bring up the older live order 3.
    EXPECT_EQ(recorder_.events().at(3).transId, 8u);
}

TEST_F(TerminalTest, AnEmptyOrderHandlerGetsNoFillingOfTheLiveOrders) {
    Start(TerminalConfig());
    SendOk(NewOrder(1));
    SendOk(NewOrder(2));
    ASSERT_TRUE(recorder_.WaitForEvents(2));
    // The delivery thread is held in the reply of 99, so whatever StartOrders queues stays
    // queued while it waits for that reply to return.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, release = false;
    terminal_.SetReplyHandler([&](const Reply& r) {
        if (r.transId != 99) return;
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    SendOk(NewOrder(99));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
    }
    const std::size_t before = terminal_.QueuedDeliveries();
    std::thread ending([this] { EXPECT_TRUE(terminal_.StartOrders(nullptr)); });
    // Without the fix the three live orders' filling appears here within microseconds; give
    // it a generous while.
    std::size_t most = before;
    for (int i = 0; i < 200; ++i) {
        most = std::max(most, terminal_.QueuedDeliveries());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(most, before);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    ending.join();
}

TEST_F(TerminalTest, ReplacingAHandlerWaitsForTheRunningOne) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, left = false;
    ASSERT_TRUE(terminal_.Connect(TerminalConfig()));
    terminal_.SetReplyHandler([&](const Reply&) {
        std::unique_lock<std::mutex> lock(mutex);
        // Just the first call goes through the slow path; a later one returns without touching the
        // flags.
        if (entered) return;
        entered = true;
        changed.notify_all();
        // The lock is released during the sleep so that the test thread can see `entered` and try
        // to replace the handler while this call is still running.
        lock.unlock();
        std::this_thread::sleep_for(200ms);
        lock.lock();
        left = true;
    });
    SendOk(NewOrder(1));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return entered; }));
    }
    // Must block until the running handler has returned. If it came back early, `left` would still
    // be false below, and the handler could go on using locals of a test that has ended.
    terminal_.SetReplyHandler({});
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(left);
}

TEST_F(TerminalTest, HandlersMayCallTheTerminal) {
    Start(TerminalConfig());
    // Kill every order as soon as its reply comes, from the delivery thread.
    terminal_.SetReplyHandler([this](const Reply& r) {
        recorder_.OnReply(r);
        // Replies to kills carry order number 0, so they trigger no further kill and the exchange
        // ends by itself.
        if (r.orderNumber != 0) {
            // Adding 100 gives the kills ids 101 to 110, apart from the orders' 1 to 10. This call
            // runs inside a handler, so it would hang if the terminal held a lock that Send needs.
            EXPECT_EQ(terminal_.Send(Kill(r.transId + 100, r.orderNumber)).code, 0);
        }
        terminal_.Subscribe("CLS", "SEC1");
    });
    for (std::uint32_t id = 1; id <= 10; ++id) SendOk(NewOrder(id));
    ASSERT_TRUE(recorder_.WaitForReplies(20));
    // Ten orders give ten active and ten killed events. Subscribing the same pair again in the
    // handler must not disturb them.
    ASSERT_TRUE(recorder_.WaitForEvents(20));
    for (const SeenReply& r : recorder_.replies()) {
        EXPECT_EQ(r.replyCode, TALVOLINK_REPLY_EXECUTED) << r.transId << " " << r.message;
    }
}

}  // namespace
}  // namespace talvolink
