/*
 * Keeps a second program off a settings file by holding a lock on its lock file, not on the
 * settings file itself.
 */
#include "strellix/settings/settings_claim.h"

#include "strellix/settings/settings_messages.h"
#include "strellix/settings/settings_path.h"

namespace strellix {

bool SettingsFileClaim::Claim(const std::string& path, std::string& message) {
    using strellix::platform::FileLock;
    // Cleared first, so text left from an earlier call cannot pass for a refusal.
    message.clear();
    if (!lock_.Open(strellix::platform::LockFileFor(path))) return true;
    if (lock_.TryLock(FileLock::Region::kOwner)) return true;
    message =
        settings_messages::kSettingsInUseBefore + path + settings_messages::kSettingsInUseAfter;
    return false;
}

bool ClaimSettingsFile(std::string& message) {
    // Never destroyed: the claim lasts as long as the program.
    static SettingsFileClaim* claim = new SettingsFileClaim();
    return claim->Claim(SettingsPath(), message);
}

}  // namespace strellix
