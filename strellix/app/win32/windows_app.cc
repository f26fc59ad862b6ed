/*
 * Sets up the common controls, lets the derived class build its window, then pumps the thread's
 * messages.
 */
#include "strellix/app/win32/windows_app.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

namespace strellix::win32 {

int WindowsApp::Run() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!InitInstance()) return 0;
    MSG message;
    // GetMessageW gives 0 for WM_QUIT but -1 on error, which a plain non-zero test would take for
    // a message.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // For WM_QUIT, wParam is the code passed to PostQuitMessage.
    return static_cast<int>(message.wParam);
}

}  // namespace strellix::win32
