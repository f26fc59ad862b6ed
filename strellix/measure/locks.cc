#include "strellix/measure/locks.h"

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#define STRELLIX_SPIN_PAUSE() _mm_pause()
#else
#define STRELLIX_SPIN_PAUSE() ((void)0)
#endif

namespace strellix {

namespace {

// The program's locks are held for well under a microsecond (a table store, a list update,
// a few counters), by the worker and the terminal's callback thread at up to a few hundred
// thousand times a second each. A thread that finds one taken tries again this many times
// (about a microsecond) before it sleeps: sleeping and being woken costs two system calls
// and a trip through the scheduler, many times the wait itself.
constexpr int kSpinsBeforeSleep = 100;

}  // namespace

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
    if (!mutex_.try_lock()) {
        bool taken = false;
        for (int i = 0; i < kSpinsBeforeSleep && !taken; ++i) {
            STRELLIX_SPIN_PAUSE();
            taken = mutex_.try_lock();
        }
        if (!taken) mutex_.lock();
    }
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
