#include "strellix/app/win32/brisko_app.h"

#include <windows.h>

#include <string>

#include "strellix/app/win32/brisko_dialog.h"
#include "strellix/app/win32/wide_text.h"
#include "strellix/engine/run_context.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/settings/settings_claim.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/terminal/talvolink_terminal_link.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

bool BriskoApp::InitInstance() {
    // A second program on the settings file would send the TRANS_IDs of the first one.
    std::string message;
    if (!ClaimSettingsFile(message)) {
        MessageBoxW(nullptr, win32::WideFromCp1251(message).c_str(),
                    win32::WideFromCp1251(settings_messages::kErrorCaptionRussian).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return false;
    }
    // The program's composition: the window's model, the run's state on it and on the
    // terminal, and the dialog over both.
    InMemoryDialogModel model;
    PrepareWindowModel(model);
    RunContext run(model, TalvolinkLink(), DefaultMemoryLimit());
    {
        BriskoDialog dialog(model, run);
        dialog.DoModal();
    }
    // The dialog was the program: end it rather than run a message loop.
    return false;
}

}  // namespace strellix
