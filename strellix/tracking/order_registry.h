// The order registry: the transactions sent and still awaiting their reply (the orders queue),
// and the orders the terminal accepted and that are believed to be still in the order book
// (the active orders).
//
// Both lists keep insertion order, and every search takes the first match from the front, as
// a plain list would; an index on the transaction id (sent transactions) and on the order
// number (active orders) makes each search, append and removal take the same time with 10 or
// with 100,000 entries. There is no limit on the sizes.
//
// Locking. The registry is itself its lock (the CS base, rank kRegistry in the lock order of
// strellix/measure/locks.h): lock it with ExclusiveLock around every operation that does not
// say it locks itself. The lock is re-entrant. Debug builds assert that the lock is held.
// Holders of the lock may write the dialog model and take timingLock or logLock inside it;
// the window thread never takes it.
//
// Thread safety: with the lock held, any thread may call any operation.
#ifndef STRELLIX_TRACKING_ORDER_REGISTRY_H_
#define STRELLIX_TRACKING_ORDER_REGISTRY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "strellix/tracking/critical_section.h"
#include "strellix/tracking/indexed_list.h"
#include "strellix/ui/live_text.h"

namespace strellix {

class DialogModel;

enum TransKind : int32_t { NewOrder = 1, KillOrder = 2 };

// The longest class code a record keeps; longer codes are cut.
constexpr size_t kMaxClassCodeLength = 12;

// A transaction awaiting its reply.
struct SentTransaction {
    uint32_t transId = 0xFFFFFFFFu;
    int32_t kind = 0;         // TransKind; 0 in a fresh record
    char classCode[16] = {};  // class of a new order; empty for kills
};

// An order believed to be in the order book.
struct ActiveOrder {
    uint32_t transId = 0xFFFFFFFFu;  // transaction that produced the order
    uint64_t orderNum = 0;           // the terminal's order number
    char classCode[16] = {};         // from its SentTransaction; empty for orders of kill replies
};

// Copies `code` into `classCode`, cut to kMaxClassCodeLength characters, NUL-terminated.
void SetClassCode(char (&classCode)[16], std::string_view code);

class OrderRegistry : public CS {
    using SentList = IndexedList<SentTransaction, uint32_t, &SentTransaction::transId>;
    using ActiveList = IndexedList<ActiveOrder, uint64_t, &ActiveOrder::orderNum>;

public:
    // Where FindSent found a record; valid until that record is removed.
    class SentPosition {
    public:
        SentPosition() = default;
        explicit operator bool() const { return handle_ != SentList::kNone; }
        const SentTransaction& operator*() const { return list_->at(handle_); }
        const SentTransaction* operator->() const { return &list_->at(handle_); }

    private:
        friend class OrderRegistry;
        SentPosition(const SentList* list, SentList::Handle handle)
            : list_(list), handle_(handle) {}
        const SentList* list_ = nullptr;
        SentList::Handle handle_ = SentList::kNone;
    };

    OrderRegistry();
    // Clears both lists under the lock.
    ~OrderRegistry() override;

    // Appends a copy of `record` to the orders queue.
    void AddSent(const SentTransaction& record);
    // The first record from the front with `transId`; an empty position when there is none.
    SentPosition FindSent(uint32_t transId) const;
    // Removes the record at `position` (from FindSent, not empty).
    void EraseSent(SentPosition position);
    // Removes the first record with `transId`; false when there is none.
    bool EraseSentById(uint32_t transId);
    // Removes the newest record with `transId`: the one filed for a send that the library
    // refused, which will get no reply. False when there is none.
    bool WithdrawSent(uint32_t transId);

    // Appends a copy of `record` to the active orders.
    void AddActive(const ActiveOrder& record);
    // Removes the first active order with `orderNum`; false when there is none.
    bool EraseActiveByOrderNum(uint64_t orderNum);
    // Moves the oldest active order into `out` and returns true; with no active order returns
    // false and leaves `out` as it was.
    bool PopOldestActive(ActiveOrder& out);

    size_t ActiveCount() const;
    size_t SentCount() const;  // the orders queue
    size_t TotalCount() const;
    bool IsEmpty() const;

    // These lock themselves.
    size_t ActiveCountLocked();
    size_t TotalCountLocked();
    void Clear();

    // Copies of the lists, front first (tests, reports).
    std::vector<SentTransaction> SentRecords() const;
    std::vector<ActiveOrder> ActiveRecords() const;

    // Shows ActiveCount() in control 1041 and SentCount() in control 1054 of `model`; with the
    // lock held, by whoever changed the lists (the callbacks, the sending loop).
    void ShowSizes(DialogModel& model);
    // Shows SentCount() in control 1054 only.
    void ShowQueue(DialogModel& model);

private:
    void CheckHeld() const;

    SentList sentTransactions_;
    ActiveList activeOrders_;
    // The two texts change with every transaction: they are made when the window reads them.
    LiveText activeText_;
    LiveText queueText_;
};

// The registry of the program. Never destroyed: the terminal's callbacks may still arrive
// while the process ends.
OrderRegistry& GlobalOrderRegistry();

}  // namespace strellix

#endif  // STRELLIX_TRACKING_ORDER_REGISTRY_H_
