// BriskoApp: the application object of Strellix.exe. Its start-up connects the program to
// the terminal library, runs the main dialog modally and ends the program when the dialog
// closes.
//
// Thread safety: the main thread.
#ifndef STRELLIX_APP_WIN32_BRISKO_APP_H_
#define STRELLIX_APP_WIN32_BRISKO_APP_H_

#include "strellix/app/win32/windows_app.h"

namespace strellix {

class BriskoApp : public win32::WindowsApp {
protected:
    bool InitInstance() override;
};

}  // namespace strellix

#endif  // STRELLIX_APP_WIN32_BRISKO_APP_H_
