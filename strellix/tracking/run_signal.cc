/*
 * Lets a pause end early: Pause sleeps on a condition variable that Set notifies after changing
 * the flag under the same mutex.
 */
#include "strellix/tracking/run_signal.h"

#include <chrono>

namespace strellix {

bool RunFlag::IsActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void RunFlag::Pause(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping and after each wakeup, so neither a stop just
    // before the call nor a spurious wakeup goes wrong.
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !active_; });
}

void RunFlag::Set(bool active) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = active;
    }
    changed_.notify_all();
}

}  // namespace strellix
