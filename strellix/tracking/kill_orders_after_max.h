// The cancellation of every order still active when a max-mode cycle ends.
//
// Thread safety: worker thread only, without the registry lock held (it takes it itself).
#ifndef STRELLIX_TRACKING_KILL_ORDERS_AFTER_MAX_H_
#define STRELLIX_TRACKING_KILL_ORDERS_AFTER_MAX_H_

#include <atomic>
#include <cstdint>

namespace strellix {
struct SettingsBlock;

class OrderRegistry;
class RunSignal;
class RunStatistics;
class TerminalLink;
class TransactionLog;

// What the cancellation works on.
struct KillOrdersAfterMaxContext {
    OrderRegistry& registry;
    TerminalLink& link;
    TransactionLog& log;
    const SettingsBlock& settings;       // write-transactions-to-log
    std::atomic<uint32_t>& nextTransId;  // TRANS_ID of each kill; advanced after an accepted send
    RunSignal& run;
    // Where each kill is recorded as a send (send time, sentCount); nullptr: not recorded.
    RunStatistics* statistics = nullptr;
};

// In passes, while the run is active and the registry is not empty: each pass takes the
// active orders out one by one, oldest first, until none is active, and sends the kill of
// each with the next TRANS_ID. The registry lock is held only to take an order and file its
// kill as awaiting its reply (before the send, as its reply may come first), never across the
// send: the callbacks go on meanwhile, and an order they make active during a pass is killed
// in that pass. An accepted kill advances the id; a refused one leaves the queue again and the
// id is reused. Between passes it pauses 1000 ms while orders are active
// and 10 ms while only replies are awaited. Every pause and every kill of a pass ends early
// when the run is stopped. With write-transactions-to-log on, writes the Start, Process (each
// pass) and Stop lines and the text of each kill to transactions.log.
//
// Each kill is recorded as a send in `statistics` like a send of the sending loop: its send time
// is stored before the send call (so its reply is timed from it) and sentCount grows after it,
// so that replies received never exceed the transactions sent.
//
// Everything it changes after a send call returns goes through RunSignal::ChangeIfCurrent: when
// the run was given up during the call (Stop stopped waiting for it), the kill is not recorded
// and the cancellation returns false at once, touching nothing more (no Stop line either), so
// that a call that returns late counts into no later run and uses no state that may be gone.
bool KillOrdersAfterMax(const KillOrdersAfterMaxContext& context);

}  // namespace strellix

#endif  // STRELLIX_TRACKING_KILL_ORDERS_AFTER_MAX_H_
