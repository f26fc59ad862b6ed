#include "morvane/platform/heap.h"

#include <cstdint>

#if defined(__GLIBC__) && UINTPTR_MAX > 0xFFFFFFFFu
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#define MORVANE_HEAP_RESERVATION 1
#endif

namespace morvane {

#ifdef MORVANE_HEAP_RESERVATION

void PrepareHeapForLargeImages() {
    constexpr std::size_t kReservation = std::size_t{512} << 20;
    constexpr std::size_t kDefaultTopPad = 128 * 1024;  // glibc's own default
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

    // Keep the reserved top of the heap when memory is freed, and let the next growth of the
    // heap take the whole reservation at once.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kReservation));
    mallopt(M_TOP_PAD, static_cast<int>(kReservation));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Larger than what is left at the top of a fresh heap, smaller than the size from which
    // glibc maps blocks of their own: this makes the heap grow.
    void* probe = std::malloc(100 * 1024);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(kDefaultTopPad));
    if (probe == nullptr) return;

    // Only when the heap grew by the reservation and the probe lies at its top (a sanitizer's
    // allocator takes its blocks elsewhere). The probe may start below the old end of the
    // heap: it is cut from the old top, which the growth extended.
    const auto address = reinterpret_cast<std::uintptr_t>(probe);
    if (after >= before + kReservation && address < after && after - address <= 2 * kReservation) {
        const std::uintptr_t start = (address + kHugePage - 1) & ~(kHugePage - 1);
        if (start < after) {
            madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
        }
    }
    std::free(probe);
}

#else

void PrepareHeapForLargeImages() {}

#endif

}  // namespace morvane
