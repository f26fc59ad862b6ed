#include "strellix/settings/settings_path.h"

#include <mutex>

#include "strellix/platform/program_path.h"

namespace strellix {

namespace {

std::mutex overrideMutex;
std::string overridePath;  // guarded by overrideMutex

}  // namespace

std::string SettingsPath() {
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (!overridePath.empty()) return overridePath;
    }
    return strellix::platform::ProgramDirectory() + strellix::platform::PathSeparator() +
           "settings.ini";
}

void SetSettingsPathOverride(const std::string& path) {
    // The profile functions of Windows look for a bare name in the Windows folder, so the
    // override is fixed to a full path now.
    std::string full = strellix::platform::AbsolutePath(path);
    std::lock_guard<std::mutex> lock(overrideMutex);
    overridePath = full;
}

}  // namespace strellix
