// Strellix.exe: the load generator with its main window.
#include <windows.h>

#include "strellix/app/win32/brisko_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    strellix::BriskoApp app;
    return app.Run();
}
