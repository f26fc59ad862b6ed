// Entries indexed directly by TRANS_ID, of which only the pages in use take memory: the
// storage of the send-time table and of the send details.
//
// There is room for kCapacity ids (104,857,600). A page of kPageEntries ids is allocated,
// zeroed, the first time one of its ids is written; clearing frees the pages in use and
// touches nothing else, so a clear costs the same for a fresh table and for one filled by a
// long run. Each page is charged to the MemoryBudget given (when one is); a page that cannot
// be allocated marks the budget short, and its ids then have no entry.
//
// Thread safety: none of its own; the owner guards it.
#ifndef STRELLIX_MEASURE_ID_PAGES_H_
#define STRELLIX_MEASURE_ID_PAGES_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "strellix/platform/memory_budget.h"

namespace strellix {

template <class Entry>
class IdPages {
public:
    static constexpr uint32_t kCapacity = 104857600;
    static constexpr uint32_t kPageEntries = 65536;
    static constexpr uint32_t kPageCount = kCapacity / kPageEntries;
    static constexpr size_t kPageBytes = kPageEntries * sizeof(Entry);

    explicit IdPages(MemoryBudget* budget) : budget_(budget) {}
    ~IdPages() { Clear(); }
    IdPages(const IdPages&) = delete;
    IdPages& operator=(const IdPages&) = delete;

    // The entry of `id` for writing, its page allocated when missing; null when the id is at
    // or above the capacity or its page could not be allocated.
    Entry* ForWriting(uint32_t id) {
        if (id >= kCapacity) return nullptr;
        Entry*& page = pages_[id / kPageEntries];
        if (page == nullptr) {
            // calloc: large blocks come straight from the system as zero pages, so a page
            // costs memory only as far as it is written.
            page = static_cast<Entry*>(std::calloc(kPageEntries, sizeof(Entry)));
            if (page == nullptr) {
                if (budget_ != nullptr) budget_->MarkShort();
                return nullptr;
            }
            ++pagesInUse_;
            if (budget_ != nullptr) budget_->Charge(kPageBytes);
        }
        return &page[id % kPageEntries];
    }
    // The entry of `id` when its page exists; null otherwise.
    Entry* Find(uint32_t id) {
        if (id >= kCapacity || pages_[id / kPageEntries] == nullptr) return nullptr;
        return &pages_[id / kPageEntries][id % kPageEntries];
    }
    const Entry* Find(uint32_t id) const { return const_cast<IdPages*>(this)->Find(id); }

    // Forgets every entry and frees the pages in use.
    void Clear() { ReleaseBelow(kCapacity); }
    // Frees the pages whose ids are all below `id` (their entries are forgotten).
    void ReleaseBelow(uint32_t id) {
        const uint32_t fullPages = (id >= kCapacity ? kCapacity : id) / kPageEntries;
        for (uint32_t p = 0; p < fullPages && pagesInUse_ > 0; ++p) ReleasePage(p);
    }
    // Frees page `page` (the ids from page * kPageEntries on) when it is in use; its entries
    // are forgotten.
    void ReleasePage(uint32_t page) {
        if (page >= kPageCount || pages_[page] == nullptr) return;
        std::free(pages_[page]);
        pages_[page] = nullptr;
        --pagesInUse_;
        if (budget_ != nullptr) budget_->Release(kPageBytes);
    }
    bool HasPage(uint32_t page) const { return page < kPageCount && pages_[page] != nullptr; }

    size_t PagesInUse() const { return pagesInUse_; }

private:
    MemoryBudget* budget_;
    Entry* pages_[kPageCount] = {};
    size_t pagesInUse_ = 0;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_ID_PAGES_H_
