// ModalDialog: a dialog box from a resource, run modally, with its messages delivered to a
// derived class. The small toolkit the main window is built on.
//
// Thread safety: a dialog lives on the thread that runs DoModal.
#ifndef STRELLIX_APP_WIN32_MODAL_DIALOG_H_
#define STRELLIX_APP_WIN32_MODAL_DIALOG_H_

#include <windows.h>

namespace strellix::win32 {

class ModalDialog {
public:
    explicit ModalDialog(int resourceId) : resourceId_(resourceId) {}
    virtual ~ModalDialog() = default;
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    // Creates the dialog from the resource of the program file and runs it until EndDialog.
    // Returns the EndDialog result, or -1 when the dialog could not be created.
    INT_PTR DoModal(HWND owner = nullptr);
    // The dialog window; null before WM_INITDIALOG and after the dialog has gone.
    HWND hwnd() const { return hwnd_; }

protected:
    // WM_INITDIALOG; hwnd() is valid. True lets the system set the focus.
    virtual bool OnInitDialog() { return true; }
    // Every later message. True when handled, with `*result` the dialog procedure's result
    // (for WM_CTLCOLOR* the brush); false leaves it to the system's dialog handling.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) = 0;
    // Ends the modal loop; DoModal returns `result`.
    void EndDialog(INT_PTR result) { ::EndDialog(hwnd_, result); }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    const int resourceId_;
    HWND hwnd_ = nullptr;
};

}  // namespace strellix::win32

#endif  // STRELLIX_APP_WIN32_MODAL_DIALOG_H_
