#include "strellix/app/win32/brisko_app.h"

#include <windows.h>

#include <string>

#include "strellix/app/win32/brisko_dialog.h"
#include "strellix/app/win32/wide_text.h"
#include "strellix/settings/settings_claim.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/terminal/talvolink_terminal_link.h"
#include "strellix/terminal/terminal_link.h"

namespace strellix {

bool CBriskoApp::InitInstance() {
    // A second program on the settings file would send the TRANS_IDs of the first one.
    std::string message;
    if (!ClaimSettingsFile(message)) {
        MessageBoxW(nullptr, win32::WideFromCp1251(message).c_str(),
                    win32::WideFromCp1251(settings_messages::kErrorCaptionRussian).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return false;
    }
    SetTerminalLink(&TalvolinkLink());
    {
        CBriskoDlg dialog;
        dialog.DoModal();
    }
    // The dialog was the program: end it rather than run a message loop.
    return false;
}

}  // namespace strellix
