#pragma once

// For tests: a thread that plays the window, mirroring the model's changed controls only when
// the model wakes it, as the dialog does. A test drives the model from other threads and then
// checks that the mirror reaches the final texts without any further wake-up.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "strellix/ui/dialog_model.h"

namespace strellix {

class WokenMirror {
public:
    using Texts = std::map<int, std::string>;  // control id -> last text taken

    // Sets the model's wake listener and starts the window's thread; the destructor stops the
    // thread and takes the listener off again.
    explicit WokenMirror(InMemoryDialogModel& model) : model_(model) {
        model_.SetWakeListener([this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++pendingWakes_;
            wakeSignal_.notify_one();
        });
        window_ = std::thread([this] { Mirror(); });
    }

    ~WokenMirror() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            wakeSignal_.notify_one();
        }
        window_.join();
        model_.SetWakeListener(nullptr);
    }

    WokenMirror(const WokenMirror&) = delete;
    WokenMirror& operator=(const WokenMirror&) = delete;

    // Whether the mirror reaches `done` within a minute: the window's thread may wait long for
    // its turn on a loaded machine.
    bool Reaches(const std::function<bool(const Texts&)>& done) {
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (done(mirror_)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void Mirror() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wakeSignal_.wait(lock, [this] { return pendingWakes_ > 0 || stop_; });
            if (pendingWakes_ == 0) return;
            pendingWakes_ = 0;
            lock.unlock();
            std::vector<ControlState> changed = model_.TakeChangedControls();
            lock.lock();
            for (const ControlState& c : changed) mirror_[c.id] = c.text;
        }
    }

    InMemoryDialogModel& model_;
    std::mutex mutex_;  // guards pendingWakes_, stop_, mirror_
    std::condition_variable wakeSignal_;
    int pendingWakes_ = 0;
    bool stop_ = false;
    Texts mirror_;
    std::thread window_;
};

}  // namespace strellix
