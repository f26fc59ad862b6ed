// BriskoDialog: the main window of Strellix.exe, dialog 102, run modally.
//
// The window is a view of the dialog model its program made (PrepareWindowModel): the engine,
// the worker and the terminal library's callbacks write the model from any thread and never wait
// for the window; the model wakes the window with a posted message, and the window applies
// the changed controls and handles the queued notifications (journal lines, message boxes)
// on its own thread. What the operator changes (a check box clicked, an edit typed into) is
// copied into the model before the command's handler runs. The handlers themselves are the
// MainDialogController's; the window adds the close question, the colours of the
// orders-queue field 1054, the icon, the title and the About entry of the system menu.
//
// Thread safety: create, run and destroy a dialog on one thread, one dialog at a time.
#ifndef STRELLIX_APP_WIN32_BRISKO_DIALOG_H_
#define STRELLIX_APP_WIN32_BRISKO_DIALOG_H_

#include <windows.h>

#include <cstdint>

#include "strellix/app/main_dialog_controller.h"
#include "strellix/app/win32/modal_dialog.h"
#include "strellix/engine/run_control.h"

namespace strellix {

class InMemoryDialogModel;
struct ControlState;
struct RunContext;
struct Notification;

// Makes `model` the model behind the dialog windows: it wakes the dialog that is open, and
// boxes raised on the window thread are shown there, owned by the dialog. Call it before the
// model is shared with other threads.
void PrepareWindowModel(InMemoryDialogModel& model);

// The message that tells the window that the model has news (WM_APP + 1..3 are the sending
// loop's own messages).
constexpr UINT kModelChangedMessage = WM_APP + 16;

class BriskoDialog : public win32::ModalDialog, private RunControlHost {
public:
    // Builds the dialog for resource 102 on `run`, whose dialog model is `model` (prepared by
    // PrepareWindowModel): opens the event journal, makes the brushes and loads the icon
    // (resource 132). The caller keeps `model` and `run` alive longer than the dialog.
    BriskoDialog(InMemoryDialogModel& model, RunContext& run);
    // Deletes the brushes; the journal gets its "stopped" line and is closed.
    ~BriskoDialog() override;

    MainDialogController& controller() { return controller_; }

    // The brushes of the orders-queue field 1054 while max mode searches (green) and while it
    // holds the rate found (pink), and the colour of its text on both.
    static constexpr COLORREF kSearchingColour = RGB(181, 230, 29);
    static constexpr COLORREF kHoldingColour = RGB(255, 174, 201);
    static constexpr COLORREF kColouredQueueTextColour = RGB(0, 0, 0);

    // The About entry the dialog adds to its system menu: it shows the program's version in a
    // message box.
    static constexpr UINT kAboutCommand = 0x0010;

private:
    bool OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
    void SetTimer(int id, uint32_t periodMs) override;
    void KillTimer(int id) override;

    void OnCommand(int id, int code, HWND control);
    // The About box: "Strellix <version>".
    void ShowAbout();
    // Escape and the close box: asks whether to close; on Yes stops, saves and reports.
    void OnCancel();
    INT_PTR OnCtlColorStatic(HDC dc, WPARAM wParam, LPARAM lParam);
    // Field 1054 is a disabled edit, which draws its text grey whatever colour the dialog
    // asks for. While max mode colours it, the window paints the field itself (WM_PAINT and
    // WM_PRINTCLIENT) with the brush and text colours of OnCtlColorStatic.
    static LRESULT CALLBACK QueueFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
    // Paints the field into `dc`, or between BeginPaint and EndPaint when `dc` is null.
    void PaintQueueField(HWND field, HDC dc);
    bool OnPaint();

    // Applies the controls changed in the model, then handles its queued notifications.
    void MirrorModel();
    void ApplyControl(const ControlState& state);
    void HandleNotification(const Notification& notification);
    // Repaints 1054 when its colour changes.
    void RefreshQueueColour();

    InMemoryDialogModel& model_;
    MainDialogController controller_;
    HBRUSH greenBrush_;
    HBRUSH pinkBrush_;
    HICON bigIcon_;
    HICON smallIcon_;
    bool applyingModel_ = false;  // the window is being set from the model
    bool mirroringControls_ = false;
    bool handlingNotifications_ = false;  // a notification's message box is open
    OrdersQueueColour shownColour_ = OrdersQueueColour::kDefault;
    WNDPROC queueFieldProc_ = nullptr;  // the edit's own procedure, which QueueFieldProc calls
};

}  // namespace strellix

#endif  // STRELLIX_APP_WIN32_BRISKO_DIALOG_H_
