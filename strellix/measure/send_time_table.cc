#include "strellix/measure/send_time_table.h"

#include <cstdlib>

namespace strellix {

SendTimeTable::~SendTimeTable() { Clear(); }

uint32_t* SendTimeTable::PageFor(uint32_t id, bool allocate) {
    if (id >= kCapacity) return nullptr;
    uint32_t*& page = pages_[id / kPageEntries];
    if (page == nullptr && allocate) {
        // calloc: large blocks come straight from the system as zero pages, so a page costs
        // memory only as far as it is written.
        page = static_cast<uint32_t*>(std::calloc(kPageEntries, sizeof(uint32_t)));
        if (page != nullptr) ++pagesInUse_;
    }
    return page;
}

bool SendTimeTable::Store(uint32_t id, int32_t sendMs) {
    uint32_t* page = PageFor(id, true);
    if (page == nullptr) return false;
    if (sendMs < 0) sendMs = 0;
    if (sendMs > kMaxTime) sendMs = kMaxTime;
    page[id % kPageEntries] = static_cast<uint32_t>(sendMs) + 1;
    return true;
}

bool SendTimeTable::Get(uint32_t id, int32_t* sendMs) const {
    if (id >= kCapacity) return false;
    const uint32_t* page = pages_[id / kPageEntries];
    if (page == nullptr) return false;
    const uint32_t entry = page[id % kPageEntries];
    if (entry == 0) return false;
    *sendMs = static_cast<int32_t>((entry & ~kTakenBit) - 1);
    return true;
}

bool SendTimeTable::TakeForPlacement(uint32_t id, int32_t* sendMs) {
    uint32_t* page = PageFor(id, false);
    if (page == nullptr) return false;
    uint32_t& entry = page[id % kPageEntries];
    if (entry == 0 || (entry & kTakenBit) != 0) return false;
    *sendMs = static_cast<int32_t>(entry - 1);
    entry |= kTakenBit;
    return true;
}

void SendTimeTable::Clear() { ReleaseBelow(kCapacity); }

void SendTimeTable::ReleaseBelow(uint32_t id) {
    const uint32_t fullPages = (id >= kCapacity ? kCapacity : id) / kPageEntries;
    for (uint32_t p = 0; p < fullPages && pagesInUse_ > 0; ++p) {
        if (pages_[p] != nullptr) {
            std::free(pages_[p]);
            pages_[p] = nullptr;
            --pagesInUse_;
        }
    }
}

}  // namespace strellix
