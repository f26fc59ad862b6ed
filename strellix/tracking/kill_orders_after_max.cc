#include "strellix/tracking/kill_orders_after_max.h"

#include <string>

#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/settings/settings_block.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/run_signal.h"
#include "strellix/tracking/send_trans_approach.h"

namespace strellix {

namespace {

// With only replies outstanding, the next pass comes after this pause rather than at once:
// a pass that finds nothing to kill would otherwise spin a core and, with the option on,
// flood transactions.log with Process lines until the last reply arrives.
constexpr int kAwaitRepliesPauseMs = 10;
constexpr int kActiveOrdersPauseMs = 1000;

int32_t AsInt(size_t count) { return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count); }

void WriteCounts(const KillOrdersAfterMaxContext& c, TransactionLog::KillPhase phase) {
    if (!c.settings.writeTransactionsToLog.load(std::memory_order_relaxed)) return;
    const size_t total = c.registry.TotalCountLocked();
    const size_t active = c.registry.ActiveCountLocked();
    c.log.WriteKillOrdersAfterMax(phase, AsInt(total), AsInt(active));
}

// Takes the oldest active order out and files its kill with `transId` in the orders queue,
// under the registry lock, so that a reply that comes before the send returns finds it.
// False when no order is active.
bool TakeOldestForKill(const KillOrdersAfterMaxContext& c, uint32_t transId, std::string& text) {
    ExclusiveLock lock(c.registry);
    ActiveOrder order;
    if (!c.registry.PopOldestActive(order)) return false;
    FormatKillOrder(transId, order, text);
    SentTransaction kill;
    kill.transId = transId;
    kill.kind = KillOrder;
    c.registry.AddSent(kill);
    return true;
}

// One pass: the kill of every active order. The registry lock is held only to take an order
// and file its kill, never across the send, so the callbacks go on meanwhile. False when the
// run was given up during a send: nothing more may be touched.
bool KillEveryActiveOrder(const KillOrdersAfterMaxContext& c) {
    std::string text;
    char message[1024];
    while (c.run.IsActive()) {
        const uint32_t transId = c.nextTransId.load(std::memory_order_relaxed);
        if (!TakeOldestForKill(c, transId, text)) break;
        int32_t extendedErrorCode = 0;
        message[0] = '\0';
        RunStatistics::SendStamp stamp;
        if (c.statistics != nullptr) stamp = c.statistics->StampSend(transId);
        const int32_t result =
            c.link.SendAsyncTransaction(text.c_str(), &extendedErrorCode, message, sizeof message);
        const bool current = c.run.ChangeIfCurrent([&] {
            if (c.statistics != nullptr) c.statistics->RecordSend(stamp);
            if (result == 0) {
                c.nextTransId.store(transId + 1, std::memory_order_relaxed);
            } else {
                // A refused kill gets no reply: it leaves the queue, and its TRANS_ID is used
                // again.
                ExclusiveLock lock(c.registry);
                c.registry.WithdrawSent(transId);
            }
            if (c.settings.writeTransactionsToLog.load(std::memory_order_relaxed)) {
                c.log.WriteTransactionText(text);
            }
        });
        if (!current) return false;
    }
    return true;
}

}  // namespace

bool KillOrdersAfterMax(const KillOrdersAfterMaxContext& c) {
    WriteCounts(c, TransactionLog::KillPhase::kStart);
    while (c.run.IsActive() && c.registry.TotalCountLocked() > 0) {
        WriteCounts(c, TransactionLog::KillPhase::kProcess);
        if (!KillEveryActiveOrder(c)) return false;
        if (!c.run.IsActive()) break;
        if (c.registry.ActiveCountLocked() > 0) {
            c.run.Pause(kActiveOrdersPauseMs);
        } else if (c.registry.TotalCountLocked() > 0) {
            c.run.Pause(kAwaitRepliesPauseMs);
        }
    }
    WriteCounts(c, TransactionLog::KillPhase::kStop);
    return true;
}

}  // namespace strellix
