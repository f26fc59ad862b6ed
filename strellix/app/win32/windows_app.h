// WindowsApp: the application object of a Windows program with a window. The program's entry
// point makes one and calls Run; the derived class builds its window in InitInstance.
//
// Thread safety: the main thread.
#ifndef STRELLIX_APP_WIN32_WINDOWS_APP_H_
#define STRELLIX_APP_WIN32_WINDOWS_APP_H_

namespace strellix::win32 {

class WindowsApp {
public:
    virtual ~WindowsApp() = default;

    // Registers the common controls the dialogs use, then runs InitInstance. Returns the
    // process exit code: 0 when InitInstance ends the program by returning false (its
    // window has done its work), otherwise what the message loop ends with.
    int Run();

protected:
    // Builds and shows the program's window; false: the program is to end now.
    virtual bool InitInstance() = 0;
};

}  // namespace strellix::win32

#endif  // STRELLIX_APP_WIN32_WINDOWS_APP_H_
