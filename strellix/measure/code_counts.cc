/*
 * Tallies codes in a fixed table of atomics: Add hashes a code to a starting slot and probes
 * onward until it finds that code or claims a free slot, and Counts copies the filled slots into
 * an ordered map.
 */
#include "strellix/measure/code_counts.h"

namespace strellix {

void CodeCounts::Add(int32_t code) {
    const uint32_t start = static_cast<uint32_t>(code) * 2654435761u >> 26;  // 0..63
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots_[(start + static_cast<uint32_t>(i)) % kSlots];
        int64_t seen = slot.code.load(std::memory_order_acquire);
        if (seen == kFree) {
            int64_t expected = kFree;
            // On failure the exchange leaves the winner's code in expected; if another thread has
            // just claimed the slot for this same code, the count goes here and no second slot is
            // taken.
            if (slot.code.compare_exchange_strong(expected, code, std::memory_order_acq_rel)) {
                seen = code;
            } else {
                seen = expected;
            }
        }
        if (seen == code) {
            slot.count.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    overflow_.fetch_add(1, std::memory_order_relaxed);
}

std::map<int32_t, uint64_t> CodeCounts::Counts() const {
    std::map<int32_t, uint64_t> counts;
    for (const Slot& slot : slots_) {
        const int64_t code = slot.code.load(std::memory_order_acquire);
        const uint64_t n = slot.count.load(std::memory_order_relaxed);
        // A slot can be claimed before its first increment arrives; such a code is left out.
        if (code != kFree && n != 0) counts[static_cast<int32_t>(code)] += n;
    }
    return counts;
}

uint64_t CodeCounts::Total() const {
    uint64_t total = Overflow();
    for (const auto& [code, n] : Counts()) total += n;
    return total;
}

void CodeCounts::Reset() {
    for (Slot& slot : slots_) {
        slot.count.store(0, std::memory_order_relaxed);
        slot.code.store(kFree, std::memory_order_release);
    }
    overflow_.store(0, std::memory_order_relaxed);
}

}  // namespace strellix
