/*
 * Keeps a byte total against a limit in atomics and derives the default limit from the environment
 * or the system. Charge adds first and compares afterwards, so it refuses nothing; passing the
 * limit sets a flag that Release leaves alone and Rearm recomputes. The relaxed operations order
 * no other memory, so seeing the flag says nothing about other writes of the thread that set it.
 */
#include "strellix/platform/memory_budget.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace strellix {

MemoryBudget::MemoryBudget(uint64_t limitBytes) : limit_(limitBytes) {}

void MemoryBudget::Charge(size_t bytes) {
    // fetch_add returns the total before the addition, hence the second `+ bytes`.
    const uint64_t total = used_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (total > Limit()) MarkShort();
}

void MemoryBudget::Release(size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

void MemoryBudget::MarkShort() { short_.store(true, std::memory_order_relaxed); }

void MemoryBudget::Rearm() { short_.store(Used() > Limit(), std::memory_order_relaxed); }

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// The limit the environment sets; 0 when it sets none.
uint64_t LimitFromEnvironment() {
    const char* text = std::getenv("STRELLIX_MEMORY_LIMIT_MB");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    // strtoull turns "-5" into 2^64 - 5 and caps overflow at its maximum; both exceed 2^44 - 1,
    // the largest count whose product with kMiB fits.
    if (*end != '\0' || mib == 0 || mib > (~uint64_t{0} / kMiB)) return 0;
    return mib * kMiB;
}

// The smaller of the address space a process may use and the physical memory.
uint64_t UsableMemory() {
#ifdef _WIN32
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return uint64_t{2048} * kMiB;
    return std::min<uint64_t>(status.ullTotalVirtual, status.ullTotalPhys);
#else
    uint64_t usable = ~uint64_t{0};
    if (sizeof(void*) == 4) usable = uint64_t{3072} * kMiB;
    rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        usable = std::min<uint64_t>(usable, limit.rlim_cur);
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        // Both factors are widened first, since a 32-bit long would overflow at 1048576 pages of
        // 4096 bytes.
        usable = std::min<uint64_t>(usable,
                                    static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize));
    }
    return usable;
#endif
}

}  // namespace

uint64_t DefaultMemoryLimit() {
    const uint64_t fromEnvironment = LimitFromEnvironment();
    if (fromEnvironment != 0) return fromEnvironment;
    return UsableMemory() / 2;
}

}  // namespace strellix
