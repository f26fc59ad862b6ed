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

// One pass: the kill of every active order, under the registry lock.
void KillEveryActiveOrder(const KillOrdersAfterMaxContext& c) {
    std::string text;
    char message[1024];
    ExclusiveLock lock(c.registry);
    while (c.registry.ActiveCount() > 0 && c.run.IsActive()) {
        ActiveOrder order;
        c.registry.PopOldestActive(order);
        const uint32_t transId = c.nextTransId.load(std::memory_order_relaxed);
        FormatKillOrder(transId, order, text);
        int32_t extendedErrorCode = 0;
        message[0] = '\0';
        RunStatistics::SendStamp stamp;
        if (c.statistics != nullptr) stamp = c.statistics->StampSend(transId);
        const int32_t result =
            c.link.SendAsyncTransaction(text.c_str(), &extendedErrorCode, message, sizeof message);
        if (c.statistics != nullptr) c.statistics->RecordSend(stamp, text, false);
        if (result == 0) {
            SentTransaction kill;
            kill.transId = transId;
            kill.kind = KillOrder;
            c.registry.AddSent(kill);
            c.nextTransId.store(transId + 1, std::memory_order_relaxed);
        }
        if (c.settings.writeTransactionsToLog.load(std::memory_order_relaxed)) {
            c.log.WriteTransactionText(text);
        }
    }
}

}  // namespace

void KillOrdersAfterMax(const KillOrdersAfterMaxContext& c) {
    WriteCounts(c, TransactionLog::KillPhase::kStart);
    while (c.run.IsActive() && c.registry.TotalCountLocked() > 0) {
        WriteCounts(c, TransactionLog::KillPhase::kProcess);
        KillEveryActiveOrder(c);
        if (!c.run.IsActive()) break;
        if (c.registry.ActiveCountLocked() > 0) {
            c.run.Pause(kActiveOrdersPauseMs);
        } else if (c.registry.TotalCountLocked() > 0) {
            c.run.Pause(kAwaitRepliesPauseMs);
        }
    }
    WriteCounts(c, TransactionLog::KillPhase::kStop);
}

void KillOrdersAfterMax(RunSignal& run) {
    KillOrdersAfterMaxContext context{GlobalOrderRegistry(),  CurrentTerminalLink(),
                                      GlobalTransactionLog(), GlobalSettings(),
                                      NextTransId(),          run,
                                      &GlobalRunStatistics()};
    KillOrdersAfterMax(context);
}

}  // namespace strellix
