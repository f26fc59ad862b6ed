// The real link against the terminal stand-in, through the settings reload that uses it.
#include "strellix/terminal/talvolink_terminal_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/ui/dialog_model.h"

namespace {

std::string WriteSettings(const std::string& name, const std::string& terminal) {
    std::string path = (std::filesystem::current_path() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "[GENERAL]\nTALVO=" << terminal << "\nkill-order-percent=10\n[CLASSES]\nc=TQBR\n"
        << "[TQBR]\nSECS=SBER\nACCOUNT=L01\n[TQBR_SBER]\nSCALE=2\nMIN_BUY=1\nMAX_BUY=2\n"
        << "MIN_SELL=1\nMAX_SELL=2\nSTEP=0.01\n";
    return path;
}

class TalvolinkLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalSettings().Reset();
        ReplaceSender();
        strellix::SetTerminalLink(&strellix::TalvolinkLink());
        strellix::SetMainDialogModel(&model_);
        model_.SetChecked(strellix::control_id::kCalcOrdersStat, true);
    }
    void TearDown() override {
        strellix::SetTerminalLink(nullptr);
        strellix::SetMainDialogModel(nullptr);
        SetSettingsPathOverride("");
    }
    strellix::InMemoryDialogModel model_;
};

TEST_F(TalvolinkLinkTest, ReloadConnectsToAnExistingTerminalFolder) {
    std::filesystem::path terminal = std::filesystem::current_path() / "terminal";
    std::filesystem::create_directories(terminal);
    SetSettingsPathOverride(WriteSettings("present.ini", terminal.string()));
    std::string error;
    EXPECT_TRUE(LoadSettings(false, *CurrentSender(), error)) << error;
    // Connected already: the library answers 4, which counts as success as well.
    EXPECT_TRUE(LoadSettings(false, *CurrentSender(), error)) << error;
    EXPECT_EQ(CurrentSender()->classes.size(), 1u);
}

TEST_F(TalvolinkLinkTest, AMissingTerminalFolderFailsWithTheLibraryMessage) {
    std::string missing = (std::filesystem::current_path() / "no-terminal-here").string();
    SetSettingsPathOverride(WriteSettings("missing.ini", missing));
    EXPECT_FALSE(RefreshSettings());
    auto box = model_.TakeNotification();
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->messageBox.text.find("no-terminal-here"), std::string::npos)
        << box->messageBox.text;
    EXPECT_TRUE(CurrentSender()->classes.empty());
}

}  // namespace
