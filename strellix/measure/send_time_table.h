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
// Finished sends. A send time is needed until its reply has been measured and its order can
// add no placement time any more. The owner says when each of the two has happened
// (MarkAnswered, EndOrder); a page whose every stored id is finished is given back, together
// with the page of the same ids in the send details given to the constructor, once the
// sender has moved on to another page (so a page is not freed and allocated again and again
// while its ids are being sent). A long run therefore holds the pages of the transactions
// awaiting their reply or their order's first event, not of every transaction it sent. Each
// page in use also keeps two bits an id for this (16 KiB beside its 256 KiB).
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

class SendTimeDetails;

class SendTimeTable {
public:
    static constexpr uint32_t kCapacity = IdPages<uint32_t>::kCapacity;
    static constexpr uint32_t kPageEntries = IdPages<uint32_t>::kPageEntries;  // 256 KiB a page
    // The largest send time an entry holds; later times are stored as this.
    static constexpr int32_t kMaxTime = 0x7FFFFFFE;

    // `budget` (when given) is charged with the pages in use and their bookkeeping; the pages
    // of `details` (when given) are given back with the table's own.
    explicit SendTimeTable(MemoryBudget* budget = nullptr, SendTimeDetails* details = nullptr)
        : budget_(budget), details_(details), pages_(budget) {}
    ~SendTimeTable() { ForgetLedgers(IdPages<uint32_t>::kPageCount); }
    SendTimeTable(const SendTimeTable&) = delete;
    SendTimeTable& operator=(const SendTimeTable&) = delete;

    static constexpr uint32_t Capacity() { return kCapacity; }

    // The start of a run whose ids begin at `firstId`. `orderEvents`: whether order events
    // may take placement times in this run; without them a send is finished once answered.
    // The ids below `firstId` on its page are finished: nothing of an earlier run is measured
    // any more.
    void BeginRun(uint32_t firstId, bool orderEvents);

    // Stores the send time of `id` (negative times as 0, times above kMaxTime as kMaxTime)
    // and marks its placement time as not taken and the send as awaiting its reply (and its
    // order's first event, in a run with order events). False when the id has no entry (at
    // or above the capacity, or its page could not be allocated).
    bool Store(uint32_t id, int32_t sendMs);

    // The stored send time of `id` in *sendMs; false (and *sendMs untouched) when none is
    // stored.
    bool Get(uint32_t id, int32_t* sendMs) const;

    // The stored send time of `id`, once: true the first time after a Store, false when none
    // is stored or it was already taken.
    bool TakeForPlacement(uint32_t id, int32_t* sendMs);

    // The reply of `id` has been measured; `orderPlaced`: it carried an order number, whose
    // events may still take a placement time. May give the page back (see above): call it
    // after the last reading of the id's entries.
    void MarkAnswered(uint32_t id, bool orderPlaced);
    // The order of `id` takes no (further) placement time: its first event has been
    // measured, or it was killed or filled. May give the page back, like MarkAnswered.
    void EndOrder(uint32_t id);

    // Forgets every entry and frees the pages in use.
    void Clear();
    // Frees the pages whose ids are all below `id` (their entries are forgotten).
    void ReleaseBelow(uint32_t id);

    size_t PagesInUse() const { return pages_.PagesInUse(); }
    // The bytes of the pages in use and of their bookkeeping (not of the details' pages).
    size_t BytesHeld() const;

private:
    // Entry encoding: 0 = nothing stored; otherwise bits 0..30 hold sendMs + 1 and bit 31
    // tells that the placement time was taken. A fresh page is all zeros, i.e. empty.
    static constexpr uint32_t kTakenBit = 0x80000000u;
    static constexpr uint32_t kNoPage = UINT32_MAX;
    static constexpr uint32_t kWords = kPageEntries / 64;

    // What is still awaited for the ids of a page. An id is open from its Store until both of
    // its bits are set.
    struct Ledger {
        uint32_t open = 0;
        uint64_t answered[kWords];
        uint64_t orderDone[kWords];
    };
    static constexpr size_t kLedgerBytes = sizeof(Ledger);

public:
    // What a page in use costs the budget: its entries and its bookkeeping.
    static constexpr size_t kPageBytesHeld = IdPages<uint32_t>::kPageBytes + kLedgerBytes;

private:
    // Sets the bits of `id` given, and gives its page back when that finished its last open id.
    void Finish(uint32_t id, bool answered, bool orderDone);
    void GiveBack(uint32_t page);
    // Frees the ledgers of the pages below `pageEnd`.
    void ForgetLedgers(uint32_t pageEnd);

    MemoryBudget* budget_;
    SendTimeDetails* details_;
    IdPages<uint32_t> pages_;
    Ledger* ledgers_[IdPages<uint32_t>::kPageCount] = {};
    // The page of the latest Store: not given back while the sender may store more on it.
    uint32_t sendPage_ = kNoPage;
    bool orderEvents_ = true;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_SEND_TIME_TABLE_H_
