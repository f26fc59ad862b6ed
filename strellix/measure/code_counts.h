// Counts by code (a result, reply or status code), without a lock.
//
// A fixed open-addressed table of kSlots (code, count) pairs: a code takes a free slot with one
// compare-and-swap the first time it is seen, and every later count is one atomic increment.
// Codes beyond the first kSlots distinct ones count in Overflow().
//
// Thread safety: Add from any number of threads; Counts may run meanwhile. Reset must not race
// with Add of counts that should be kept.
#ifndef STRELLIX_MEASURE_CODE_COUNTS_H_
#define STRELLIX_MEASURE_CODE_COUNTS_H_

#include <atomic>
#include <cstdint>
#include <map>

namespace strellix {

class CodeCounts {
public:
    static constexpr int kSlots = 64;

    void Add(int32_t code);
    // Every code seen with its count, in code order.
    std::map<int32_t, uint64_t> Counts() const;
    uint64_t Total() const;
    uint64_t Overflow() const { return overflow_.load(std::memory_order_relaxed); }
    void Reset();

private:
    struct Slot {
        std::atomic<int64_t> code{kFree};  // kFree, or the code as a 64-bit value
        std::atomic<uint64_t> count{0};
    };
    static constexpr int64_t kFree = INT64_MIN;
    Slot slots_[kSlots];
    std::atomic<uint64_t> overflow_{0};
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_CODE_COUNTS_H_
