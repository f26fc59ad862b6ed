/*
 * Counts nested locking per thread on top of a ranked Mutex, which only the outermost Lock and
 * Unlock touch.
 */
#include "strellix/tracking/critical_section.h"

#include <cassert>

namespace strellix {

ReentrantLock::ReentrantLock(LockLevel level) : mutex_(level) {}

void ReentrantLock::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    mutex_.Lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

void ReentrantLock::Unlock() {
    assert(HeldByCurrentThread());
    if (--depth_ > 0) return;
    // Cleared while the mutex is still held; afterwards it could wipe out the next holder's id.
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.Unlock();
}

bool ReentrantLock::HeldByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace strellix
