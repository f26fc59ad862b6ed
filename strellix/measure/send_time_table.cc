/*
 * Keeps one send time an id: Store replaces the whole entry, so an id sent again can be placed
 * again, while TakeForPlacement only sets the taken bit, which Get masks off.
 */
#include "strellix/measure/send_time_table.h"

namespace strellix {

bool SendTimeTable::Store(uint32_t id, int32_t sendMs) {
    uint32_t* entry = pages_.ForWriting(id);
    if (entry == nullptr) return false;
    if (sendMs < 0) sendMs = 0;
    // The cap leaves room for the 1 added below: 0x7FFFFFFE becomes 0x7FFFFFFF, still clear of the
    // taken bit.
    if (sendMs > kMaxTime) sendMs = kMaxTime;
    *entry = static_cast<uint32_t>(sendMs) + 1;
    return true;
}

bool SendTimeTable::Get(uint32_t id, int32_t* sendMs) const {
    const uint32_t* entry = pages_.Find(id);
    if (entry == nullptr || *entry == 0) return false;
    *sendMs = static_cast<int32_t>((*entry & ~kTakenBit) - 1);
    return true;
}

bool SendTimeTable::TakeForPlacement(uint32_t id, int32_t* sendMs) {
    uint32_t* entry = pages_.Find(id);
    if (entry == nullptr || *entry == 0 || (*entry & kTakenBit) != 0) return false;
    *sendMs = static_cast<int32_t>(*entry - 1);
    *entry |= kTakenBit;
    return true;
}

}  // namespace strellix
