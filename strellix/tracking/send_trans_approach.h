// Kill approaches: for each transaction the sending loop wants, the approach decides between
// a new order and the kill of the oldest active order, builds its text and files it in the
// order registry as awaiting its reply.
//
// The options are read from the settings block at each turn: send-new-order, kill-orders
// and kill-order-percent; the threshold and max mode come through SetThreshold and
// SetMaxMode, which the loop calls before every Next.
//
// Thread safety: an approach belongs to the worker thread of one run. Next, MakeNewOrder and
// MakeKillOrder must be called with the registry lock held (the loop holds it around Next);
// SetThreshold and SetMaxMode need no lock.
#ifndef STRELLIX_TRACKING_SEND_TRANS_APPROACH_H_
#define STRELLIX_TRACKING_SEND_TRANS_APPROACH_H_

#include <cstdint>
#include <memory>
#include <string>

namespace strellix {

class ClassInfo;
class OrderRegistry;
struct SettingsBlock;
struct ActiveOrder;

// The kill text for `order` with the kill's own TRANS_ID:
// "TRANS_ID=%u; ACTION=KILL_ORDER; CLASSCODE=%s; ORDER_KEY=%I64d" (at most 1023 characters).
void FormatKillOrder(uint32_t transId, const ActiveOrder& order, std::string& out);

class ISendTransApproach {
public:
    virtual ~ISendTransApproach() = default;
    // The next transaction with TRANS_ID `transId` into `out` (empty on entry); `out` stays
    // empty when this turn produces nothing, and the loop asks again.
    virtual void Next(const ClassInfo& classEntry, uint32_t transId, std::string& out) = 0;
    // The active-order threshold N (trans-threshold).
    virtual void SetThreshold(int32_t n) = 0;
    // Whether max mode is on.
    virtual void SetMaxMode(bool on) = 0;
    // A new order of `classEntry` into `out`, filed as {transId, NewOrder, class code}.
    virtual void MakeNewOrder(const ClassInfo& classEntry, uint32_t transId, std::string& out) = 0;
    // The kill of the oldest active order into `out`, filed as {transId, KillOrder}; `out`
    // stays as it was when the approach makes no kill.
    virtual void MakeKillOrder(uint32_t transId, std::string& out) = 0;
};

// Alternates turns: new, kill, new, kill. A turn that is switched off or has nothing to kill
// gives no text.
class BasicApproach : public ISendTransApproach {
public:
    BasicApproach(strellix::OrderRegistry& registry, const SettingsBlock& settings);

    void Next(const ClassInfo& classEntry, uint32_t transId, std::string& out) override;
    void SetThreshold(int32_t) override {}
    void SetMaxMode(bool) override {}
    void MakeNewOrder(const ClassInfo& classEntry, uint32_t transId, std::string& out) override;

protected:
    bool killTurn_ = false;
    strellix::OrderRegistry& registry_;
    const SettingsBlock& settings_;
};

// Kills the orders left from earlier runs (beyond 100 when 100 or more are left), then only
// places new orders.
class KillNOfActiveApproach : public BasicApproach {
public:
    // With a = the active orders now, p = `placedCount` and k = `killOrderPercent`:
    // killsLeft = a - (1 - k / 100) * p (toward zero) when a < 100, else a - 100. The first
    // turn is a kill when killsLeft > 0. Takes the registry lock itself.
    KillNOfActiveApproach(strellix::OrderRegistry& registry, const SettingsBlock& settings,
                          int32_t placedCount, double killOrderPercent);

    void MakeKillOrder(uint32_t transId, std::string& out) override;

    int32_t killsLeft() const { return killsLeft_; }

private:
    int32_t killsLeft_ = 0;
    int32_t activeCap_ = 100;
};

// A kill turn kills with the probability kill-order-percent, drawn from the worker's
// generator (strellix/platform/crt_random.h).
class KillWithNProbabilityApproach : public BasicApproach {
public:
    using BasicApproach::BasicApproach;
    void MakeKillOrder(uint32_t transId, std::string& out) override;
};

// Drives the active orders down to the threshold N: after a new order, kills follow one
// another while more than N orders are active.
class KillAfterNApproach : public ISendTransApproach {
public:
    KillAfterNApproach(strellix::OrderRegistry& registry, const SettingsBlock& settings);

    void Next(const ClassInfo& classEntry, uint32_t transId, std::string& out) override;
    void SetThreshold(int32_t n) override { threshold_ = n; }
    void SetMaxMode(bool) override {}
    void MakeNewOrder(const ClassInfo& classEntry, uint32_t transId, std::string& out) override;
    // Takes the registry lock itself (re-entrant).
    void MakeKillOrder(uint32_t transId, std::string& out) override;

protected:
    bool killTurn_ = false;
    strellix::OrderRegistry& registry_;
    const SettingsBlock& settings_;
    int32_t threshold_;
};

// KillAfterNApproach; in max mode it strictly alternates one new order and one kill, whatever
// send-new-order, kill-orders and the threshold say.
class KillAfterNApproachWithMax : public KillAfterNApproach {
public:
    using KillAfterNApproach::KillAfterNApproach;

    void Next(const ClassInfo& classEntry, uint32_t transId, std::string& out) override;
    void SetMaxMode(bool on) override { maxMode_ = on; }

private:
    bool maxMode_ = false;
};

// The approach for send-trans-approach `selector`: 2 KillNOfActiveApproach (with
// `placedCount` and the settings' kill-order-percent), 3 KillAfterNApproachWithMax, any
// other KillWithNProbabilityApproach. The caller keeps `registry` and `settings` alive.
std::unique_ptr<ISendTransApproach> CreateSendTransApproach(int32_t selector,
                                                            strellix::OrderRegistry& registry,
                                                            const SettingsBlock& settings,
                                                            int32_t placedCount);

}  // namespace strellix

#endif  // STRELLIX_TRACKING_SEND_TRANS_APPROACH_H_
