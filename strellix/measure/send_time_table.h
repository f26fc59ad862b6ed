// When each transaction was sent, indexed directly by its TRANS_ID.
//
// The table has room for kCapacity ids (104,857,600), but only the pages that hold ids in use
// take memory: a page of kPageEntries ids is allocated, zeroed, the first time one of its ids
// is stored. Clearing frees the pages in use and touches nothing else, so a clear costs the
// same for a fresh table and for one filled by a long run.
//
// Each entry keeps a send time in whole milliseconds of the run clock and whether the
// placement time of that transaction has been taken. Taking the placement time does not lose
// the send time, so the reply of a transaction is measured correctly even when its order event
// arrived first.
//
// Ids at or above the capacity have no entry: Store ignores them and Get finds nothing. When a
// page cannot be allocated, its ids behave the same way (id_pages.h: the pages and what they
// charge to the memory budget).
//
// Thread safety: none of its own; RunStatistics guards its table with timingLock.
#ifndef STRELLIX_MEASURE_SEND_TIME_TABLE_H_
#define STRELLIX_MEASURE_SEND_TIME_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "strellix/measure/id_pages.h"

namespace strellix {

class SendTimeTable {
public:
    static constexpr uint32_t kCapacity = IdPages<uint32_t>::kCapacity;
    static constexpr uint32_t kPageEntries = IdPages<uint32_t>::kPageEntries;  // 256 KiB a page
    // The largest send time an entry holds; later times are stored as this.
    static constexpr int32_t kMaxTime = 0x7FFFFFFE;

    // `budget` (when given) is charged with the pages in use.
    explicit SendTimeTable(MemoryBudget* budget = nullptr) : pages_(budget) {}
    SendTimeTable(const SendTimeTable&) = delete;
    SendTimeTable& operator=(const SendTimeTable&) = delete;

    static constexpr uint32_t Capacity() { return kCapacity; }

    // Stores the send time of `id` (negative times as 0, times above kMaxTime as kMaxTime)
    // and marks its placement time as not taken. False when the id has no entry (at or above
    // the capacity, or its page could not be allocated).
    bool Store(uint32_t id, int32_t sendMs);

    // The stored send time of `id` in *sendMs; false (and *sendMs untouched) when none is
    // stored.
    bool Get(uint32_t id, int32_t* sendMs) const;

    // The stored send time of `id`, once: true the first time after a Store, false when none
    // is stored or it was already taken.
    bool TakeForPlacement(uint32_t id, int32_t* sendMs);

    // Forgets every entry and frees the pages in use.
    void Clear() { pages_.Clear(); }
    // Frees the pages whose ids are all below `id` (their entries are forgotten).
    void ReleaseBelow(uint32_t id) { pages_.ReleaseBelow(id); }

    size_t PagesInUse() const { return pages_.PagesInUse(); }

private:
    // Entry encoding: 0 = nothing stored; otherwise bits 0..30 hold sendMs + 1 and bit 31
    // tells that the placement time was taken. A fresh page is all zeros, i.e. empty.
    static constexpr uint32_t kTakenBit = 0x80000000u;

    IdPages<uint32_t> pages_;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_SEND_TIME_TABLE_H_
