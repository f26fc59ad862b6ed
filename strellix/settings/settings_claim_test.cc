#include "strellix/settings/settings_claim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "strellix/settings/settings_messages.h"

namespace strellix {

namespace {

// Two programs (here two claims, which the system tells apart the same way) on one settings
// file: the second is refused with a message naming the file, until the first one ends.
TEST(SettingsClaimTest, ASecondProgramOnOneSettingsFileIsRefused) {
    const std::string path = (std::filesystem::current_path() / "claimed.ini").string();
    auto first = std::make_unique<SettingsFileClaim>();
    std::string message;
    ASSERT_TRUE(first->Claim(path, message));
    EXPECT_EQ(message, "");

    SettingsFileClaim second;
    EXPECT_FALSE(second.Claim(path, message));
    EXPECT_EQ(message, settings_messages::kSettingsInUseBefore + path +
                           settings_messages::kSettingsInUseAfter);
    // Another file is free.
    SettingsFileClaim other;
    EXPECT_TRUE(other.Claim(path + ".other", message));

    first.reset();
    EXPECT_TRUE(second.Claim(path, message));

    // A folder that cannot hold the lock file is no refusal.
    SettingsFileClaim nowhere;
    EXPECT_TRUE(nowhere.Claim(
        (std::filesystem::current_path() / "no-such-folder" / "settings.ini").string(), message));
}

}  // namespace

}  // namespace strellix
