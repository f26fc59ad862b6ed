// The sender: the part of the settings that belongs to the connection, and the process-wide
// instance of it.
//
// Thread safety: a sender is used by one thread at a time. The window thread uses the
// process-wide sender while no run is active (first load, Start); Start then installs a new
// empty sender and hands it to the worker, which alone uses it (reloads and sends) until
// the run ends. CurrentSender and ReplaceSender may be called from any thread.
#ifndef STRELLIX_SETTINGS_TRANS_SENDER_H_
#define STRELLIX_SETTINGS_TRANS_SENDER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "strellix/settings/class_info.h"

class CTransSender {
public:
    std::string terminalDirectory;              // TALVO
    std::vector<CClassInfo> classes;            // the instrument table, in order of acceptance
    std::map<int32_t, int32_t> rateIncrements;  // max mode: rate -> increment
    int32_t extendedErrorCode = 0;              // of the latest send / callback registration
    int32_t lastResult = 0;                     // result of the latest send / registration
    char message[1024] = {};                    // library text of the latest send / registration
};

// The process-wide sender (never null). A worker keeps its own reference for the run, so
// the object lives until both the worker and the process-wide slot let go of it.
std::shared_ptr<CTransSender> CurrentSender();

// Installs a freshly constructed, empty sender as the process-wide one and returns it
// (Start; tests).
std::shared_ptr<CTransSender> ReplaceSender();

#endif  // STRELLIX_SETTINGS_TRANS_SENDER_H_
