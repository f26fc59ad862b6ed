/*
 * Chooses at each turn between a new order and a kill, writes the text and files a matching record
 * so that the reply can be paired with it. killTurn_ carries the choice from one Next to the next
 * and flips even when a turn yields nothing; the empty text then makes the loop ask again. The
 * basic approaches simply alternate, while the threshold approach keeps the flag set to run
 * several kills in a row. A kill takes its order off the active list at once, so the same entry is
 * not picked twice.
 */
#include "strellix/tracking/send_trans_approach.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"
#include "strellix/settings/settings_block.h"
#include "strellix/tracking/order_registry.h"

namespace strellix {

void FormatKillOrder(uint32_t transId, const ActiveOrder& order, std::string& out) {
    // Piece by piece, one kill for every other send: the bytes of
    // "TRANS_ID=%lu; ACTION=KILL_ORDER; CLASSCODE=%s; ORDER_KEY=%lld".
    char number[24];
    out.assign("TRANS_ID=");
    // to_chars writes no terminator, so the length comes from the returned pointer. The 24 bytes
    // are enough for any value here: the longest, a negative 64-bit key, takes 20 characters.
    out.append(number, static_cast<size_t>(
                           std::to_chars(number, number + sizeof number, transId).ptr - number));
    out.append("; ACTION=KILL_ORDER; CLASSCODE=");
    // The length is bounded by the array, so a code that fills it without a terminator is not read
    // past its end.
    out.append(order.classCode, strnlen(order.classCode, sizeof order.classCode));
    out.append("; ORDER_KEY=");
    // Order numbers from 2^63 up become negative keys: 18446744073709551615 is written as -1.
    const long long key = static_cast<long long>(order.orderNum);
    out.append(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, key).ptr -
                                           number));
}

namespace {

// Takes the oldest active order out, builds its kill with `transId` into `out` and files the
// kill. False, with `out` untouched, when no order is active.
bool KillOldestActive(OrderRegistry& registry, uint32_t transId, std::string& out) {
    ActiveOrder order;
    if (!registry.PopOldestActive(order)) return false;
    FormatKillOrder(transId, order, out);
    SentTransaction kill;
    kill.transId = transId;
    kill.kind = KillOrder;
    registry.AddSent(kill);
    return true;
}

// The record is in the registry before the loop gets the text to send, so the reply cannot come
// ahead of it. The record's class code is cut to its array, while the text carries the code whole.
void FileNewOrder(OrderRegistry& registry, const ClassInfo& classEntry, uint32_t transId,
                  std::string& out) {
    classEntry.BuildNewOrder(transId, out);
    SentTransaction sent;
    sent.transId = transId;
    sent.kind = NewOrder;
    SetClassCode(sent.classCode, classEntry.code);
    registry.AddSent(sent);
}

// A relaxed load reads one flag atomically but gives no order between flags, so two options
// changed together may be seen one turn apart.
bool On(const std::atomic<bool>& option) { return option.load(std::memory_order_relaxed); }

}  // namespace

BasicApproach::BasicApproach(OrderRegistry& registry, const SettingsBlock& settings)
    : registry_(registry), settings_(settings) {}

void BasicApproach::Next(const ClassInfo& classEntry, uint32_t transId, std::string& out) {
    if (!killTurn_) {
        killTurn_ = true;
        if (On(settings_.sendNewOrder)) MakeNewOrder(classEntry, transId, out);
    } else {
        killTurn_ = false;
        if (On(settings_.killOrders) && registry_.ActiveCount() != 0) {
            MakeKillOrder(transId, out);
        }
    }
}

void BasicApproach::MakeNewOrder(const ClassInfo& classEntry, uint32_t transId, std::string& out) {
    out.clear();
    FileNewOrder(registry_, classEntry, transId, out);
}

KillNOfActiveApproach::KillNOfActiveApproach(OrderRegistry& registry, const SettingsBlock& settings,
                                             int32_t placedCount, double killOrderPercent)
    : BasicApproach(registry, settings) {
    const double active = static_cast<double>(registry.ActiveCountLocked());
    double kills = 0;
    if (active < activeCap_) {
        // With 5 active, 4 placed and 50 percent this gives 5 - 0.5 * 4 = 3 kills. With 20 placed
        // and 0 percent it gives -15, which means no kills.
        kills = std::trunc(active - (1.0 - killOrderPercent / 100.0) * placedCount);
    } else {
        kills = active - activeCap_;
    }
    // A percentage far out of range must not make the conversion undefined.
    if (!(kills > -2147483647.0)) kills = -2147483647.0;
    // The lower check is written as a negation so that it also replaces NaN, for which every
    // ordered comparison is false.
    if (kills > 2147483647.0) kills = 2147483647.0;
    killsLeft_ = static_cast<int32_t>(kills);
    // Turns still alternate after the first, so 30 kills take 59 turns with 29 new-order turns
    // between them.
    killTurn_ = killsLeft_ > 0;
}

void KillNOfActiveApproach::MakeKillOrder(uint32_t transId, std::string& out) {
    out.clear();
    if (registry_.ActiveCount() != 0 && killsLeft_ > 0) {
        // The result can be ignored: the caller holds the lock, so the count just checked still
        // stands and the decrement matches a real kill.
        KillOldestActive(registry_, transId, out);
        --killsLeft_;
    }
}

void KillWithNProbabilityApproach::MakeKillOrder(uint32_t transId, std::string& out) {
    const double x = platform::Rand() * 100.0 / 32767.0;
    // A draw of 16383 gives 49.998 and kills at 50 percent; 16384 gives 50.002 and does not. A
    // draw of 0 kills even at 0 percent, because the comparison is strict.
    if (x > settings_.killOrderPercent.load(std::memory_order_relaxed)) return;
    KillOldestActive(registry_, transId, out);
}

KillAfterNApproach::KillAfterNApproach(OrderRegistry& registry, const SettingsBlock& settings)
    : registry_(registry),
      settings_(settings),
      threshold_(settings.transThreshold.load(std::memory_order_relaxed)) {}

void KillAfterNApproach::Next(const ClassInfo& classEntry, uint32_t transId, std::string& out) {
    if (!killTurn_) {
        killTurn_ = true;
        if (On(settings_.sendNewOrder)) MakeNewOrder(classEntry, transId, out);
        return;
    }
    // Cleared first because MakeKillOrder may set it again, and that is how one kill turn grows
    // into a series.
    killTurn_ = false;
    // Compared unsigned: a negative threshold never calls for a kill.
    if (registry_.ActiveCount() <= static_cast<uint32_t>(threshold_)) return;
    if (On(settings_.killOrders) && registry_.ActiveCount() != 0) MakeKillOrder(transId, out);
}

void KillAfterNApproach::MakeNewOrder(const ClassInfo& classEntry, uint32_t transId,
                                      std::string& out) {
    FileNewOrder(registry_, classEntry, transId, out);
}

void KillAfterNApproach::MakeKillOrder(uint32_t transId, std::string& out) {
    ExclusiveLock lock(registry_);
    // Counted before the kill, so active - 1 orders remain after it. With 15 active and N = 10,
    // the kills leave 14, 13, 12, 11 and 10, and the fifth one ends the series.
    const size_t active = registry_.ActiveCount();
    if (active == 0) return;
    KillOldestActive(registry_, transId, out);
    // While more than N orders remain after this kill, the next turn kills again.
    killTurn_ = static_cast<int64_t>(threshold_) < static_cast<int64_t>(active) - 1;
}

void KillAfterNApproachWithMax::Next(const ClassInfo& classEntry, uint32_t transId,
                                     std::string& out) {
    if (!maxMode_) {
        KillAfterNApproach::Next(classEntry, transId, out);
        return;
    }
    if (!killTurn_) {
        killTurn_ = true;
        MakeNewOrder(classEntry, transId, out);
        return;
    }
    killTurn_ = false;
    if (registry_.ActiveCount() != 0) {
        MakeKillOrder(transId, out);
        // MakeKillOrder sets the flag while more than N orders remain; clearing it again keeps max
        // mode to one kill per new order.
        killTurn_ = false;
    }
}

std::unique_ptr<ISendTransApproach> CreateSendTransApproach(int32_t selector,
                                                            OrderRegistry& registry,
                                                            const SettingsBlock& settings,
                                                            int32_t placedCount) {
    switch (selector) {
        case 2:
            // The percentage and the active count are read once, here, so later changes to either
            // do not alter the planned number of kills.
            return std::make_unique<KillNOfActiveApproach>(
                registry, settings, placedCount,
                settings.killOrderPercent.load(std::memory_order_relaxed));
        case 3:
            return std::make_unique<KillAfterNApproachWithMax>(registry, settings);
        default:
            return std::make_unique<KillWithNProbabilityApproach>(registry, settings);
    }
}

}  // namespace strellix
