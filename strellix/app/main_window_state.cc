/*
 * Puts the dialog model into the state it has when the window opens. Buttons and rate counters get
 * fixed values, and the check boxes copy their flags from the settings. The two bounded edits also
 * write their clamped value back, so the settings must be loaded before.
 */
#include "strellix/app/main_window_state.h"

#include <algorithm>
#include <atomic>

#include "strellix/settings/settings_block.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

// An edit bound to a settings value: the value is clamped to the edit's limits and shown.
void ShowBound(DialogModel& model, int id, std::atomic<int32_t>& value, int32_t min, int32_t max) {
    // The clamped value is stored as well as shown, so the edit and the setting cannot differ
    // after opening.
    const int32_t clamped = std::clamp(value.load(std::memory_order_relaxed), min, max);
    value.store(clamped, std::memory_order_relaxed);
    // The cast to unsigned relies on min not being negative.
    model.SetNumber(id, static_cast<uint32_t>(clamped));
}

}  // namespace

void InitialiseMainWindowModel(DialogModel& model, SettingsBlock& settings) {
    namespace c = control_id;
    model.SetEnabled(c::kStart, true);
    model.SetEnabled(c::kStop, true);
    // MAX and Pause start disabled and unticked, while Stop is enabled although no run exists yet.
    model.SetEnabled(c::kMax, false);
    model.SetEnabled(c::kPause, false);
    model.SetChecked(c::kMax, false);
    model.SetChecked(c::kPause, false);

    model.SetNumber(c::kMaxRateCycle, 0);
    model.SetNumber(c::kMaxRate, 0);
    ShowBound(model, c::kTransPerSecond, settings.transPerSecond, kMinTransPerSecond,
              kMaxTransPerSecond);
    ShowBound(model, c::kTransThreshold, settings.transThreshold, kMinTransThreshold,
              kMaxTransThreshold);

    const auto load = [](const std::atomic<bool>& flag) {
        return flag.load(std::memory_order_relaxed);
    };
    model.SetChecked(c::kCalcOrdersStat, load(settings.calcOrdersStat));
    model.SetChecked(c::kSendNewOrder, load(settings.sendNewOrder));
    model.SetChecked(c::kKillOrders, load(settings.killOrders));
    model.SetChecked(c::kWriteLog, load(settings.writeLog));
    model.SetChecked(c::kWriteOrdersToLog, load(settings.writeOrdersToLog));
    model.SetChecked(c::kWriteTransactionsToLog, load(settings.writeTransactionsToLog));
    model.SetChecked(c::kWriteToErrorLog, load(settings.writeToErrorLog));
}

}  // namespace strellix
