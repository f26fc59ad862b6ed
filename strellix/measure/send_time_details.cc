#include "strellix/measure/send_time_details.h"

#include <cstdlib>

namespace strellix {

namespace {

constexpr uint32_t kFractionBits = 10;
constexpr uint32_t kMillisecondsFlag = 0x80000000u;
constexpr uint64_t kLatenessMax = (uint64_t{1} << 21) - 1;  // of either unit

uint32_t EncodeLateness(uint64_t us) {
    if (us <= kLatenessMax) return static_cast<uint32_t>(us) << kFractionBits;
    uint64_t ms = (us + 500) / 1000;
    if (ms > kLatenessMax) ms = kLatenessMax;
    return kMillisecondsFlag | (static_cast<uint32_t>(ms) << kFractionBits);
}

uint64_t DecodeLateness(uint32_t entry) {
    const uint64_t value = (entry & ~kMillisecondsFlag) >> kFractionBits;
    return (entry & kMillisecondsFlag) != 0 ? value * 1000 : value;
}

}  // namespace

SendTimeDetails::~SendTimeDetails() { Clear(); }

bool SendTimeDetails::Store(uint32_t id, uint32_t fractionUs, uint64_t latenessUs) {
    if (id >= kCapacity) return false;
    uint32_t*& page = pages_[id / kPageEntries];
    if (page == nullptr) {
        page = static_cast<uint32_t*>(std::calloc(kPageEntries, sizeof(uint32_t)));
        if (page == nullptr) return false;
        ++pagesInUse_;
    }
    if (fractionUs > 999) fractionUs = 999;
    page[id % kPageEntries] = fractionUs | EncodeLateness(latenessUs);
    return true;
}

SendTimeDetails::Entry SendTimeDetails::Get(uint32_t id) const {
    Entry e;
    if (id >= kCapacity || pages_[id / kPageEntries] == nullptr) return e;
    const uint32_t entry = pages_[id / kPageEntries][id % kPageEntries];
    e.fractionUs = entry & ((1u << kFractionBits) - 1);
    e.latenessUs = DecodeLateness(entry);
    return e;
}

void SendTimeDetails::Clear() { ReleaseBelow(kCapacity); }

void SendTimeDetails::ReleaseBelow(uint32_t id) {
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
