#include "strellix/app/win32/brisko_app.h"

#include "strellix/app/win32/brisko_dialog.h"
#include "strellix/terminal/talvolink_terminal_link.h"
#include "strellix/terminal/terminal_link.h"

namespace strellix {

bool CBriskoApp::InitInstance() {
    SetTerminalLink(&TalvolinkLink());
    {
        CBriskoDlg dialog;
        dialog.DoModal();
    }
    // The dialog was the program: end it rather than run a message loop.
    return false;
}

}  // namespace strellix
