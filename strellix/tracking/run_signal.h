// Whether a run is still active, as the worker's long operations see it, and a pause that
// ends as soon as the run is stopped.
//
// Thread safety: every member may be called from any thread.
#ifndef STRELLIX_TRACKING_RUN_SIGNAL_H_
#define STRELLIX_TRACKING_RUN_SIGNAL_H_

#include <condition_variable>
#include <functional>
#include <mutex>

namespace strellix {

class RunSignal {
public:
    virtual ~RunSignal() = default;
    virtual bool IsActive() const = 0;
    // Waits `milliseconds`, or less when the run is stopped meanwhile (at once when it is
    // stopped already).
    virtual void Pause(int milliseconds) = 0;
    // Runs `change`, a change of state that later runs share, made after a call into the
    // terminal library, unless the run was given up meanwhile (the call took too long to
    // return); returns whether it ran. A run that is never given up runs every change.
    virtual bool ChangeIfCurrent(const std::function<void()>& change) {
        change();
        return true;
    }
};

// A run flag whose pauses end when it is cleared.
class RunFlag : public RunSignal {
public:
    bool IsActive() const override;
    void Pause(int milliseconds) override;

    // Sets the flag; clearing it wakes every pause in progress.
    void Set(bool active);

private:
    mutable std::mutex mutex_;  // guards active_
    std::condition_variable changed_;
    bool active_ = false;
};

}  // namespace strellix

#endif  // STRELLIX_TRACKING_RUN_SIGNAL_H_
