// The order registry: the transactions sent and still awaiting their reply (the orders queue),
// and the orders the terminal accepted and that are believed to be still in the order book
// (the active orders).
//
// Both lists keep insertion order, and every search takes the first match from the front, as
// a plain list would; an index on the transaction id (sent transactions) and on the order
// number (active orders) makes each search, append and removal take the same time with 10 or
// with 100,000 entries, and neither list ever stops to move its whole index.
//
// Memory: a record keeps only what a later reply, event or kill needs: the ids, the kind, and
// the class code as a number in a table of the codes seen (a run has a handful). An active
// order costs 28 bytes and its share of the index (16 to 32 bytes, up to 48 while it grows);
// a transaction awaiting its reply 20 bytes and the same share. Everything is charged to the
// registry's MemoryBudget. When memory for a record cannot be had, the record is not kept and
// the budget turns short (the sending loop then ends the run).
//
// Locking. The registry is itself its lock (the ReentrantLock base, rank kRegistry in the lock
// order of strellix/measure/locks.h): lock it with ExclusiveLock around every operation that does
// not say it locks itself. The lock is re-entrant. Debug builds assert that the lock is held.
// Holders of the lock may take timingLock or logLock inside it; the window thread never takes
// it: it reads the sizes the holders published (PublishSizes), without the lock.
//
// Thread safety: with the lock held, any thread may call any operation.
#ifndef STRELLIX_TRACKING_ORDER_REGISTRY_H_
#define STRELLIX_TRACKING_ORDER_REGISTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "strellix/measure/run_figures.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/tracking/critical_section.h"
#include "strellix/tracking/indexed_list.h"

namespace strellix {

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

class OrderRegistry : public ReentrantLock {
    // The records as the lists keep them.
    struct SentEntry {
        uint32_t transId;
        uint32_t kindAndClass;  // kind in the low 2 bits, the class code's number above
        struct Key {
            static uint32_t Of(const SentEntry& e) { return e.transId; }
        };
    };
    struct ActiveEntry {
        uint32_t orderLow;  // the order number in two halves: no padding in the node
        uint32_t orderHigh;
        uint32_t transId;
        uint32_t classNumber;
        struct Key {
            static uint64_t Of(const ActiveEntry& e) {
                return (uint64_t{e.orderHigh} << 32) | e.orderLow;
            }
        };
    };
    using SentList = IndexedList<SentEntry, uint32_t, SentEntry::Key>;
    using ActiveList = IndexedList<ActiveEntry, uint64_t, ActiveEntry::Key>;

public:
    // Bytes of the record of an active order and of a transaction awaiting its reply, without
    // their share of the index (benchmarks, docs).
    static constexpr size_t kActiveOrderBytes = ActiveList::kNodeBytes;
    static constexpr size_t kSentTransactionBytes = SentList::kNodeBytes;

    // Where FindSent found a record: a copy of it, and where it is; valid until that record
    // is removed.
    class SentPosition {
    public:
        SentPosition() = default;
        explicit operator bool() const { return handle_ != SentList::kNone; }
        const SentTransaction& operator*() const { return record_; }
        const SentTransaction* operator->() const { return &record_; }

    private:
        friend class OrderRegistry;
        SentPosition(const SentTransaction& record, SentList::Handle handle)
            : record_(record), handle_(handle) {}
        SentTransaction record_;
        SentList::Handle handle_ = SentList::kNone;
    };

    // `budget` (when given) is charged with the lists' memory.
    explicit OrderRegistry(MemoryBudget* budget = nullptr);
    // Clears both lists under the lock.
    ~OrderRegistry() override;

    // Appends a copy of `record` to the orders queue; false when there was no memory for it
    // (the budget is then short).
    bool AddSent(const SentTransaction& record);
    // The first record from the front with `transId`; an empty position when there is none.
    SentPosition FindSent(uint32_t transId) const;
    // Removes the record at `position` (from FindSent, not empty).
    void EraseSent(SentPosition position);
    // Removes the first record with `transId`; false when there is none.
    bool EraseSentById(uint32_t transId);
    // Removes the newest record with `transId`: the one filed for a send that the library
    // refused, which will get no reply. False when there is none.
    bool WithdrawSent(uint32_t transId);

    // Appends a copy of `record` to the active orders; false as AddSent.
    bool AddActive(const ActiveOrder& record);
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

    // Memory the two lists hold now (benchmarks, tests).
    size_t BytesHeld() const;

    // Copies of the lists, front first (tests, reports).
    std::vector<SentTransaction> SentRecords() const;
    std::vector<ActiveOrder> ActiveRecords() const;

    // Publishes ActiveCount() and SentCount() as the figures the window shows (two atomic
    // stores and the sizes notice); with the lock held, by whoever changed the lists (the
    // callbacks, the sending loop).
    void PublishSizes();
    // Publishes SentCount() only.
    void PublishQueue();
    // The sizes as last published, kNoFigure before the first; any thread, without the lock.
    int64_t ShownActive() const { return shownActive_.load(std::memory_order_seq_cst); }
    int64_t ShownQueueFigure() const { return shownQueue_.load(std::memory_order_seq_cst); }
    // The orders queue as last published (0 before the first).
    uint64_t ShownQueue() const {
        const int64_t queue = shownQueue_.load(std::memory_order_relaxed);
        return queue == kNoFigure ? 0 : static_cast<uint64_t>(queue);
    }
    // Told when a published size changed (run_figures.h); set its listener before other
    // threads use the registry.
    FigureNotice& SizesNotice() { return sizesNotice_; }

private:
    void CheckHeld() const;
    // The number of `code` in classCodes_, added when new (0: the empty code).
    uint32_t ClassNumber(const char (&code)[16]);
    void CopyClassCode(uint32_t number, char (&code)[16]) const;
    SentTransaction Expand(const SentEntry& entry) const;
    ActiveOrder Expand(const ActiveEntry& entry) const;

    // The class codes seen, each once (number 0: the empty code); never shrinks, since a
    // run's codes come from its settings. A deque: the map's views into it stay valid.
    std::deque<std::array<char, 16>> classCodes_;
    std::unordered_map<std::string_view, uint32_t> classNumbers_;

    SentList sentTransactions_;
    ActiveList activeOrders_;
    // The sizes change with every transaction: the window makes their texts when it reads them.
    std::atomic<int64_t> shownActive_{kNoFigure};
    std::atomic<int64_t> shownQueue_{kNoFigure};
    FigureNotice sizesNotice_;
};

}  // namespace strellix

#endif  // STRELLIX_TRACKING_ORDER_REGISTRY_H_
