// One run of the sending loop as the worker and run control share it: the run flag, pauses
// that end at Stop, the worker's end, and the abandonment of a worker that does not end.
//
// Stop never kills a thread. It clears the flag, which ends every pause at once; the worker
// checks the flag before every slice and every transaction and so ends within a slice. Only a
// call into the terminal library that does not return can keep it; Stop then gives up waiting
// and abandons the run: the worker keeps the session (and its sender) alive through its own
// shared_ptr, and every change it would make to state shared with later runs after such a
// call is made through IfCurrent, which does nothing once the run is abandoned.
//
// Thread safety: every member may be called from any thread.
#ifndef STRELLIX_ENGINE_RUN_SESSION_H_
#define STRELLIX_ENGINE_RUN_SESSION_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "strellix/tracking/run_signal.h"

namespace strellix {
class TransSender;

class RunSession : public RunSignal {
public:
    // A run that is active, with the sender its worker uses.
    explicit RunSession(std::shared_ptr<TransSender> sender);

    // A number of its own among the runs of this process (from 1).
    uint64_t Serial() const { return serial_; }

    // runActive of this run.
    bool IsActive() const override { return active_.load(std::memory_order_acquire); }
    // Waits `milliseconds` (at most), ending at once when the run is stopped.
    void Pause(int milliseconds) override;
    // The same with a wait in microseconds (the pacing of the sending loop).
    void PauseMicroseconds(int64_t microseconds);
    // Clears the run flag and wakes every pause. Stop, and the worker when its loop ends.
    void Stop();

    // Worker: runs `change` (a change of shared state after a library call) unless the run was
    // abandoned meanwhile; returns whether it ran. Abandon waits for a change in progress.
    template <typename F>
    bool IfCurrent(F&& change) {
        std::lock_guard<std::mutex> lock(currentMutex_);
        if (abandoned_) return false;
        std::forward<F>(change)();
        return true;
    }
    // The same for the worker's long operations below the engine (RunSignal).
    bool ChangeIfCurrent(const std::function<void()>& change) override { return IfCurrent(change); }
    // Run control, after its wait for the worker ran out: later IfCurrent calls do nothing.
    void Abandon();
    bool Abandoned() const;

    // Worker: its last act before it returns, with the error text the run ended with. Ends
    // the run as Stop does, after recording the error: once IsActive is false, Error holds it.
    void Finish(std::string error);
    // Waits up to `milliseconds` for Finish; true when the worker has finished.
    bool WaitFinished(int milliseconds);
    bool Finished() const;
    // The error text passed to Finish (empty: none, or not finished yet).
    std::string Error() const;

    TransSender& sender() const { return *sender_; }
    const std::shared_ptr<TransSender>& senderPointer() const { return sender_; }

private:
    const std::shared_ptr<TransSender> sender_;
    const uint64_t serial_;
    std::atomic<bool> active_{true};

    mutable std::mutex pauseMutex_;  // pairs with stopped_ for the pauses
    std::condition_variable stopped_;

    mutable std::mutex currentMutex_;  // guards abandoned_
    bool abandoned_ = false;

    mutable std::mutex finishMutex_;  // guards finished_ and error_
    std::condition_variable finishedSignal_;
    bool finished_ = false;
    std::string error_;
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RUN_SESSION_H_
