/*
 * Checks what InitialiseMainWindowModel leaves in an in-memory dialog model and in the settings it
 * was given. Each case builds its own settings and model, makes the call once and then reads the
 * controls back by their ids. One test covers the buttons, the max-mode figures and the check
 * boxes; the other covers the clamping, which has to show up on both sides.
 */
#include "strellix/app/main_window_state.h"

#include <gtest/gtest.h>

#include "strellix/settings/settings_block.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

namespace id = control_id;

TEST(MainWindowStateTest, ButtonsFiguresAndOptionsAsTheWindowOpens) {
    SettingsBlock settings;
    settings.transPerSecond = 200;
    settings.transThreshold = 100;
    settings.calcOrdersStat = true;
    settings.sendNewOrder = true;
    settings.killOrders = false;
    settings.writeLog = true;
    settings.writeOrdersToLog = false;
    settings.writeTransactionsToLog = true;
    settings.writeToErrorLog = false;
    InMemoryDialogModel model;
    // Checked beforehand, so that the later check on this box shows that the call clears it.
    model.SetChecked(id::kMax, true);
    InitialiseMainWindowModel(model, settings);

    EXPECT_TRUE(model.Enabled(id::kStart));
    EXPECT_TRUE(model.Enabled(id::kStop));
    EXPECT_FALSE(model.Enabled(id::kMax));
    EXPECT_FALSE(model.Enabled(id::kPause));
    EXPECT_FALSE(model.Checked(id::kMax));
    EXPECT_EQ(model.Text(id::kMaxRateCycle), "0");
    EXPECT_EQ(model.Text(id::kMaxRate), "0");
    EXPECT_EQ(model.Text(id::kTransPerSecond), "200");
    EXPECT_EQ(model.Text(id::kTransThreshold), "100");
    const std::pair<int, bool> boxes[] = {
        {id::kCalcOrdersStat, true},    {id::kSendNewOrder, true},
        {id::kKillOrders, false},       {id::kWriteLog, true},
        {id::kWriteOrdersToLog, false}, {id::kWriteTransactionsToLog, true},
        {id::kWriteToErrorLog, false},
    };
    for (const auto& [box, checked] : boxes) EXPECT_EQ(model.Checked(box), checked) << box;
}

TEST(MainWindowStateTest, RateAndThresholdAreClampedToTheEditLimits) {
    // The rows are zero, negative values, values above the upper limits, and the upper limits
    // themselves. 100001 is one past its limit and comes back as 100000, while 30000 and 100000
    // must pass through unchanged.
    struct Case {
        int32_t rate, threshold;
        const char* shownRate;
        const char* shownThreshold;
    } cases[] = {
        {0, 0, "1", "1"},
        {-5, -1, "1", "1"},
        {40000, 100001, "30000", "100000"},
        {30000, 100000, "30000", "100000"},
    };
    for (const Case& c : cases) {
        SettingsBlock settings;
        settings.transPerSecond = c.rate;
        settings.transThreshold = c.threshold;
        InMemoryDialogModel model;
        InitialiseMainWindowModel(model, settings);
        EXPECT_EQ(model.Text(id::kTransPerSecond), c.shownRate);
        EXPECT_EQ(model.Text(id::kTransThreshold), c.shownThreshold);
        // The settings take the clamped values: the edit and the value it is bound to agree.
        EXPECT_EQ(std::to_string(settings.transPerSecond.load()), c.shownRate);
        // Compared as text, so that one expected string serves both the edit and the setting.
        EXPECT_EQ(std::to_string(settings.transThreshold.load()), c.shownThreshold);
    }
}

}  // namespace
}  // namespace strellix
