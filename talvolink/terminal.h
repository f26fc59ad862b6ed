// The simulated trading terminal behind the library's functions.
//
// A transaction passes three stages: Send() checks the text and queues it; the processing
// thread takes queued transactions at the configured capacity, keeps the book of live orders
// and decides rejects and fills; the delivery thread hands replies and order events to the
// handlers once their latency has passed, ordered by due time. Replies and events therefore
// never come from inside Send().
//
// Thread safety: every member function may be called from any thread, also from inside a
// handler. The handlers run on the delivery thread, one call at a time.
//
// Lock order (the only nestings): lifeMutex_ before queueMutex_ and deliveryMutex_;
// callMutex_ before deliveryMutex_; bookMutex_ before deliveryMutex_.
#ifndef TALVOLINK_TERMINAL_H_
#define TALVOLINK_TERMINAL_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "talvolink/due_queue.h"
#include "talvolink/order_book.h"
#include "talvolink/terminal_config.h"
#include "talvolink/transaction_text.h"

namespace talvolink {

// The reply to one transaction. `message` is valid only during the handler's call.
struct Reply {
    std::int32_t result = 0;  // always 0: the transaction reached the trading system
    std::int32_t replyCode = 0;
    std::uint32_t transId = 0;
    std::uint64_t orderNumber = 0;  // the new order's number; 0 for kills and refusals
    const char* message = "";
};

// One event of an order.
struct OrderEvent {
    std::int32_t mode = 0;  // 0 as it happens, 1 initial filling
    std::uint32_t transId = 0;
    std::uint64_t orderNumber = 0;
    std::string classCode;
    std::string securityCode;
    double price = 0;
    std::int32_t balance = 0;  // quantity not filled (0 once filled)
    double value = 0;          // price times quantity
    bool isSell = false;
    std::int32_t status = 0;  // 1 active, 2 killed, 0 filled
};

struct SendResult {
    std::int32_t code = 0;  // a TALVOLINK_* result code
    std::string message;    // empty when accepted
};

class Terminal {
public:
    using Clock = std::chrono::steady_clock;
    using ReplyHandler = std::function<void(const Reply&)>;
    using OrderHandler = std::function<void(const OrderEvent&)>;

    // The number of the first order placed; numbers above 2^32 show at once a consumer that
    // cuts them to 32 bits.
    static constexpr std::uint64_t kFirstOrderNumber = 5000000001ull;

    Terminal();
    // Stops the threads; undelivered replies and events are dropped. Must not run on a
    // handler's thread.
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Applies `config` from now on (transactions already queued are processed under it),
    // reseeds the random choices and starts counting accepted transactions for
    // disconnect-after anew. The first call starts the threads. Live orders stay. False
    // after Stop().
    bool Connect(const TerminalConfig& config);

    // Checks `text` and queues it. TALVOLINK_SUCCESS: a reply follows. Before Connect() or
    // after Stop(): TALVOLINK_DLL_NOT_CONNECTED; once disconnect-after transactions were
    // accepted: TALVOLINK_TERMINAL_OFFLINE; a malformed text: TALVOLINK_WRONG_SYNTAX. Each
    // failure comes with a message and no reply.
    SendResult Send(std::string_view text);

    // Replaces the reply handler (an empty one drops replies). When it returns, the earlier
    // handler is not running and will not be called again, unless called from a handler.
    void SetReplyHandler(ReplyHandler handler);

    // Order events are reported only for subscribed securities (checked on delivery).
    void Subscribe(std::string_view classCode, std::string_view securityCode);
    void UnsubscribeAll();

    // Replaces the order handler (an empty one stops order events) and reports to it first
    // the live orders of the subscribed securities (mode 1, status 1, by order number), then
    // events as they happen; an empty handler gets no such filling. Waits like
    // SetReplyHandler(). False before Connect().
    bool StartOrders(OrderHandler handler);

    // Replies and events waiting for their due time or their delivery.
    std::size_t QueuedDeliveries();

    // Transactions accepted but not yet processed.
    std::size_t Backlog() const;

    // Stops the threads for good (undelivered output is dropped); later sends are refused.
    // Must not run on a handler's thread.
    void Stop();

private:
    // What a reply's message says; formatted only on delivery.
    enum class ReplyText : std::uint8_t {
        kOrderPlaced,
        kOrderRejected,
        kQuantityNotPositive,
        kOrderKilled,
        kOrderNotActive,
    };

    struct Delivery {
        Clock::time_point due;
        bool isReply = true;
        ReplyText text = ReplyText::kOrderPlaced;
        std::int32_t replyCode = 0;
        std::uint64_t subjectOrder = 0;  // the order a reply's message names
        Reply reply;                     // without its message
        OrderEvent event;
    };

    // A tiny seedable generator, so that a seed gives the same run on every platform.
    class Random {
    public:
        void Seed(std::uint64_t seed) { state_ = seed; }
        double NextUnit();  // uniform in [0, 1)
    private:
        std::uint64_t state_ = 0;
    };

    void ProcessLoop();
    void DeliverLoop();
    // Processing thread, bookMutex_ held.
    void Process(Transaction& transaction, Clock::time_point now, std::vector<Delivery>& out);
    void FillDueOrders(Clock::time_point now, std::vector<Delivery>& out);
    Clock::time_point DueAfterLatency(Clock::time_point from);
    // Book lock held.
    OrderEvent EventFor(std::uint64_t number, const OrderBook::Order& order,
                        std::int32_t status) const;
    // Queues output for delivery and empties `out`; bookMutex_ held.
    void Publish(std::vector<Delivery>& out);
    void WaitForRunningHandlers();
    static void FormatMessage(const Delivery& d, char* buffer, std::size_t size);

    // Guards what Send() and the processing thread share.
    mutable std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::atomic<bool> connected_{false};  // written under queueMutex_, read anywhere
    bool stopping_ = false;
    std::uint64_t configVersion_ = 0;
    TerminalConfig config_;
    std::uint64_t acceptedCount_ = 0;
    std::vector<Transaction> pending_;
    // A send that makes pending_ this long wakes the processing thread; 0 while that thread
    // does not wait for sends.
    std::size_t wakeAtPending_ = 0;
    // Transactions taken from pending_ and not yet processed: set under queueMutex_ as they
    // are taken, lowered before their replies are published.
    std::atomic<std::size_t> processorBacklog_{0};

    // Guards the book of live orders, owned by the processing thread; StartOrders() reads it.
    std::mutex bookMutex_;
    OrderBook book_{kFirstOrderNumber};
    using FillTimer = std::pair<Clock::time_point, std::uint64_t>;
    std::priority_queue<FillTimer, std::vector<FillTimer>, std::greater<FillTimer>> fills_;
    TerminalConfig activeConfig_;  // the processing thread's copy
    Random random_;

    // Guards the delivery queue, the handlers and the subscriptions.
    std::mutex deliveryMutex_;
    std::condition_variable deliveryChanged_;
    // By due time; output of equal due time in creation order.
    DueQueue<Delivery, Clock::time_point> deliveries_;
    Clock::time_point deliveryWakeAt_ = Clock::time_point::max();
    std::atomic<bool> deliveryStopping_{false};  // written under deliveryMutex_
    ReplyHandler replyHandler_;
    OrderHandler orderHandler_;
    std::set<std::string> subscriptions_;  // "class\nsecurity"
    std::uint64_t subscriptionsVersion_ = 0;

    // Held by the delivery thread while it calls handlers, so that a setter can wait for it.
    std::mutex callMutex_;
    std::atomic<std::thread::id> deliveryThreadId_{};

    // Serialises starting and stopping the threads; taken before queueMutex_ and
    // deliveryMutex_.
    std::mutex lifeMutex_;
    bool started_ = false;
    bool stopped_ = false;
    std::thread processor_;
    std::thread deliverer_;
};

}  // namespace talvolink

#endif  // TALVOLINK_TERMINAL_H_
