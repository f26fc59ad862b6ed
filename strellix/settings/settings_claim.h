// One program per settings file.
//
// Two programs on one settings.ini would both take first-trans-id and send the same
// TRANS_IDs. A program therefore claims the file when it starts (the owner region of the
// file's lock file, strellix/platform/file_lock.h) and holds it until it ends; a second one
// is refused. The system lets go of the claim of a program that ends in any way.
//
// Thread safety: a SettingsFileClaim is used by one thread; ClaimSettingsFile by the main
// thread at start-up.
#ifndef STRELLIX_SETTINGS_SETTINGS_CLAIM_H_
#define STRELLIX_SETTINGS_SETTINGS_CLAIM_H_

#include <string>

#include "strellix/platform/file_lock.h"

namespace strellix {

class SettingsFileClaim {
public:
    // Claims the settings file `path` for the life of this object. False, with the operator's
    // message (code page 1251) in `message`, when another holder has it. A lock file that
    // cannot be made (a folder that cannot be written) is no refusal: the claim then holds
    // nothing, and such a folder cannot take a first-trans-id either.
    bool Claim(const std::string& path, std::string& message);

private:
    strellix::platform::FileLock lock_;
};

// The program's claim on SettingsPath(), held until the program ends (front ends, before the
// first load).
bool ClaimSettingsFile(std::string& message);

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_SETTINGS_CLAIM_H_
