#include "strellix/engine/run_session.h"

#include <chrono>

namespace strellix {

namespace {
std::atomic<uint64_t> lastSerial{0};
}  // namespace

RunSession::RunSession(std::shared_ptr<TransSender> sender)
    : sender_(std::move(sender)), serial_(lastSerial.fetch_add(1) + 1) {}

// Widened before multiplying, as a 32-bit product would overflow above 2147483 ms, about 35
// minutes.
void RunSession::Pause(int milliseconds) { PauseMicroseconds(int64_t{milliseconds} * 1000); }

void RunSession::PauseMicroseconds(int64_t microseconds) {
    if (microseconds <= 0) return;
    std::unique_lock<std::mutex> lock(pauseMutex_);
    // The condition is tested before sleeping, so a pause begun after Stop returns at once, and
    // spurious wake-ups do not shorten it.
    stopped_.wait_for(lock, std::chrono::microseconds(microseconds),
                      [this] { return !IsActive(); });
}

void RunSession::Stop() {
    {
        // Cleared under the pause mutex so that a pause cannot miss the wake-up between its
        // check of the flag and its wait.
        std::lock_guard<std::mutex> lock(pauseMutex_);
        active_.store(false, std::memory_order_release);
    }
    stopped_.notify_all();
}

void RunSession::Abandon() {
    std::lock_guard<std::mutex> lock(currentMutex_);
    abandoned_ = true;
}

bool RunSession::Abandoned() const {
    std::lock_guard<std::mutex> lock(currentMutex_);
    return abandoned_;
}

void RunSession::Finish(std::string error) {
    // The error first, then the end of the run, then the finish: whoever sees the run inactive
    // reads why it ended, and whoever waits for the finish finds the run inactive.
    {
        std::lock_guard<std::mutex> lock(finishMutex_);
        error_ = std::move(error);
    }
    Stop();
    {
        std::lock_guard<std::mutex> lock(finishMutex_);
        finished_ = true;
    }
    finishedSignal_.notify_all();
}

bool RunSession::WaitFinished(int milliseconds) {
    std::unique_lock<std::mutex> lock(finishMutex_);
    return finishedSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return finished_; });
}

bool RunSession::Finished() const {
    std::lock_guard<std::mutex> lock(finishMutex_);
    return finished_;
}

std::string RunSession::Error() const {
    std::lock_guard<std::mutex> lock(finishMutex_);
    return error_;
}

}  // namespace strellix
