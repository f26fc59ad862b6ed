// Works the dialog of another process the way an operator does, through window messages only:
// starts the program, finds its dialog and the message boxes it shows, reads and sets control
// texts, clicks buttons, presses keys and spin arrows, and reads the colour the screen shows
// inside a control. Nothing here shares memory with the program, so what it sees is what a
// user sees.
//
// Every wait polls with a time-out. A program that no longer answers, has ended or has lost
// its window raises SessionBroken with the reason, so a caller never hangs.
//
// Thread safety: one object per thread; all calls from the thread that made it.
#ifndef STRELLIX_APP_WIN32_WINDOW_DRIVER_H_
#define STRELLIX_APP_WIN32_WINDOW_DRIVER_H_

#include <windows.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace strellix::drive {

// The program cannot be worked any further; what() says why.
class SessionBroken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls condition every 20 ms until it returns true (true) or timeoutMs have passed (false).
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);

class ProgramWindow {
public:
    // Starts `program` (a path) with its own folder as the working directory.
    // Throws SessionBroken when it cannot be started.
    explicit ProgramWindow(const std::wstring& program);
    // Ends the program if it still runs (only the process this object started).
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // The folder of the program: its working directory.
    const std::wstring& folder() const { return folder_; }
    // The program's file name without its extension.
    const std::wstring& name() const { return name_; }

    // Waits for the program's main dialog: a visible top-level "#32770" window of its process
    // that no other window owns. Throws when it does not come or the program ends first.
    void WaitForDialog(int timeoutMs);
    HWND dialog() const { return dialog_; }
    // The dialog's control `id`; throws when the dialog has none.
    HWND Item(int id) const;

    // Texts through WM_GETTEXT / WM_SETTEXT (setting an edit's text notifies the dialog as
    // typing does).
    std::wstring Text(HWND window) const;
    std::wstring Text(int id) const { return Text(Item(id)); }
    void SetText(int id, const std::wstring& text) const;
    // The control's text as a whole non-negative number, or -1 when it is none.
    long long Number(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

    // Clicks a button with BM_CLICK and returns when the dialog has handled the click.
    void Click(int id) const;
    // Gives `id` the keyboard focus and posts a key press (down and up) to it.
    void PressKey(int id, WPARAM key) const;
    // Presses and releases the upper (up) or lower arrow of a spin button with the mouse
    // messages; both are posted together so that no auto-repeat comes between them.
    void PressSpinArrow(int spinId, bool up) const;
    // The colour the screen shows near the right end of the control's client area (where a
    // short text leaves the background free).
    COLORREF ScreenColour(int id) const;
    // The dialog's rectangle on the screen.
    RECT DialogRect() const;
    // Brings the dialog to the foreground, so that its title bar is drawn active.
    void Activate() const;

    // The message box the dialog shows (a visible "#32770" window owned by the dialog), or
    // null when none came within timeoutMs.
    HWND WaitForMessageBox(int timeoutMs) const;
    // The text of a message box (its static 0xFFFF).
    std::wstring BoxText(HWND box) const;
    // Presses a button of a message box (IDYES, IDNO, IDOK) by posting its command.
    void Answer(HWND box, int button) const;

    // The process runs.
    bool Running() const;
    // Waits for the process to end: its exit code, or nothing after timeoutMs.
    std::optional<DWORD> WaitForExit(int timeoutMs) const;

private:
    // SendMessageTimeout; throws with `what` when the window does not answer in time
    // (naming the message box that holds it up, if one is open).
    LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 const std::string& what) const;
    void ThrowIfEnded(const std::string& what) const;

    PROCESS_INFORMATION process_{};
    std::wstring folder_;
    std::wstring name_;
    HWND dialog_ = nullptr;
};

}  // namespace strellix::drive

#endif  // STRELLIX_APP_WIN32_WINDOW_DRIVER_H_
