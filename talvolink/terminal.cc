#include "talvolink/terminal.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "talvolink/platform.h"
#include "talvolink/rate_pacer.h"
#include "talvolink/talvolink.h"

namespace talvolink {
namespace {

using Clock = Terminal::Clock;

// A batch at least this large means a heavy load (see ProcessLoop).
constexpr std::size_t kGatherAfter = 64;

// The most output the processing thread gathers before publishing it, and the delivery thread
// takes from the queue before calling the handlers.
constexpr std::size_t kOutputBatch = 4096;

// Takes `lock`'s mutex, trying again for about a microsecond before sleeping. The hot locks
// (the send queue, the output queue) are held for a fraction of that by threads on the other
// core; sleeping and being woken would cost two system calls and a trip through the scheduler.
void LockSpinning(std::unique_lock<std::mutex>& lock) {
    // `lock` must not own its mutex yet: both try_lock() and lock() throw on a lock that is
    // already held.
    for (int i = 0; i < 100; ++i) {
        if (lock.try_lock()) return;
        SpinPause();
    }
    lock.lock();
}

constexpr char kNotConnected[] = "The library is not connected to the terminal";

// Waits on `changed` until `wakeAt` (or without a deadline when there is none) or until
// `done` holds.
template <typename Done>
void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
               Clock::time_point wakeAt, Done done) {
    // A deadline of max() gets a plain wait because wait_until() may convert the time to another
    // clock, where the largest value can overflow into the past.
    if (wakeAt == Clock::time_point::max()) {
        changed.wait(lock, done);
    } else {
        changed.wait_until(lock, wakeAt, done);
    }
}

// The line break keeps pairs apart that would otherwise join to the same text: "AB" with "C" gives
// "AB\nC", "A" with "BC" gives "A\nBC". DeliverLoop() builds the same form by hand, so the two
// must change together.
std::string SubscriptionKey(std::string_view classCode, std::string_view securityCode) {
    std::string key;
    key.reserve(classCode.size() + securityCode.size() + 1);
    key.append(classCode).append(1, '\n').append(securityCode);
    return key;
}

// Rounds to whole units, so 2.5 becomes 3 and 0.4 becomes 0. The upper limit is applied before the
// cast, since converting a double beyond the int32 range is undefined: 1e10 gives 2147483647. No
// lower limit is needed because Process() admits only quantities above 0.
std::int32_t Balance(double quantity) {
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::min(std::round(quantity), kMax));
}

}  // namespace

double Terminal::Random::NextUnit() {
    // splitmix64: small, fast, and the same sequence on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Shifting by 11 leaves 53 bits, as many as a double holds exactly. The largest result is
    // therefore (2^53 - 1) / 2^53, which stays below 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

Terminal::Terminal() = default;

// The threads must have ended before the members go: they use them, and destroying a joinable
// std::thread terminates the program.
Terminal::~Terminal() { Stop(); }

bool Terminal::Connect(const TerminalConfig& config) {
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (stopped_) return false;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        config_ = config;
        // The processing thread compares versions, not contents, so connecting again with an
        // unchanged configuration still reseeds the random choices and restarts the pacer.
        ++configVersion_;
        acceptedCount_ = 0;
        connected_ = true;
    }
    queueChanged_.notify_all();
    // A later Connect() finds the threads running and just hands them the new configuration.
    if (!started_) {
        started_ = true;
        UseFineTimers();
        processor_ = std::thread(&Terminal::ProcessLoop, this);
        deliverer_ = std::thread(&Terminal::DeliverLoop, this);
    }
    return true;
}

SendResult Terminal::Send(std::string_view text) {
    // A cheap early exit without the lock. The check that counts is repeated under queueMutex_
    // below, because Stop() may clear connected_ while the text is being parsed.
    if (!connected_.load(std::memory_order_relaxed)) {
        return {TALVOLINK_DLL_NOT_CONNECTED, kNotConnected};
    }
    SendResult result;
    Transaction transaction;
    // Parsing happens before the lock is taken, so a long text does not hold up other senders or
    // the processing thread.
    if (!ParseTransaction(text, transaction, result.message)) {
        result.code = TALVOLINK_WRONG_SYNTAX;
        return result;
    }
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(queueMutex_, std::defer_lock);
        LockSpinning(lock);
        if (!connected_.load(std::memory_order_relaxed)) {
            return {TALVOLINK_DLL_NOT_CONNECTED, kNotConnected};
        }
        // 0 means no limit. With disconnectAfter = 3, three transactions are accepted and the
        // fourth is refused with "after 3 transactions". Refused texts do not raise the count.
        if (config_.disconnectAfter != 0 && acceptedCount_ >= config_.disconnectAfter) {
            std::string message =
                "The terminal is not connected to the trading server (the link dropped after ";
            message.append(std::to_string(acceptedCount_)).append(" transactions)");
            return {TALVOLINK_TERMINAL_OFFLINE, std::move(message)};
        }
        ++acceptedCount_;
        pending_.push_back(std::move(transaction));
        if (wakeAtPending_ != 0 && pending_.size() >= wakeAtPending_) {
            // Clearing the threshold makes this the one send that notifies; those that follow find
            // 0 and skip the system call until the thread waits again.
            wakeAtPending_ = 0;
            wake = true;
        }
    }
    // Notified after unlocking, so the woken thread does not run straight into a held mutex.
    if (wake) queueChanged_.notify_one();
    return result;
}

void Terminal::SetReplyHandler(ReplyHandler handler) {
    {
        std::lock_guard<std::mutex> lock(deliveryMutex_);
        replyHandler_.swap(handler);
    }
    // deliveryMutex_ must be released by now: the delivery thread takes callMutex_ first and
    // deliveryMutex_ second, so waiting here with the latter held could deadlock.
    WaitForRunningHandlers();
    // `handler` now holds the earlier handler and is destroyed here, outside every lock.
}

void Terminal::Subscribe(std::string_view classCode, std::string_view securityCode) {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    // The version moves only when the set really changes, because each new version makes the
    // delivery thread copy the whole set.
    if (subscriptions_.insert(SubscriptionKey(classCode, securityCode)).second) {
        ++subscriptionsVersion_;
    }
}

void Terminal::UnsubscribeAll() {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    if (!subscriptions_.empty()) {
        subscriptions_.clear();
        ++subscriptionsVersion_;
    }
}

bool Terminal::StartOrders(OrderHandler handler) {
    if (!connected_.load(std::memory_order_relaxed)) return false;
    {
        // Holding the book while queueing the filling: every event already queued belongs to
        // a book state the filling includes, and every later one to a later state.
        std::lock_guard<std::mutex> book(bookMutex_);
        std::lock_guard<std::mutex> lock(deliveryMutex_);
        // Without a handler nobody takes the filling: a program that ends its order feed
        // with a null handler would otherwise queue an event for every live order (hundreds
        // of bytes each, gigabytes for millions of orders) on its way out.
        if (handler) {
            book_.ForEach([&](std::uint64_t number, const OrderBook::Order& order) {
                if (!subscriptions_.count(SubscriptionKey(book_.ClassCode(order.instrument),
                                                          book_.SecurityCode(order.instrument)))) {
                    return;
                }
                Delivery filling;
                filling.due = Clock::time_point::min();  // ahead of everything queued
                filling.isReply = false;
                filling.event = EventFor(number, order, TALVOLINK_ORDER_STATUS_ACTIVE);
                filling.event.mode = TALVOLINK_ORDER_MODE_INITIAL_FILLING;
                deliveries_.Push(Clock::time_point::min(), std::move(filling));
            });
        }
        orderHandler_.swap(handler);
        deliveryWakeAt_ = Clock::time_point::min();
    }
    deliveryChanged_.notify_one();
    WaitForRunningHandlers();
    return true;
}

std::size_t Terminal::QueuedDeliveries() {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    return deliveries_.Size();
}

std::size_t Terminal::Backlog() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Both parts are read under queueMutex_, the lock under which ProcessLoop() moves transactions
    // from one to the other, so none is missed or counted twice in the move.
    return pending_.size() + processorBacklog_.load();
}

void Terminal::Stop() {
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (stopped_) return;
    stopped_ = true;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Set under the lock so that the processing thread cannot test its condition, miss the
        // change and then sleep through the notification.
        stopping_ = true;
        connected_ = false;
    }
    queueChanged_.notify_all();
    // The processing thread ends first, so nothing is published any more when the delivery thread
    // is told to stop.
    if (processor_.joinable()) processor_.join();
    {
        std::lock_guard<std::mutex> lock(deliveryMutex_);
        deliveryStopping_ = true;
    }
    deliveryChanged_.notify_all();
    if (!deliverer_.joinable()) return;
    if (deliverer_.get_id() == std::this_thread::get_id()) {
        deliverer_.detach();  // a handler ended the process: the thread returns by itself
    } else {
        deliverer_.join();
    }
}

void Terminal::WaitForRunningHandlers() {
    // On the delivery thread callMutex_ is already held by the caller's own call chain, and
    // locking it again would deadlock.
    if (deliveryThreadId_.load() == std::this_thread::get_id()) return;
    // Taking the mutex once is enough: a batch that began with the earlier handler has ended by
    // then, and the next one reads the new handler.
    std::lock_guard<std::mutex> calling(callMutex_);
}

// Each pass takes what was sent, adds it to the backlog, processes as much as the capacity allows,
// publishes the output and then sleeps until there is a reason to go on. queueMutex_ is held only
// while taking and waiting, so senders are not blocked during processing.
void Terminal::ProcessLoop() {
    // Every buffer here keeps its storage from batch to batch: under a steady load the loop
    // allocates nothing for them.
    std::vector<Transaction> incoming;
    // Transactions not processed yet: those from backlogHead on.
    std::vector<Transaction> backlog;
    std::size_t backlogHead = 0;
    std::vector<Delivery> out;
    RatePacer pacer(0);
    // Connect() raises the version to 1 before it starts this thread, so the first pass always
    // applies a configuration.
    std::uint64_t seenVersion = 0;

    std::unique_lock<std::mutex> lock(queueMutex_);
    while (!stopping_) {
        const bool reconfigure = configVersion_ != seenVersion;
        TerminalConfig config;
        if (reconfigure) {
            seenVersion = configVersion_;
            config = config_;
        }
        incoming.swap(pending_);
        // Taken transactions stay counted until processed, so Backlog() never dips meanwhile.
        processorBacklog_.store(backlog.size() - backlogHead + incoming.size());
        lock.unlock();

        if (backlogHead == backlog.size()) {
            // All done before: the batch becomes the backlog, and the emptied buffer goes back
            // to take the next one.
            backlog.clear();
            backlogHead = 0;
            backlog.swap(incoming);
        } else {
            // Removing the processed front costs a move of each remaining entry, so it waits until
            // more than half is done. With 60 of 100 processed, 40 are moved to drop 60; with 40
            // processed, the front stays for now.
            if (backlogHead > backlog.size() / 2) {
                backlog.erase(backlog.begin(),
                              backlog.begin() + static_cast<std::ptrdiff_t>(backlogHead));
                backlogHead = 0;
            }
            for (Transaction& transaction : incoming) backlog.push_back(std::move(transaction));
            incoming.clear();
        }
        if (reconfigure) pacer = RatePacer(config.capacity);
        const Clock::time_point now = Clock::now();
        const std::size_t count = pacer.Take(now, backlog.size() - backlogHead);
        Clock::time_point wakeAt;
        {
            std::lock_guard<std::mutex> book(bookMutex_);
            if (reconfigure) {
                activeConfig_ = config;
                random_.Seed(config.seed);
            }
            // Fills come before the transactions of this pass, so a kill taken together with a
            // fill that is already due finds the order gone.
            FillDueOrders(now, out);
            for (std::size_t i = 0; i < count; ++i) {
                Process(backlog[backlogHead++], now, out);
                // A long backlog goes out in parts: the buffer stays small and warm in the
                // cache, and the first replies need not wait for the last transaction.
                if (out.size() >= kOutputBatch) {
                    processorBacklog_.store(backlog.size() - backlogHead);
                    Publish(out);
                }
            }
            processorBacklog_.store(backlog.size() - backlogHead);  // before the replies are out
            // Published with the book still locked, so StartOrders() cannot see a book change
            // whose event is not yet queued.
            Publish(out);
            wakeAt = fills_.empty() ? Clock::time_point::max() : fills_.top().first;
        }
        const bool behind = backlogHead != backlog.size();
        if (behind) wakeAt = std::min(wakeAt, pacer.NextAllowed(Clock::now()));

        LockSpinning(lock);
        const auto stopOrReconfigure = [&] { return stopping_ || configVersion_ != seenVersion; };
        // Something may have changed while the lock was released, and its notification is already
        // past. The loop condition then sees a stop, and the next pass a new configuration.
        if (stopOrReconfigure()) continue;
        if (behind) {
            // Transactions are still waiting for capacity, so new ones could not be processed
            // earlier anyway. wakeAtPending_ stays 0 and sends do not interrupt this wait.
            WaitUntil(queueChanged_, lock, wakeAt, stopOrReconfigure);
        } else if (pending_.empty()) {
            // A light load is taken as it comes, adding no delay. Under a heavy load (a large
            // batch just done) new transactions are gathered for up to a slice, or until a
            // batch is together, so that not every send has to wake this thread.
            const bool heavy = count >= kGatherAfter;
            // After a pass of 64 or more the thread asks to be woken at 64 pending transactions,
            // after a smaller one at the first. The heavy wait is limited to one slice counted
            // from the start of the pass, so a pass that took longer goes on at once.
            wakeAtPending_ = heavy ? kGatherAfter : 1;
            WaitUntil(queueChanged_, lock,
                      heavy ? std::min(wakeAt, now + RatePacer::kSlice) : wakeAt, [&] {
                          return stopOrReconfigure() || pending_.size() >= wakeAtPending_ ||
                                 wakeAtPending_ == 0;
                      });
            // The wait may also end by time, with the threshold still set. Clearing it keeps sends
            // from notifying a thread that is awake.
            wakeAtPending_ = 0;
        }
    }
}

Clock::time_point Terminal::DueAfterLatency(Clock::time_point from) {
    Clock::time_point due = from + std::chrono::milliseconds(activeConfig_.latencyMs);
    // With latencyMs = 5, jitterMs = 10 and a draw of 0.25 the result is `from` plus 7.5 ms.
    // Without jitter no number is drawn, so switching it on also shifts the reject and fill
    // choices of a given seed.
    if (activeConfig_.jitterMs != 0) {
        due += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(random_.NextUnit() * activeConfig_.jitterMs));
    }
    return due;
}

OrderEvent Terminal::EventFor(std::uint64_t number, const OrderBook::Order& order,
                              std::int32_t status) const {
    OrderEvent event;
    event.mode = TALVOLINK_ORDER_MODE_NEW;
    event.transId = order.transId;
    event.orderNumber = number;
    event.classCode = book_.ClassCode(order.instrument);
    event.securityCode = book_.SecurityCode(order.instrument);
    event.price = order.price;
    // Orders are filled whole, so the balance is either 0 or the full quantity, and a killed order
    // still reports all of it. The value uses the unrounded quantity, also for a filled order.
    event.balance = status == TALVOLINK_ORDER_STATUS_FILLED ? 0 : Balance(order.quantity);
    event.value = order.price * order.quantity;
    event.isSell = order.isSell;
    event.status = status;
    return event;
}

// Turns one transaction into its reply and, if it changed the book, an order event right behind
// it. For a new order the random numbers are drawn in the order jitter, reject, fill; changing
// that order changes the run a seed produces.
void Terminal::Process(Transaction& transaction, Clock::time_point now,
                       std::vector<Delivery>& out) {
    Delivery reply;
    reply.due = DueAfterLatency(now);
    reply.reply.result = TALVOLINK_SUCCESS;
    reply.reply.transId = transaction.transId;

    if (transaction.action == Action::kNewOrder) {
        // Written as a negation so that NaN, for which every comparison is false, is refused along
        // with 0 and negative numbers.
        if (!(transaction.quantity > 0)) {
            reply.reply.replyCode = TALVOLINK_REPLY_REJECTED;
            reply.text = ReplyText::kQuantityNotPositive;
            out.push_back(std::move(reply));
            return;
        }
        // The draw times 100 lies in [0, 100), so 100 percent rejects each order that gets here.
        // At 30 percent a draw of 0.25 gives 25 and rejects, one of 0.31 gives 31 and lets the
        // order through.
        if (activeConfig_.rejectPercent > 0 &&
            random_.NextUnit() * 100.0 < activeConfig_.rejectPercent) {
            reply.reply.replyCode = TALVOLINK_REPLY_REJECTED;
            reply.text = ReplyText::kOrderRejected;
            out.push_back(std::move(reply));
            return;
        }
        OrderBook::Order order;
        order.transId = transaction.transId;
        order.instrument = book_.Instrument(transaction.classCode, transaction.securityCode);
        order.price = transaction.price;
        order.quantity = transaction.quantity;
        order.isSell = transaction.isSell;
        // Remembered in the book as the earliest time a later event of this order may carry.
        order.lastDue = reply.due;
        const std::uint64_t number = book_.Add(order);
        reply.reply.replyCode = TALVOLINK_REPLY_EXECUTED;
        reply.reply.orderNumber = number;
        reply.subjectOrder = number;
        reply.text = ReplyText::kOrderPlaced;
        Delivery placed;
        placed.due = reply.due;
        placed.isReply = false;
        placed.event = EventFor(number, order, TALVOLINK_ORDER_STATUS_ACTIVE);
        // The reply goes first: both have the same due time, and the queue then keeps the order in
        // which they were made.
        out.push_back(std::move(reply));
        out.push_back(std::move(placed));
        if (activeConfig_.fillPercent > 0 &&
            random_.NextUnit() * 100.0 < activeConfig_.fillPercent) {
            // Counted from the processing time, not from the reply's due time. Even with
            // fillAfterMs = 0 the fill waits for the next pass, as this pass has already handled
            // its due fills.
            fills_.emplace(now + std::chrono::milliseconds(activeConfig_.fillAfterMs), number);
        }
        return;
    }

    // Set before the lookup because the message for an unknown order names the number too.
    reply.subjectOrder = transaction.orderKey;
    OrderBook::Order* found = book_.Find(transaction.orderKey);
    // Filled and killed orders have left the book, so they end up here as well. A key that exists
    // under another class is treated the same way.
    if (found == nullptr || book_.ClassCode(found->instrument) != transaction.classCode) {
        reply.reply.replyCode = TALVOLINK_REPLY_ORDER_NOT_FOUND;
        reply.text = ReplyText::kOrderNotActive;
        out.push_back(std::move(reply));
        return;
    }
    // Jitter could put the kill ahead of the placing. If the placing is due at 28 ms and the kill
    // comes out at 17 ms, it is raised to 28 and follows by creation order.
    reply.due = std::max(reply.due, found->lastDue);
    reply.reply.replyCode = TALVOLINK_REPLY_EXECUTED;
    reply.text = ReplyText::kOrderKilled;
    Delivery killed;
    killed.due = reply.due;
    killed.isReply = false;
    // The event carries the transaction number of the order's own placing, while the reply above
    // carries that of the kill.
    killed.event = EventFor(transaction.orderKey, *found, TALVOLINK_ORDER_STATUS_KILLED);
    out.push_back(std::move(reply));
    out.push_back(std::move(killed));
    // Erased last, since `found` points into the book and the event is built from it.
    book_.Erase(transaction.orderKey);
}

void Terminal::FillDueOrders(Clock::time_point now, std::vector<Delivery>& out) {
    while (!fills_.empty() && fills_.top().first <= now) {
        // Copied out, not referenced, because pop() destroys the top element.
        const auto [fillTime, number] = fills_.top();
        fills_.pop();
        const OrderBook::Order* found = book_.Find(number);
        if (found == nullptr) continue;  // killed before it was filled
        Delivery filled;
        // Latency runs from the planned fill time, so a late pass does not add to it. The same
        // lower bound as for a kill keeps the fill from overtaking the placing.
        filled.due = std::max(DueAfterLatency(fillTime), found->lastDue);
        filled.isReply = false;
        filled.event = EventFor(number, *found, TALVOLINK_ORDER_STATUS_FILLED);
        out.push_back(std::move(filled));
        book_.Erase(number);
    }
}

void Terminal::Publish(std::vector<Delivery>& out) {
    if (out.empty()) return;
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(deliveryMutex_, std::defer_lock);
        LockSpinning(lock);
        for (Delivery& delivery : out) {
            // While the delivery thread is busy deliveryWakeAt_ is the smallest time, so nothing
            // compares below it and no notification is sent. If it sleeps until 50 ms, output due
            // at 60 leaves it asleep and output due at 40 wakes it.
            if (delivery.due < deliveryWakeAt_) wake = true;
            const Clock::time_point due = delivery.due;
            deliveries_.Push(due, std::move(delivery));
        }
        if (wake) deliveryWakeAt_ = Clock::time_point::min();
    }
    out.clear();
    if (wake) deliveryChanged_.notify_one();
}

void Terminal::FormatMessage(const Delivery& d, char* buffer, std::size_t size) {
    const unsigned long long number = d.subjectOrder;
    // The longest text takes 6 characters for "Order ", 20 digits, 7 for the ending and the
    // terminator, 34 in all. A size of 48 therefore needs no further checks, and smaller buffers
    // go to snprintf, which cuts the text.
    if ((d.text == ReplyText::kOrderPlaced || d.text == ReplyText::kOrderKilled) && size >= 48) {
        // The two messages of nearly every reply, without snprintf: the same bytes.
        char* end = buffer;
        for (const char c : std::string_view("Order ")) *end++ = c;
        end = std::to_chars(end, buffer + size, number).ptr;
        for (const char c :
             std::string_view(d.text == ReplyText::kOrderPlaced ? " placed" : " killed")) {
            *end++ = c;
        }
        *end = '\0';
        return;
    }
    switch (d.text) {
        case ReplyText::kOrderPlaced:
            std::snprintf(buffer, size, "Order %llu placed", number);
            break;
        case ReplyText::kOrderRejected:
            std::snprintf(buffer, size, "Order rejected by the trading system");
            break;
        case ReplyText::kQuantityNotPositive:
            std::snprintf(buffer, size, "Order rejected: QUANTITY must be greater than 0");
            break;
        case ReplyText::kOrderKilled:
            std::snprintf(buffer, size, "Order %llu killed", number);
            break;
        case ReplyText::kOrderNotActive:
            std::snprintf(buffer, size, "Order %llu is not an active order of its class", number);
            break;
    }
}

// Sleeps until the first delivery is due, then takes a batch and calls the handlers with
// deliveryMutex_ released, so handlers may call back into the terminal and publishing goes on
// meanwhile.
void Terminal::DeliverLoop() {
    deliveryThreadId_.store(std::this_thread::get_id());
    std::vector<Delivery> batch;
    ReplyHandler replyHandler;
    OrderHandler orderHandler;
    std::set<std::string> subscriptions;
    // Differs from the starting version 0, so the first pass copies the subscriptions.
    std::uint64_t seenSubscriptions = ~std::uint64_t{0};
    char message[160];
    std::string key;

    for (;;) {
        {
            std::unique_lock<std::mutex> lock(deliveryMutex_, std::defer_lock);
            LockSpinning(lock);
            for (;;) {
                if (deliveryStopping_) return;
                if (!deliveries_.Empty() && deliveries_.FrontDue() <= Clock::now()) break;
                deliveryWakeAt_ =
                    deliveries_.Empty() ? Clock::time_point::max() : deliveries_.FrontDue();
                // The announced time doubles as the signal: a producer with earlier output
                // overwrites it, and the difference ends the wait.
                const Clock::time_point wakeAt = deliveryWakeAt_;
                WaitUntil(deliveryChanged_, lock, wakeAt,
                          [&] { return deliveryStopping_ || deliveryWakeAt_ != wakeAt; });
            }
            deliveryWakeAt_ = Clock::time_point::min();  // busy: producers need not wake us
        }

        // Taken after deliveryMutex_ was released, to keep the lock order. The handlers are read
        // only afterwards, so a setter that got in between has its new handler used.
        std::lock_guard<std::mutex> calling(callMutex_);
        {
            std::unique_lock<std::mutex> lock(deliveryMutex_, std::defer_lock);
            LockSpinning(lock);
            // Calling through a copy lets a handler replace itself: the setter changes the member,
            // not the function that is running.
            replyHandler = replyHandler_;
            orderHandler = orderHandler_;
            if (seenSubscriptions != subscriptionsVersion_) {
                seenSubscriptions = subscriptionsVersion_;
                subscriptions = subscriptions_;
            }
            const Clock::time_point now = Clock::now();
            // At most a batch at a time (the wait above finds the rest due at once), so that
            // the batch's buffer stays small however far behind the handlers are.
            while (!deliveries_.Empty() && deliveries_.FrontDue() <= now &&
                   batch.size() < kOutputBatch) {
                batch.push_back(deliveries_.Pop());
            }
        }
        for (Delivery& delivery : batch) {
            // Lets Stop() take effect between two calls instead of after the whole batch.
            if (deliveryStopping_.load(std::memory_order_relaxed)) break;
            if (delivery.isReply) {
                // Without a handler the output is dropped here, not kept for one that is set
                // later.
                if (!replyHandler) continue;
                FormatMessage(delivery, message, sizeof message);
                delivery.reply.message = message;
                replyHandler(delivery.reply);
            } else {
                if (!orderHandler) continue;
                // Reusing one string saves an allocation per event once it has grown.
                key.assign(delivery.event.classCode)
                    .append(1, '\n')
                    .append(delivery.event.securityCode);
                // Tested against the copy made at the start of the batch, so a subscription
                // changed inside a handler applies from the next batch on.
                if (!subscriptions.count(key)) continue;
                orderHandler(delivery.event);
            }
        }
        batch.clear();
    }
}

}  // namespace talvolink
