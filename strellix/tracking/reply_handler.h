// What the program does with the terminal's transaction replies and order events: moving
// entries through the order registry, counting and timing replies and placements in the run
// statistics, the optional log lines, and the registry sizes published for the window.
//
// Locks: each call holds at most one lock at a time, in the order registry lock, logLock,
// timingLock, and releases each before taking the next; it never touches the window.
//
// Runs. Replies of transactions older than the run (TRANS_ID below the run's first id) are
// neither logged, counted nor timed; likewise order events of such transactions while
// ignore-orders-on-restart is on. Both still keep the registry true: such a reply still
// removes its transaction from the orders queue (and files the order it placed), and such an
// event still removes the order it reports killed or filled, so late traffic of an earlier run
// leaves no entry behind that no later reply could remove.
//
// Thread safety: every member may be called from any thread, concurrently.
#ifndef STRELLIX_TRACKING_REPLY_HANDLER_H_
#define STRELLIX_TRACKING_REPLY_HANDLER_H_

#include <cstdint>

namespace strellix {
struct SettingsBlock;

class OrderRegistry;
class RunStatistics;
class TransactionLog;

class ReplyHandler {
public:
    // The caller keeps every object alive while the handler is in use.
    ReplyHandler(OrderRegistry& registry, RunStatistics& statistics, TransactionLog& log,
                 const SettingsBlock& settings);

    // A transaction reply: reply code `retCode` (3 without an order number: a kill done, not
    // an error), `orderNum` 0 when none. `resMessage` may be null.
    void OnTransactionReply(int32_t trRes, int32_t retCode, uint32_t transId, uint64_t orderNum,
                            const char* resMessage);

    // An order event: `mode` 0 a new event, other the initial filling; `status` 1 active,
    // 2 killed, other filled. The texts may be null.
    void OnOrderEvent(int32_t mode, uint32_t transId, uint64_t orderNum, const char* classCode,
                      const char* secCode, int32_t status);

    // "look for: tid=%d, num=%f\n" in trans_reply_search.log.
    void LogReplySearch(uint32_t transId, uint64_t orderNum);

private:
    OrderRegistry& registry_;
    RunStatistics& statistics_;
    TransactionLog& log_;
    const SettingsBlock& settings_;
};

// The two callbacks given to the terminal link (a TransactionReplyCallback and an
// OrderStatusCallback of strellix/terminal/terminal_link.h), each installed with its
// ReplyHandler as the context; they hand the call to that handler.
void TransactionsReplyCallback(void* handler, int32_t trRes, int32_t extendedErrorCode,
                               int32_t retCode, uint32_t transId, uint64_t orderNum,
                               const char* resMessage, intptr_t replyDescriptor);
void OrderReplyCallback(void* handler, int32_t mode, uint32_t transId, uint64_t orderNum,
                        const char* classCode, const char* secCode, double price, int32_t balance,
                        double value, int32_t isSell, int32_t reserved, int32_t status,
                        intptr_t orderDescriptor);

}  // namespace strellix

#endif  // STRELLIX_TRACKING_REPLY_HANDLER_H_
