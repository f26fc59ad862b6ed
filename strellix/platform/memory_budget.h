// The memory a run's tables may take: the records of transactions in flight and of live
// orders, and the send times. The tables charge what they allocate and release what they
// free; a charge that takes the total past the limit still succeeds, but marks the budget
// short, and the sending loop then ends the run (with its Stop lines and results) instead of
// letting the next allocation fail somewhere a failure cannot be handled. A table whose
// allocation failed all the same marks the budget short too.
//
// The limit leaves room for everything else in the process (the terminal's library, the
// logs, the window, the heap's own waste): see DefaultMemoryLimit.
//
// Thread safety: every member may be called from any thread.
#ifndef STRELLIX_PLATFORM_MEMORY_BUDGET_H_
#define STRELLIX_PLATFORM_MEMORY_BUDGET_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace strellix {

class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t limitBytes);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Adds `bytes` to the total; past the limit the budget is short from now on.
    void Charge(size_t bytes);
    // Takes `bytes` off the total (what an earlier Charge added).
    void Release(size_t bytes);
    // An allocation failed: the budget is short from now on.
    void MarkShort();

    // Short since the latest Rearm (a charge passed the limit, or an allocation failed).
    bool Short() const { return short_.load(std::memory_order_relaxed); }
    // The start of a run: short only when the total is still past the limit.
    void Rearm();

    uint64_t Used() const { return used_.load(std::memory_order_relaxed); }
    uint64_t Limit() const { return limit_.load(std::memory_order_relaxed); }
    // A new limit, checked against the total at the next charge or Rearm.
    void SetLimit(uint64_t limitBytes) { limit_.store(limitBytes, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> used_{0};
    std::atomic<uint64_t> limit_;
    std::atomic<bool> short_{false};
};

// The limit of the program's budget: STRELLIX_MEMORY_LIMIT_MB from the environment when it
// holds a positive number of MiB; otherwise half of the smaller of the process's address
// space and the machine's physical memory (1 GiB for a 32-bit Windows program with its 2 GiB).
uint64_t DefaultMemoryLimit();

}  // namespace strellix

#endif  // STRELLIX_PLATFORM_MEMORY_BUDGET_H_
