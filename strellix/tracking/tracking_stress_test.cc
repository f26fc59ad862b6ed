// Replies and order events from several threads while the approaches send and the window
// reads the dialog: the registry must end empty and the counters must match what the
// terminal reported. Run it under the tsan preset to check the locking.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "strellix/platform/crt_random.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/kill_orders_after_max.h"
#include "strellix/tracking/run_signal.h"
#include "strellix/tracking/send_trans_approach.h"
#include "strellix/tracking/tracking_test_support.h"

namespace strellix {
namespace {

using testing_support::World;

// A terminal that answers from two delivery threads. Every reply and every event is a queue
// item of its own, so the two threads deliver them in any order: events may come before the
// reply of their transaction, and fills may race with kills.
class SimulatedTerminal : public TerminalLink {
public:
    // The handler must outlive this object, because the delivery threads call it until the
    // destructor has joined them.
    explicit SimulatedTerminal(ReplyHandler& handler) : handler_(handler) {
        // The threads start in the body, once the members that Deliver uses have been initialised.
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this, i] { Deliver(i); });
    }
    // Items still queued are delivered before the join returns, since Deliver leaves only when the
    // queue is empty.
    ~SimulatedTerminal() override {
        {
            // The flag changes under the mutex, so a delivery thread cannot test it, miss the
            // change and then sleep through the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    int32_t SendAsyncTransaction(const char* text, int32_t*, char*, uint32_t) override {
        // The number is read from offset 9, so the text has to begin with a nine-character prefix
        // such as TRANS_ID=; strtoul stops at the first character that is not a digit.
        const uint32_t transId = static_cast<uint32_t>(std::strtoul(text + 9, nullptr, 10));
        std::lock_guard<std::mutex> lock(mutex_);
        // A linear congruential generator that wraps at 2^32; its low bits repeat soonest, so they
        // are shifted out. From the seed 7 the first state is 3429651764, which gives the draw 77.
        // A kill uses up a draw too.
        draws_ = draws_ * 1103515245u + 12345u;
        const uint32_t draw = (draws_ >> 8) % 100;
        if (std::strstr(text, "ACTION=KILL_ORDER") != nullptr) {
            const uint64_t key = std::strtoull(std::strstr(text, "ORDER_KEY=") + 10, nullptr, 10);
            auto live = live_.find(key);
            // An order that was filled at once never enters live_, and a killed one has left it,
            // so a kill of either gets status 5 and no order event.
            if (live == live_.end()) {
                Queue([=, this] { handler_.OnTransactionReply(0, 5, transId, 0, "not active"); });
            } else {
                // Copied before the erase invalidates the iterator. The event names the
                // transaction that placed the order, while the reply names the kill.
                const uint32_t placedBy = live->second;
                live_.erase(live);
                Queue([=, this] { handler_.OnTransactionReply(0, 3, transId, 0, "killed"); });
                Queue([=, this] { handler_.OnOrderEvent(0, placedBy, key, "A", "B", 2); });
            }
        } else if (draw < 10) {
            Queue([=, this] { handler_.OnTransactionReply(0, 4, transId, 0, "rejected"); });
        } else {
            // Draws 0 to 9 were rejected above. Draws 10 to 29 place an order and fill it at once,
            // and 30 to 99 leave it live for a later kill.
            const uint64_t orderNum = ++lastOrderNum_;
            ++placed_;
            Queue([=, this] { handler_.OnTransactionReply(0, 3, transId, orderNum, "placed"); });
            Queue([=, this] { handler_.OnOrderEvent(0, transId, orderNum, "A", "B", 1); });
            if (draw < 30) {
                Queue([=, this] { handler_.OnOrderEvent(0, transId, orderNum, "A", "B", 0); });
            } else {
                live_[orderNum] = transId;
            }
        }
        // Counted when queued, not when delivered. Each branch above queues exactly one reply, so
        // the number matches the handler's count only after WaitIdle.
        ++replies_;
        return 0;
    }

    // Waits until every queued item has been delivered.
    void WaitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        // An empty queue is not enough, because an item already taken may still be running in the
        // handler; busy_ covers that time.
        idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    }

    int replies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return replies_;
    }
    int placed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return placed_;
    }

    // Connecting and subscribing succeed without doing anything, since the queued items call the
    // handler directly.
    int32_t Connect(const char*, int32_t*, char*, uint32_t) override { return 0; }
    int32_t SetTransactionsReplyCallback(TransactionReplyCallback, void*, int32_t*, char*,
                                         uint32_t) override {
        return 0;
    }
    int32_t SubscribeOrders(const char*, const char*) override { return 0; }
    int32_t UnsubscribeOrders() override { return 0; }
    int32_t StartOrders(OrderStatusCallback, void*) override { return 0; }

private:
    // Requires mutex_.
    void Queue(std::function<void()> item) {
        queue_.push_back(std::move(item));
        wake_.notify_one();
    }

    void Deliver(int index) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            // The wait ends with an empty queue only when closing_ is set, so the work left at
            // closing is finished first.
            if (queue_.empty()) return;
            // The two threads take from opposite ends, so items overtake each other.
            std::function<void()> item;
            if (index == 0) {
                item = std::move(queue_.front());
                queue_.pop_front();
            } else {
                item = std::move(queue_.back());
                queue_.pop_back();
            }
            // Raised under the same lock as the removal, so WaitIdle cannot see an empty queue and
            // no busy thread while this item is still to run.
            ++busy_;
            // The handler runs without the mutex, so both threads can be inside it together while
            // the test thread goes on sending.
            lock.unlock();
            item();
            lock.lock();
            --busy_;
            if (queue_.empty() && busy_ == 0) idle_.notify_all();
        }
    }

    ReplyHandler& handler_;
    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::map<uint64_t, uint32_t> live_;  // live order number -> TRANS_ID that placed it
    // Above 2^32, so order numbers do not fit in 32 bits; the first one placed is 5000000001.
    uint64_t lastOrderNum_ = 5000000000ull;
    uint32_t draws_ = 7;
    int busy_ = 0;
    int replies_ = 0;
    int placed_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

TEST(TrackingStressTest, RepliesAndEventsFromSeveralThreadsWhileTheApproachesRun) {
    World w("stress");
    w.settings.writeLog = true;
    w.settings.writeOrdersToLog = true;
    w.settings.writeTransactionsToLog = true;
    w.settings.killOrderPercent = 50.0;
    w.settings.transThreshold = 20;
    ASSERT_TRUE(w.log.Open());
    std::atomic<uint32_t> nextTransId{1};
    w.StartRun(1);

    SimulatedTerminal terminal(w.handler);
    std::atomic<bool> windowOpen{true};
    std::thread window([&] {
        while (windowOpen.load()) {
            // What a window reads of the figures.
            w.registry.SizesNotice().Taken();
            w.registry.ShownActive();
            w.registry.ShownQueueFigure();
            w.statistics.Speed();
            w.statistics.PlacedTimes().count.load();
            w.statistics.Snapshot();
            std::this_thread::yield();
        }
    });

    const ClassInfo classEntry = testing_support::TestClass();
    constexpr int kSendsPerApproach = 3000;
    for (int selector : {1, 2, 3}) {
        SCOPED_TRACE(selector);
        platform::Srand(static_cast<uint32_t>(selector));
        std::unique_ptr<ISendTransApproach> approach = CreateSendTransApproach(
            selector, w.registry, w.settings, w.statistics.placedCount.load());
        std::string text;
        for (int sent = 0; sent < kSendsPerApproach;) {
            approach->SetThreshold(w.settings.transThreshold.load());
            approach->SetMaxMode(selector == 3 && (sent / 500) % 2 == 1);
            text.clear();
            {
                ExclusiveLock lock(w.registry);
                approach->Next(classEntry, nextTransId.load(), text);
                w.registry.PublishQueue();
            }
            if (text.empty()) continue;
            ++sent;
            terminal.SendAsyncTransaction(text.c_str(), nullptr, nullptr, 0);
            w.log.WriteTransactionText(text);
            w.statistics.RecordSend(nextTransId.load());
            nextTransId.fetch_add(1);
        }
        // Cancel what is left while the terminal keeps answering.
        RunFlag run;
        run.Set(true);
        KillOrdersAfterMaxContext context{w.registry, terminal,    w.log,
                                          w.settings, nextTransId, run};
        KillOrdersAfterMax(context);
        EXPECT_EQ(w.registry.TotalCountLocked(), 0u);
    }
    terminal.WaitIdle();
    windowOpen = false;
    window.join();

    EXPECT_EQ(w.registry.TotalCountLocked(), 0u);
    EXPECT_EQ(w.registry.ShownActive(), 0);
    const StatisticsSnapshot s = w.statistics.Snapshot();
    EXPECT_EQ(s.receivedCount, terminal.replies());
    EXPECT_EQ(s.placedCount, terminal.placed());
    EXPECT_EQ(s.sentCount, 3 * kSendsPerApproach);
    EXPECT_GT(s.errorCount, 0);
}

}  // namespace
}  // namespace strellix
