// The state of the main dialog's controls when the window has opened: what every front end
// (the dialog, the headless program) puts into the dialog model after the first settings load
// and before the operator can act.
//
// Thread safety: window thread, before the worker exists.
#ifndef STRELLIX_APP_MAIN_WINDOW_STATE_H_
#define STRELLIX_APP_MAIN_WINDOW_STATE_H_

#include <cstdint>

#include "strellix/settings/settings_block.h"

namespace strellix {

class DialogModel;

// The limits of the two edits bound to settings values (the settings loader warns about
// values outside them).
constexpr int32_t kMinTransPerSecond = settings_limits::kMinTransPerSecond;
constexpr int32_t kMaxTransPerSecond = settings_limits::kMaxTransPerSecond;
constexpr int32_t kMinTransThreshold = settings_limits::kMinTransThreshold;
constexpr int32_t kMaxTransThreshold = settings_limits::kMaxTransThreshold;

// Fills `model` from `settings` as the window does when it opens: Start and Stop enabled,
// MAX and Pause disabled and unchecked; the max-mode rates (1056, 1057) 0; the rate (1026)
// and the threshold (1042) from the settings, each clamped to its limits, with the clamped
// value written back to the settings; the seven option check boxes from their settings.
void InitialiseMainWindowModel(DialogModel& model, SettingsBlock& settings);

}  // namespace strellix

#endif  // STRELLIX_APP_MAIN_WINDOW_STATE_H_
