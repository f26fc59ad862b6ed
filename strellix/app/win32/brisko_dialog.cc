/*
 * Connects the real dialog window to a dialog model and a controller that know nothing of Win32.
 * Commands, spins and timers go from OnMessage to the controller, and MirrorModel then brings the
 * window up to date with the model; a wake-up posted by the model leads to the same MirrorModel.
 * The atomic openWindow links the model's listeners to the window: it is set in OnInitDialog and
 * cleared when the window is destroyed. Window calls and message boxes can re-enter these methods
 * on the same thread, so applyingModel_, mirroringControls_ and handlingNotifications_ mark what
 * is already in progress. The orders-queue field is subclassed so that it can be painted in the
 * max mode colours.
 */
#include "strellix/app/win32/brisko_dialog.h"

#include <commctrl.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "strellix/app/win32/wide_text.h"
#include "strellix/measure/event_journal.h"
#include "strellix/platform/program_path.h"
#include "strellix/platform/program_version.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

constexpr int kIconId = 132;

// "Вы уверены, что хотите закрыть программу?"
constexpr char kCloseQuestion[] =
    "\xC2\xFB \xF3\xE2\xE5\xF0\xE5\xED\xFB, \xF7\xF2\xEE \xF5\xEE\xF2\xE8\xF2\xE5 \xE7\xE0\xEA"
    "\xF0\xFB\xF2\xFC \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xF3?";

// The window property of field 1054 that names the dialog painting it.
constexpr wchar_t kQueueFieldOwner[] = L"StrellixQueueFieldOwner";

// The open dialog's window: where the model's wake-ups and its boxes go.
std::atomic<HWND> openWindow{nullptr};

// The buffer has one character more than the reported length, for the terminating null, and is
// then cut to the count really copied. For "105" it holds 4 characters and ends up with 3; an
// empty window gives an empty string.
std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Compares without regard to case, as Windows does for class names. A failed lookup counts as no
// match.
bool IsClass(HWND window, const wchar_t* name) {
    wchar_t className[32];
    return GetClassNameW(window, className, 32) > 0 && lstrcmpiW(className, name) == 0;
}

// Push buttons, group boxes and check boxes all have the class "Button", so the style decides. The
// button types are numbers, not flags, so the masked value is compared for equality.
bool IsCheckBox(HWND window) {
    if (!IsClass(window, L"Button")) return false;
    const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_CHECKBOX;
}

// Blocks until the box is answered, but MessageBoxW runs a message loop of its own meanwhile, so
// the dialog still receives timers and wake-ups and its methods can be re-entered.
MessageBoxAnswer ShowMessageBox(HWND owner, const MessageBoxRequest& request) {
    UINT flags = request.buttons == MessageBoxButtons::kYesNo ? MB_YESNO : MB_OK;
    switch (request.icon) {
        case MessageBoxIcon::kError:
            flags |= MB_ICONERROR;
            break;
        case MessageBoxIcon::kWarning:
            flags |= MB_ICONWARNING;
            break;
        case MessageBoxIcon::kInformation:
            flags |= MB_ICONINFORMATION;
            break;
        case MessageBoxIcon::kQuestion:
            flags |= MB_ICONQUESTION;
            break;
        case MessageBoxIcon::kNone:
            break;
    }
    if (owner == nullptr) flags |= MB_SETFOREGROUND;
    switch (MessageBoxW(owner, win32::WideFromCp1251(request.text).c_str(),
                        win32::WideFromCp1251(request.caption).c_str(), flags)) {
        case IDYES:
            return MessageBoxAnswer::kYes;
        case IDNO:
            return MessageBoxAnswer::kNo;
        case IDOK:
            return MessageBoxAnswer::kOk;
        // Also covers the 0 that MessageBoxW returns when it could not show the box.
        default:
            return MessageBoxAnswer::kCancelled;
    }
}

// Loaded without LR_SHARED, so each icon belongs to the caller, who must destroy it. The result is
// null when loading fails.
HICON LoadProgramIcon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId),
                                         IMAGE_ICON, size, size, 0));
}

}  // namespace

void PrepareWindowModel(InMemoryDialogModel& model) {
    model.SetWakeListener([] {
        // Posting does not wait, so the thread that woke the window is never held up by it. A
        // wake-up with no window open is dropped; OnInitDialog later applies the whole model
        // anyway.
        if (HWND window = openWindow.load()) PostMessageW(window, kModelChangedMessage, 0, 0);
    });
    // Boxes raised on the window thread: shown there at once.
    model.SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
        const HWND window = openWindow.load();
        return ShowMessageBox(request.ownedByMainWindow ? window : nullptr, request);
    });
}

BriskoDialog::BriskoDialog(InMemoryDialogModel& model, RunContext& run)
    : ModalDialog(kMainDialogId),
      model_(model),
      controller_(run, *this),
      greenBrush_(CreateSolidBrush(kSearchingColour)),
      pinkBrush_(CreateSolidBrush(kHoldingColour)),
      bigIcon_(LoadProgramIcon(GetSystemMetrics(SM_CXICON))),
      smallIcon_(LoadProgramIcon(GetSystemMetrics(SM_CXSMICON))) {}

BriskoDialog::~BriskoDialog() {
    // The members are destroyed after this body, so whatever the controller raises while it goes
    // finds no window to post to.
    openWindow.store(nullptr);
    DeleteObject(greenBrush_);
    DeleteObject(pinkBrush_);
    if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

// The order matters: the controls' initial states enter the model before Initialise, so that what
// the controller sets there prevails, and EndInitialising comes last, after the edits have been
// filled, because edit changes are journaled from then on.
bool BriskoDialog::OnInitDialog() {
    openWindow.store(hwnd());
    model_.SetWindowThread(std::this_thread::get_id());
    // The model starts from the controls as the resource makes them (the display fields
    // are disabled edits; MAX and Pause are disabled until a run starts).
    for (int id : control_id::kAll) {
        if (HWND control = GetDlgItem(hwnd(), id)) model_.SetEnabled(id, IsWindowEnabled(control));
    }
    controller_.Initialise();
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    const std::string title = controller_.Title();
    if (!title.empty()) SetWindowTextW(hwnd(), win32::WideFromCp1251(title).c_str());
    if (HWND field = GetDlgItem(hwnd(), control_id::kOrdersQueue)) {
        // Set before the procedure is replaced: QueueFieldProc finds its dialog through this
        // property and without it would bypass the edit's own procedure.
        SetPropW(field, kQueueFieldOwner, reinterpret_cast<HANDLE>(this));
        queueFieldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BriskoDialog::QueueFieldProc)));
    }
    if (HMENU menu = GetSystemMenu(hwnd(), FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kAboutCommand, L"О программе...");
    }
    // Shown now, so that the notifications the edits raise meanwhile are not journaled.
    mirroringControls_ = true;
    // Applies every control, not just the changed ones. Setting an edit re-enters OnCommand and so
    // MirrorModel, which the flag keeps from starting a second pass over the controls.
    for (const ControlState& state : model_.AllControls()) ApplyControl(state);
    mirroringControls_ = false;
    MirrorModel();
    controller_.EndInitialising();
    return true;
}

// The input cases end in MirrorModel rather than leave the update to the posted wake-up, so a
// sender that uses SendMessage finds the controls up to date when the call returns.
bool BriskoDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return true;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code != UDN_DELTAPOS) return false;
            controller_.OnSpinDelta(static_cast<int>(header->idFrom),
                                    reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
            MirrorModel();
            *result = FALSE;  // the spin keeps its own position; it is not used
            return true;
        }
        case WM_TIMER:
            controller_.OnTimer(static_cast<int>(wParam));
            MirrorModel();
            return true;
        case WM_CTLCOLORSTATIC:
            // A disabled edit asks for its colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, so
            // the field's request arrives here.
            if (reinterpret_cast<HWND>(lParam) != GetDlgItem(hwnd(), control_id::kOrdersQueue)) {
                return false;
            }
            *result = OnCtlColorStatic(reinterpret_cast<HDC>(wParam), wParam, lParam);
            return true;
        case kModelChangedMessage:
            MirrorModel();
            return true;
        case WM_APP + app_message::kMaxModeEnded:
        case WM_APP + app_message::kStatusLine:
        case WM_APP + app_message::kCapacityReportDue: {
            Notification n;
            n.kind = Notification::Kind::kAppMessage;
            // The controller works with the bare code: WM_APP + 2 becomes 2.
            n.code = static_cast<int>(message - WM_APP);
            n.wParam = static_cast<intptr_t>(wParam);
            n.lParam = static_cast<intptr_t>(lParam);
            controller_.OnNotification(n);
            RefreshQueueColour();
            return true;
        }
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam itself, so they are masked off: 0x0012
            // still matches 0x0010. Other system commands, such as closing or moving, keep their
            // default handling.
            if ((wParam & 0xFFF0) != kAboutCommand) return false;
            ShowAbout();
            return true;
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            *result = reinterpret_cast<INT_PTR>(bigIcon_);
            return true;
        case WM_DESTROY:
            openWindow.store(nullptr);
            return false;
        default:
            return false;
    }
}

void BriskoDialog::ShowAbout() {
    const std::wstring text = L"Strellix " + win32::WideFromCp1251(ProgramVersion());
    MessageBoxW(hwnd(), text.c_str(), L"О программе", MB_OK | MB_ICONINFORMATION);
}

void BriskoDialog::OnCommand(int id, int code, HWND control) {
    if (id == IDOK) return;  // Enter does nothing
    if (id == IDCANCEL) {
        OnCancel();
        return;
    }
    // BN_CLICKED is 0, a code that menu commands carry too, hence the test for a control. An
    // automatic check box has already toggled when it notifies, so BM_GETCHECK reads the new
    // state.
    if (code == BN_CLICKED && control != nullptr && IsCheckBox(control)) {
        model_.SetChecked(id, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
    } else if (code == EN_CHANGE && !applyingModel_ && control != nullptr &&
               (id == control_id::kTransPerSecond || id == control_id::kTransThreshold)) {
        // Only typed text is copied. An edit being set by ApplyControl notifies as well, and
        // copying that back could overwrite a newer value written by another thread.
        model_.SetText(id, win32::Cp1251FromWide(WindowText(control)));
    }
    // The source lets the controller tell typing from the program's own updates: a rate above
    // 30000 is clamped when typed but stays when max mode sets it.
    controller_.OnCommand(id, code,
                          applyingModel_ ? MainDialogController::EditSource::kProgram
                                         : MainDialogController::EditSource::kOperator);
    MirrorModel();
}

void BriskoDialog::OnCancel() {
    // The caption: the program's file name without folder and extension.
    const std::wstring caption = win32::WideFromCp1251(platform::ProgramName());
    if (MessageBoxW(hwnd(), win32::WideFromCp1251(kCloseQuestion).c_str(), caption.c_str(),
                    MB_ICONQUESTION | MB_YESNO) != IDYES) {
        return;
    }
    // Close comes before EndDialog, so that MirrorModel can still show the resulting control
    // changes and message boxes in a living window.
    controller_.Close();
    MirrorModel();
    EndDialog(IDCANCEL);
}

INT_PTR BriskoDialog::OnCtlColorStatic(HDC dc, WPARAM wParam, LPARAM lParam) {
    // The default handling supplies the system's brush and colours, which stay in force outside
    // max mode.
    INT_PTR brush = DefWindowProcW(hwnd(), WM_CTLCOLORSTATIC, wParam, lParam);
    SetBkMode(dc, OPAQUE);
    const OrdersQueueColour colour = controller_.QueueColour();
    // Remembers the colour handed out, so that RefreshQueueColour invalidates the field only when
    // it differs.
    shownColour_ = colour;
    if (colour != OrdersQueueColour::kDefault) {
        const bool searching = colour == OrdersQueueColour::kSearching;
        // Black on either colour, the text cells filled with the brush's colour: the field
        // reads as well as the plain ones.
        SetTextColor(dc, kColouredQueueTextColour);
        SetBkColor(dc, searching ? kSearchingColour : kHoldingColour);
        brush = reinterpret_cast<INT_PTR>(searching ? greenBrush_ : pinkBrush_);
    }
    return brush;
}

LRESULT CALLBACK BriskoDialog::QueueFieldProc(HWND field, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    auto* dialog = static_cast<BriskoDialog*>(GetPropW(field, kQueueFieldOwner));
    if (dialog == nullptr) return DefWindowProcW(field, message, wParam, lParam);
    const WNDPROC own = dialog->queueFieldProc_;
    switch (message) {
        case WM_PAINT:
        case WM_PRINTCLIENT:
            if (dialog->controller_.QueueColour() == OrdersQueueColour::kDefault) break;
            dialog->PaintQueueField(
                field, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr);
            // The message ends here; passing it on would let the edit draw its grey text over the
            // coloured field.
            return 0;
        case WM_NCDESTROY:
            // WM_NCDESTROY is the last message a window gets. The original procedure is put back
            // and the property removed, as Windows requires before a window is gone, and the edit
            // then does its own clean-up.
            SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
            RemovePropW(field, kQueueFieldOwner);
            break;
        default:
            break;
    }
    return CallWindowProcW(own, field, message, wParam, lParam);
}

void BriskoDialog::PaintQueueField(HWND field, HDC dc) {
    PAINTSTRUCT paint{};
    const bool painting = dc == nullptr;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    if (painting) dc = BeginPaint(field, &paint);
    // The colours come from the dialog as for any edit, so they are the ones the test of a
    // control's colours reads.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(field)));
    RECT client;
    GetClientRect(field, &client);
    FillRect(dc, &client, brush);
    // Where the edit itself puts its line: its formatting rectangle, in its font.
    RECT textRect = client;
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&textRect));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    const std::wstring text = WindowText(field);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    // With WM_PRINTCLIENT the device context belongs to the caller, so it gets its own font back.
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    if (painting) EndPaint(field, &paint);
}

bool BriskoDialog::OnPaint() {
    if (!IsIconic(hwnd())) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd(), &paint);
    SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(hwnd(), &client);
    // The added 1 rounds an odd remainder up: a client width of 37 with a 32-pixel icon gives (37
    // - 32 + 1) / 2 = 3.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, bigIcon_);
    EndPaint(hwnd(), &paint);
    return true;
}

// The id comes back as the wParam of WM_TIMER and goes to the controller's OnTimer. Setting an id
// that is already running replaces that timer.
void BriskoDialog::SetTimer(int id, uint32_t periodMs) {
    ::SetTimer(hwnd(), static_cast<UINT_PTR>(id), periodMs, nullptr);
}

void BriskoDialog::KillTimer(int id) { ::KillTimer(hwnd(), static_cast<UINT_PTR>(id)); }

// Can be re-entered from an edit's change notification or from the message loop of an open box. A
// nested call skips the part already in progress, but controls are still updated while a box is
// open.
void BriskoDialog::MirrorModel() {
    if (!mirroringControls_) {
        mirroringControls_ = true;
        for (const ControlState& state : model_.TakeChangedControls()) ApplyControl(state);
        mirroringControls_ = false;
    }
    RefreshQueueColour();
    // One notification at a time: a message box waits here while later ones queue up.
    if (handlingNotifications_) return;
    // The outer loop runs until the queue is empty, so notifications that arrive while a box is
    // open are handled in turn once it closes.
    handlingNotifications_ = true;
    while (std::optional<Notification> n = model_.TakeNotification()) HandleNotification(*n);
    handlingNotifications_ = false;
    RefreshQueueColour();
}

void BriskoDialog::ApplyControl(const ControlState& state) {
    HWND control = GetDlgItem(hwnd(), state.id);
    if (control == nullptr) return;
    // SetWindowTextW delivers EN_CHANGE before it returns, so OnCommand sees this flag and treats
    // the change as the program's.
    applyingModel_ = true;
    if (IsClass(control, L"Edit")) {
        const std::wstring text = win32::WideFromCp1251(state.text);
        // Writing only a different text spares the operator's caret position and a needless change
        // notification.
        if (WindowText(control) != text) SetWindowTextW(control, text.c_str());
    } else if (IsCheckBox(control)) {
        const WPARAM check = state.checked ? BST_CHECKED : BST_UNCHECKED;
        if (static_cast<WPARAM>(SendMessageW(control, BM_GETCHECK, 0, 0)) != check) {
            SendMessageW(control, BM_SETCHECK, check, 0);
        }
    }
    if ((IsWindowEnabled(control) != FALSE) != state.enabled) {
        // A button disabled under the keyboard focus hands the focus on.
        if (!state.enabled && GetFocus() == control) SendMessageW(hwnd(), WM_NEXTDLGCTL, 0, FALSE);
        EnableWindow(control, state.enabled);
    }
    applyingModel_ = false;
}

void BriskoDialog::HandleNotification(const Notification& n) {
    if (n.kind != Notification::Kind::kMessageBox) {
        controller_.OnNotification(n);
        return;
    }
    // A box raised on the window thread was shown when it was raised (messageBoxId set, no
    // one waiting); the others are shown now, and a waiting thread gets the answer.
    if (n.messageBoxId != 0 && !n.awaitsAnswer) return;
    const MessageBoxAnswer answer =
        ShowMessageBox(n.messageBox.ownedByMainWindow ? hwnd() : nullptr, n.messageBox);
    // The raising thread stays blocked until this call, so every outcome is passed on, kCancelled
    // included.
    if (n.awaitsAnswer) model_.AnswerMessageBox(n.messageBoxId, answer);
}

void BriskoDialog::RefreshQueueColour() {
    const OrdersQueueColour colour = controller_.QueueColour();
    if (colour == shownColour_) return;
    // Recorded before the repaint, which InvalidateRect only schedules, so further calls with the
    // same colour do nothing.
    shownColour_ = colour;
    if (HWND field = GetDlgItem(hwnd(), control_id::kOrdersQueue))
        InvalidateRect(field, nullptr, TRUE);
}

}  // namespace strellix
