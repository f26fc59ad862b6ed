/*
 * Applies the terminal's transaction replies and order events to the order registry, the log and
 * the run statistics. Both handler methods first decide whether the id belongs to an earlier run,
 * then change the registry and publish its sizes under the registry lock, and log and count only
 * after that lock is released. A reply turns a sent record into an active order when it carries an
 * order number; an event reporting a fill or kill removes the active order and any sent record
 * still waiting. The free functions at the end recover the handler from their context pointer and
 * forward the arguments it uses.
 */
#include "strellix/tracking/reply_handler.h"

#include <cstdio>
#include <cstring>

#include "strellix/measure/reply_meanings.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/settings/settings_block.h"
#include "strellix/tracking/order_registry.h"

namespace strellix {

namespace {

// Printing a null pointer with %s is undefined, so texts that may be null pass through here first.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

const char* ModeWord(int32_t mode) { return mode == 0 ? "New order" : "Initial filling"; }

// Only 0 and 2 remove entries. Another value, such as 7, leaves them in place, even though
// OrderStatusWord gives it the same word as 0.
bool RemovesOrder(int32_t status) { return status == 0 || status == 2; }

}  // namespace

ReplyHandler::ReplyHandler(OrderRegistry& registry, RunStatistics& statistics, TransactionLog& log,
                           const SettingsBlock& settings)
    : registry_(registry), statistics_(statistics), log_(log), settings_(settings) {}

void ReplyHandler::OnTransactionReply(int32_t trRes, int32_t retCode, uint32_t transId,
                                      uint64_t orderNum, const char* resMessage) {
    // With a first id of 10, id 5 is earlier and id 10 already belongs to this run.
    const bool earlierRun = transId < statistics_.FirstRunTransId();

    bool found = false;
    {
        ExclusiveLock lock(registry_);
        if (registry_.SentCount() != 0) {
            OrderRegistry::SentPosition sent = registry_.FindSent(transId);
            if (sent) {
                found = true;
                // Number 0 means that no order was placed, so nothing becomes active, but the sent
                // record is still erased below.
                if (orderNum != 0) {
                    ActiveOrder order;
                    order.transId = transId;
                    order.orderNum = orderNum;
                    // The class code comes from the sent record, so the copy must precede
                    // EraseSent.
                    std::memcpy(order.classCode, sent->classCode, sizeof order.classCode);
                    registry_.AddActive(order);
                }
                registry_.EraseSent(sent);
            }
        }
        // An unmatched reply of an earlier run changed nothing, so the published sizes stay as
        // they were.
        if (found || !earlierRun) registry_.PublishSizes();
    }
    if (earlierRun) return;

    // Read once, so the search line and the reply line follow the same setting even if it changes
    // during the call.
    const bool writeLog = settings_.writeLog.load(std::memory_order_relaxed);
    if (!found && orderNum != 0 && writeLog) LogReplySearch(transId, orderNum);
    if (writeLog) {
        char line[1024];
        std::snprintf(line, sizeof line,
                      "TransactionsReplyCallback: TrRes=%ld, RetCode=%ld, TransId=%lu "
                      "OrderNum=%lld ResMessage='%s'\n",
                      static_cast<long>(trRes), static_cast<long>(retCode),
                      static_cast<unsigned long>(transId), static_cast<long long>(orderNum),
                      OrEmpty(resMessage));
        log_.WriteStamped(line);
    }
    // Counts the reply, and times it from its own send time when one is stored.
    statistics_.RecordReply(transId, orderNum, retCode);
}

void ReplyHandler::OnOrderEvent(int32_t mode, uint32_t transId, uint64_t orderNum,
                                const char* classCode, const char* secCode, int32_t status) {
    // With the setting at 0, an older id is handled like one of this run, including log and
    // timing.
    const bool earlierRun = settings_.ignoreOrdersOnRestart.load(std::memory_order_acquire) != 0 &&
                            transId < statistics_.FirstRunTransId();
    if (earlierRun && !RemovesOrder(status)) return;

    {
        ExclusiveLock lock(registry_);
        // Events that arrive while nothing is in flight are none of this program's business.
        if (registry_.IsEmpty()) return;
        if (RemovesOrder(status)) {
            // Both erases must run, hence two separate statements: the event can overtake the
            // reply, and then the transaction is still among the sent ones.
            const bool erasedOrder = registry_.EraseActiveByOrderNum(orderNum);
            const bool erasedSent = registry_.EraseSentById(transId);
            if (earlierRun && !erasedOrder && !erasedSent) return;
        }
        registry_.PublishSizes();
    }
    if (earlierRun) return;
    if (RunResults::Recording()) statistics_.Results().CountOrderEvent(status);

    if (settings_.writeOrdersToLog.load(std::memory_order_relaxed)) {
        char line[1024];
        std::snprintf(line, sizeof line,
                      "OrderReplyCallback: ClassCode='%s' SecCode='%s' mode=%s, status=%s, "
                      "TransId=%lu OrderNum=%lld\n",
                      OrEmpty(classCode), OrEmpty(secCode), ModeWord(mode), OrderStatusWord(status),
                      static_cast<unsigned long>(transId), static_cast<long long>(orderNum));
        log_.WriteStamped(line);
    }
    // Status plays no part here: an order whose first new-order event already says killed still
    // gets a placement time.
    if (mode == 0 && settings_.calcOrdersStat.load(std::memory_order_relaxed)) {
        // Only the first new-order event of a send adds a placement time.
        statistics_.RecordPlacement(transId, orderNum);
    } else if (RemovesOrder(status)) {
        // Killed or filled by an event that times no placement (initial filling, or order
        // statistics off): the order times nothing more. A new-order event above has already
        // ended the order's timing itself.
        statistics_.RecordOrderEnd(transId);
    }
}

void ReplyHandler::LogReplySearch(uint32_t transId, uint64_t orderNum) {
    char line[128];
    // The number is printed as a double, 5000000001 as 5000000001.000000, and is exact up to 2^53.
    // The longest possible line has 58 characters, so the buffer suffices.
    std::snprintf(line, sizeof line, "look for: tid=%lu, num=%f\n",
                  static_cast<unsigned long>(transId), static_cast<double>(orderNum));
    log_.WriteReplySearchLine(line);
}

void TransactionsReplyCallback(void* handler, int32_t trRes, int32_t /*extendedErrorCode*/,
                               int32_t retCode, uint32_t transId, uint64_t orderNum,
                               const char* resMessage, intptr_t /*replyDescriptor*/) {
    // The context must be the ReplyHandler pointer itself, because the cast from void* checks
    // nothing.
    static_cast<ReplyHandler*>(handler)->OnTransactionReply(trRes, retCode, transId, orderNum,
                                                            resMessage);
}

void OrderReplyCallback(void* handler, int32_t mode, uint32_t transId, uint64_t orderNum,
                        const char* classCode, const char* secCode, double /*price*/,
                        int32_t /*balance*/, double /*value*/, int32_t /*isSell*/,
                        int32_t /*reserved*/, int32_t status, intptr_t /*orderDescriptor*/) {
    static_cast<ReplyHandler*>(handler)->OnOrderEvent(mode, transId, orderNum, classCode, secCode,
                                                      status);
}

}  // namespace strellix
