/*
 * Starts a program and operates its main dialog from another process through window messages. The
 * constructor launches the process, and WaitForDialog must then succeed before the control methods
 * are used, since they look up their targets in dialog_. Most requests go through Send, which
 * bounds the wait and turns a hung or ended program into SessionBroken. Key presses, spin clicks
 * and message box answers are posted instead, so those calls return before the program has handled
 * them.
 */
#include "strellix/app/win32/window_driver.h"

#include <chrono>
#include <thread>
#include <vector>

#include "strellix/app/win32/wide_text.h"

namespace strellix::drive {

using win32::Utf8FromWide;

namespace {

// How long a window may take to handle one message before the program counts as hung. Start
// connects to the terminal and Stop waits for the worker, so this is generous.
constexpr UINT kAnswerTimeoutMs = 15000;

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t className[64];
    return GetClassNameW(window, className, 64) > 0 && lstrcmpiW(className, name) == 0;
}

// EnumWindows carries the vector's address through the LPARAM; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Stays 0 if the window has vanished since it was listed, so it matches no started program.
DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// A visible dialog-class window of `process` owned by `owner` (null: owned by none).
HWND FindDialog(DWORD process, HWND owner) {
    for (HWND window : TopLevelWindows()) {
        if (ProcessOf(window) == process && IsClass(window, L"#32770") && IsWindowVisible(window) &&
            GetWindow(window, GW_OWNER) == owner) {
            return window;
        }
    }
    return nullptr;
}

// WM_GETTEXT that never waits long and never throws: for error messages.
std::wstring QuickText(HWND window) {
    // The buffer starts empty, so a null window or a timeout yields an empty text instead of an
    // error.
    wchar_t text[512] = L"";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000,
                        &ignored);
    return text;
}

}  // namespace

// Tests the condition before looking at the clock, so it runs at least once even with a timeout of
// 0, and once more after the last sleep.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProgramWindow::ProgramWindow(const std::wstring& program) {
    wchar_t full[MAX_PATH];
    wchar_t* name = nullptr;
    if (GetFullPathNameW(program.c_str(), MAX_PATH, full, &name) == 0 || name == nullptr) {
        throw SessionBroken("no such program path: " + Utf8FromWide(program));
    }
    folder_.assign(full, name);
    name_ = name;
    const size_t dot = name_.rfind(L'.');
    // A dot in first position is kept, otherwise a name such as .exe would become empty.
    if (dot != std::wstring::npos && dot > 0) name_.erase(dot);
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write to the
    // command line, hence the mutable string.
    std::wstring commandLine = L"\"" + std::wstring(full) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(full, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.c_str(), &startup, &process_)) {
        throw SessionBroken("cannot start " + Utf8FromWide(full) + " (error " +
                            std::to_string(GetLastError()) + ")");
    }
}

ProgramWindow::~ProgramWindow() {
    if (process_.hProcess == nullptr) return;
    if (Running()) {
        TerminateProcess(process_.hProcess, 1);
        // TerminateProcess only starts the termination, so wait for the process to be gone, but no
        // longer than five seconds.
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

void ProgramWindow::WaitForDialog(int timeoutMs) {
    const bool found = WaitFor(
        [this] {
            // An ended program stops the polling at once; ThrowIfEnded below then reports it
            // before found is looked at.
            if (!Running()) return true;
            dialog_ = FindDialog(process_.dwProcessId, nullptr);
            return dialog_ != nullptr;
        },
        timeoutMs);
    ThrowIfEnded("waiting for the dialog");
    if (!found) {
        throw SessionBroken("the dialog did not open within " + std::to_string(timeoutMs) + " ms");
    }
    // Returns once the window thread has finished creating the dialog and is idle.
    Send(dialog_, WM_NULL, 0, 0, "waiting for the dialog");
}

HWND ProgramWindow::Item(int id) const {
    HWND item = GetDlgItem(dialog_, id);
    if (item == nullptr) {
        // A missing control may just mean that the dialog went away with its process, so that
        // cause is reported first.
        ThrowIfEnded("looking for control " + std::to_string(id));
        throw SessionBroken("the dialog has no control " + std::to_string(id));
    }
    return item;
}

std::wstring ProgramWindow::Text(HWND window) const {
    wchar_t text[1024] = L"";
    Send(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), "reading a text");
    return text;
}

void ProgramWindow::SetText(int id, const std::wstring& text) const {
    Send(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
         "typing into control " + std::to_string(id));
}

// Returns -1 for anything but 1 to 18 decimal digits, including signs and spaces. Eighteen digits
// always fit in a long long, so the loop cannot overflow; "120" builds up as 1, 12, 120.
long long ProgramWindow::Number(int id) const {
    const std::wstring text = Text(id);
    if (text.empty() || text.size() > 18) return -1;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return -1;
        value = value * 10 + (c - L'0');
    }
    return value;
}

bool ProgramWindow::Checked(int id) const {
    // A three-state box in its indeterminate state counts as not checked.
    return Send(Item(id), BM_GETCHECK, 0, 0, "reading check box " + std::to_string(id)) ==
           BST_CHECKED;
}

// Returns only after the button's handler has finished. If the handler opens a modal box, the call
// waits until that box closes or Send times out.
void ProgramWindow::Click(int id) const {
    Send(Item(id), BM_CLICK, 0, 0, "clicking control " + std::to_string(id));
}

void ProgramWindow::PressKey(int id, WPARAM key) const {
    HWND target = Item(id);
    // TRUE says that wParam is a window handle rather than a direction. The focus is moved with a
    // waiting call, so it is in place before the keys are posted.
    Send(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE,
         "moving the focus to control " + std::to_string(id));
    PostMessageW(target, WM_KEYDOWN, key, 1);
    // The low word is a repeat count of 1; the two top bits mark a key that was down and is now
    // being released.
    PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void ProgramWindow::PressSpinArrow(int spinId, bool up) const {
    HWND spin = Item(spinId);
    RECT client;
    GetClientRect(spin, &client);
    // Aims at the middle of the upper or lower half: with a client area 16 wide and 20 high, up is
    // (8, 5) and down is (8, 15).
    const LPARAM point =
        MAKELPARAM(client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4);
    // Posted messages are handled in order, and before any timer, so the spin's auto-repeat
    // cannot fire between the press and the release.
    PostMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(spin, WM_LBUTTONUP, 0, point);
}

COLORREF ProgramWindow::ScreenColour(int id) const {
    HWND control = Item(id);
    RECT client;
    GetClientRect(control, &client);
    // Samples near the right edge at half height, for example (97, 10) in a 100 by 20 control. The
    // pixel comes from the screen, so a window covering the control would be read instead.
    POINT point{client.right - 3, client.bottom / 2};
    ClientToScreen(control, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

RECT ProgramWindow::DialogRect() const {
    RECT rect{};
    GetWindowRect(dialog_, &rect);
    return rect;
}

void ProgramWindow::Activate() const {
    SetForegroundWindow(dialog_);
    // Under Wine without a window manager the dialog is active but its title bar may still
    // be drawn as an inactive one: have it drawn as it is.
    Send(dialog_, WM_NCACTIVATE, GetForegroundWindow() == dialog_, 0, "activating the dialog");
}

// Looks for a dialog owned by the main one. Null means that the time ran out or the program ended;
// callers can tell which with Running.
HWND ProgramWindow::WaitForMessageBox(int timeoutMs) const {
    HWND box = nullptr;
    WaitFor(
        [&] {
            box = FindDialog(process_.dwProcessId, dialog_);
            return box != nullptr || !Running();
        },
        timeoutMs);
    return box;
}

std::wstring ProgramWindow::BoxText(HWND box) const {
    HWND text = GetDlgItem(box, 0xFFFF);
    return text == nullptr ? std::wstring() : Text(text);
}

// Posted, so the caller does not wait for the box to close or for what the program does next.
void ProgramWindow::Answer(HWND box, int button) const {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

bool ProgramWindow::Running() const {
    return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

// Empty if the program is still running after the timeout. A timeout of -1 converts to INFINITE
// and waits without limit.
std::optional<DWORD> ProgramWindow::WaitForExit(int timeoutMs) const {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

LRESULT ProgramWindow::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            const std::string& what) const {
    DWORD_PTR result = 0;
    // A return of 0 means failure or timeout; the window's own answer arrives in result, where 0
    // is a valid value.
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs,
                            &result) != 0) {
        return static_cast<LRESULT>(result);
    }
    ThrowIfEnded(what);
    std::string reason =
        what + ": the program did not answer within " + std::to_string(kAnswerTimeoutMs) + " ms";
    // An open message box often explains the silence, so its title and text go into the error.
    // QuickText is used because Text would call Send again and could throw from here.
    if (HWND box = FindDialog(process_.dwProcessId, dialog_)) {
        reason += "; it shows a message box '" + Utf8FromWide(QuickText(box)) + "': '" +
                  Utf8FromWide(QuickText(GetDlgItem(box, 0xFFFF))) + "'";
    }
    throw SessionBroken(reason);
}

// Does nothing while the process runs, so callers can go on to report their own error after it.
void ProgramWindow::ThrowIfEnded(const std::string& what) const {
    if (Running()) return;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    throw SessionBroken(what + ": the program has ended (exit code " + std::to_string(code) + ")");
}

}  // namespace strellix::drive
