// The sub-millisecond part of each send time and how late each send went out, indexed by
// TRANS_ID beside the millisecond send-time table (send_time_table.h), whose entries say
// whether a send time is stored at all.
//
// An entry is 32 bits: the microseconds of the send beyond its whole run-clock millisecond
// (0..999) and its lateness (the send time less its intended time, 0 when it went out on time
// or early): exact to the microsecond up to 2.1 s, to the millisecond up to 35 minutes, and
// 35 minutes beyond. The pages are those of the send-time table (id_pages.h), allocated on
// first store; an id whose page is missing reads as on time, with no fraction.
//
// Thread safety: none of its own; RunStatistics guards it with timingLock.
#ifndef STRELLIX_MEASURE_SEND_TIME_DETAILS_H_
#define STRELLIX_MEASURE_SEND_TIME_DETAILS_H_

#include <cstddef>
#include <cstdint>

#include "strellix/measure/id_pages.h"

namespace strellix {

class SendTimeDetails {
public:
    static constexpr uint32_t kCapacity = IdPages<uint32_t>::kCapacity;
    static constexpr uint32_t kPageEntries = IdPages<uint32_t>::kPageEntries;

    struct Entry {
        uint32_t fractionUs = 0;  // 0..999
        uint64_t latenessUs = 0;
    };

    // `budget` (when given) is charged with the pages in use.
    explicit SendTimeDetails(MemoryBudget* budget = nullptr) : pages_(budget) {}
    SendTimeDetails(const SendTimeDetails&) = delete;
    SendTimeDetails& operator=(const SendTimeDetails&) = delete;

    // Stores the entry of `id` (fraction above 999 as 999); false when it has no room.
    bool Store(uint32_t id, uint32_t fractionUs, uint64_t latenessUs);
    // The entry of `id`: zeros when none was stored.
    Entry Get(uint32_t id) const;

    void Clear() { pages_.Clear(); }
    // Frees the pages whose ids are all below `id`.
    void ReleaseBelow(uint32_t id) { pages_.ReleaseBelow(id); }
    // Frees the page of ids from page * kPageEntries on (the send-time table gives its pages
    // back together with these, send_time_table.h).
    void ReleasePage(uint32_t page) { pages_.ReleasePage(page); }
    size_t PagesInUse() const { return pages_.PagesInUse(); }

private:
    IdPages<uint32_t> pages_;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_SEND_TIME_DETAILS_H_
