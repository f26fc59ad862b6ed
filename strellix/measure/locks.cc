#include "strellix/measure/locks.h"

#include <cstdio>
#include <cstdlib>

namespace strellix {

#ifndef NDEBUG
namespace {

// Bit n set: the thread holds a lock of rank n.
thread_local unsigned heldLevels = 0;

}  // namespace
#endif

void Mutex::Lock() {
#ifndef NDEBUG
    const unsigned rank = static_cast<unsigned>(level_);
    if ((heldLevels >> rank) != 0) {
        std::fprintf(stderr,
                     "lock order violated: taking a lock of rank %u while holding ranks 0x%x\n",
                     rank, heldLevels);
        std::abort();
    }
#endif
    mutex_.lock();
#ifndef NDEBUG
    heldLevels |= 1u << rank;
#endif
}

void Mutex::Unlock() {
#ifndef NDEBUG
    heldLevels &= ~(1u << static_cast<unsigned>(level_));
#endif
    mutex_.unlock();
}

}  // namespace strellix
