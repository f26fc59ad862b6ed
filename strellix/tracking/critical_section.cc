#include "strellix/tracking/critical_section.h"

#include <cassert>

namespace strellix {

CS::CS(LockLevel level) : mutex_(level) {}

void CS::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    mutex_.Lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

void CS::Unlock() {
    assert(HeldByCurrentThread());
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.Unlock();
}

bool CS::HeldByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace strellix
