// The state a program's runs work on, in one object: the settings block, the current sender,
// the transaction log, the run statistics, the order registry, the event journal and the
// reply handler, with the memory budget their tables are charged to.
//
// Each front end (the Win32 dialog program, the headless program, a test) makes one, with the
// dialog model its window reads and the terminal link it talks to, and hands it (or the parts
// of it they use) to run control and the rest. Nothing below the front end reaches for a
// program-wide object: what a part may touch is what it is given.
//
// Lifetime: the terminal's reply callbacks carry the context's reply handler; the destructor
// removes them from the link first, so no callback arrives after the parts are gone. A
// worker that run control abandoned (inside a terminal call that did not return) changes no
// shared state once it returns, so the context may go before such a worker ends.
//
// Thread safety: the parts say which of their members any thread may call.
#ifndef STRELLIX_ENGINE_RUN_CONTEXT_H_
#define STRELLIX_ENGINE_RUN_CONTEXT_H_

#include <cstdint>

#include "strellix/measure/event_journal.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/reply_handler.h"

namespace strellix {

class DialogModel;
class TerminalLink;

struct RunContext {
    // `memoryLimitBytes`: the limit of the run's tables (DefaultMemoryLimit() in the
    // programs). The caller keeps `model` and `link` alive longer than the context.
    RunContext(DialogModel& model, TerminalLink& link, uint64_t memoryLimitBytes);
    // Takes the reply callbacks back from the link.
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The program's clock: local time moved by the settings' time-shift.
    MomentSource Clock() const { return ShiftedClock(settings.timeShift); }

    DialogModel& model;  // the main window's model
    TerminalLink& link;  // the terminal
    MemoryBudget budget;
    SettingsBlock settings;
    SenderSlot senders;
    TransactionLog log;
    RunStatistics statistics;
    OrderRegistry registry;
    EventJournal journal;
    ReplyHandler replies;
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RUN_CONTEXT_H_
