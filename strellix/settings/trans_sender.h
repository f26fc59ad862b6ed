// The sender: the part of the settings that belongs to the connection, and the slot that
// holds the program's current one.
//
// Thread safety: a sender is used by one thread at a time. The window thread uses the
// current sender while no run is active (first load, Start); Start then installs a new
// empty sender and hands it to the worker, which alone uses it (reloads and sends) until
// the run ends. The slot's members may be called from any thread.
#ifndef STRELLIX_SETTINGS_TRANS_SENDER_H_
#define STRELLIX_SETTINGS_TRANS_SENDER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "strellix/settings/class_info.h"

namespace strellix {

class TransSender {
public:
    std::string terminalDirectory;              // TALVO
    std::vector<ClassInfo> classes;             // the instrument table, in order of acceptance
    std::map<int32_t, int32_t> rateIncrements;  // max mode: rate -> increment
    int32_t extendedErrorCode = 0;              // of the latest send / callback registration
    int32_t lastResult = 0;                     // result of the latest send / registration
    char message[1024] = {};                    // library text of the latest send / registration
};

// The program's current sender. A worker keeps its own reference for the run, so a sender
// lives until both the worker and the slot let go of it.
class SenderSlot {
public:
    SenderSlot();
    SenderSlot(const SenderSlot&) = delete;
    SenderSlot& operator=(const SenderSlot&) = delete;

    // The current sender (never null).
    std::shared_ptr<TransSender> Current() const;
    // Installs a freshly constructed, empty sender as the current one and returns it (Start).
    std::shared_ptr<TransSender> Replace();

private:
    mutable std::mutex mutex_;  // guards sender_
    std::shared_ptr<TransSender> sender_;
};

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_TRANS_SENDER_H_
