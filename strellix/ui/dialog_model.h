// The toolkit-free model of the main dialog.
//
// The engine, the settings, the tracking and the measurement code talk to the window only
// through this model: they read and write the text, number, check state and enabled state of
// a control by its id, and they queue notifications (commands, application messages, message
// boxes) for the window. A front end (the Win32 dialog, the headless console program, a test)
// mirrors the model on its own thread; none of the model's callers ever waits for that
// thread, except a message box that must be answered (see ShowMessageBox).
//
// Texts are code page 1251 bytes; the front end converts them for display.
//
// Thread safety: every member of DialogModel may be called from any thread at any time
// (window thread, worker, the terminal library's threads). Change listeners are called
// without the model's lock held.
#ifndef STRELLIX_UI_DIALOG_MODEL_H_
#define STRELLIX_UI_DIALOG_MODEL_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace strellix {

// Ids of the controls of dialog 102 that code outside the window reads or writes. The window
// owns the full table; ids are added here as their users appear.
namespace control_id {
constexpr int kCalcOrdersStat = 1034;          // check box "include order statistics"
constexpr int kWriteTransactionsToLog = 1040;  // check box "transaction text" (log options)
constexpr int kWriteOrdersToLog = 1050;        // check box "order information" (log options)
}  // namespace control_id

enum class MessageBoxIcon { kNone, kError, kWarning, kInformation, kQuestion };
enum class MessageBoxButtons { kOk, kYesNo };
enum class MessageBoxAnswer { kOk, kYes, kNo, kCancelled };

struct MessageBoxRequest {
    std::string text;     // code page 1251
    std::string caption;  // code page 1251
    MessageBoxIcon icon = MessageBoxIcon::kError;
    MessageBoxButtons buttons = MessageBoxButtons::kOk;
    bool ownedByMainWindow = true;  // false: a box without an owner window
};

// One entry of the notification queue: what the window thread is asked to do.
struct Notification {
    enum class Kind {
        kCommand,     // a WM_COMMAND for control `code` (e.g. 1058, 1059)
        kAppMessage,  // WM_APP + `code` (1..3), with `wParam`/`lParam`
        kMessageBox,  // show `messageBox`
    };
    Kind kind = Kind::kCommand;
    int code = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
    MessageBoxRequest messageBox;
};

class DialogModel {
public:
    virtual ~DialogModel() = default;

    // The text of a control; empty for an id never set.
    virtual std::string Text(int id) const = 0;
    virtual void SetText(int id, std::string_view text) = 0;

    // The text read as a signed decimal integer (leading blanks, optional '-', digits), as
    // the Windows GetDlgItemInt does; `ok` (when given) tells whether the text was a number
    // that fits 32 bits. A text that is not one gives 0.
    virtual int32_t Number(int id, bool* ok = nullptr) const = 0;
    // Sets the text to the decimal form of `value` (signed or unsigned values both fit).
    virtual void SetNumber(int id, int64_t value) = 0;

    // Check state of a check box (also of check boxes shown as push buttons); false for an
    // id never set.
    virtual bool Checked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    // Whether the control takes input; true for an id never set.
    virtual bool Enabled(int id) const = 0;
    virtual void SetEnabled(int id, bool enabled) = 0;

    // Queues a notification for the window thread. Never waits.
    virtual void Post(const Notification& notification) = 0;
    // Takes the oldest queued notification, if any. Called by the front end.
    virtual std::optional<Notification> TakeNotification() = 0;

    // Shows a message box and returns the answer. Every box is also queued as a kMessageBox
    // notification. How long the call waits is the front end's choice (see the
    // implementations); a wait is always ended by CancelMessageBoxes.
    virtual MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) = 0;
    // Ends every ShowMessageBox wait in progress with kCancelled (Stop calls it, so that no
    // thread keeps waiting for the operator after a run ends).
    virtual void CancelMessageBoxes() = 0;
};

// A thread-safe model held in memory, for tests, the headless program and as the store
// behind a window. Message boxes are answered at once: by the answerer when one is set,
// otherwise with the first button (kOk or kYes). A front end with an operator overrides
// ShowMessageBox to wait for the answer.
class InMemoryDialogModel : public DialogModel {
public:
    InMemoryDialogModel() = default;
    InMemoryDialogModel(const InMemoryDialogModel&) = delete;
    InMemoryDialogModel& operator=(const InMemoryDialogModel&) = delete;

    std::string Text(int id) const override;
    void SetText(int id, std::string_view text) override;
    int32_t Number(int id, bool* ok = nullptr) const override;
    void SetNumber(int id, int64_t value) override;
    bool Checked(int id) const override;
    void SetChecked(int id, bool checked) override;
    bool Enabled(int id) const override;
    void SetEnabled(int id, bool enabled) override;
    void Post(const Notification& notification) override;
    std::optional<Notification> TakeNotification() override;
    MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) override;
    void CancelMessageBoxes() override {}  // boxes are answered at once: no wait to end

    // Waits up to `timeoutMs` for a notification and takes it; nullopt on time-out.
    std::optional<Notification> WaitNotification(int timeoutMs);

    // Called (without the model's lock) after every change of a control and every queued
    // notification; a window uses it to post itself a "model changed" message. Set it
    // before other threads use the model.
    void SetChangeListener(std::function<void()> listener);

    // Decides the answer of every later message box (nullptr: the first button).
    void SetMessageBoxAnswerer(std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer);

private:
    struct Control {
        std::string text;
        bool checked = false;
        bool enabled = true;
    };

    void Changed();

    mutable std::mutex mutex_;  // guards controls_, queue_, answerer_
    std::condition_variable queued_;
    std::map<int, Control> controls_;
    std::deque<Notification> queue_;
    std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer_;
    std::function<void()> listener_;  // set before the model is shared; read without a lock
};

// The process-wide model of the main dialog. Until a front end installs its own with
// SetMainDialogModel, a built-in InMemoryDialogModel serves. Any thread may call these;
// install the model before the threads that use it start.
DialogModel& MainDialogModel();
// Installs `model` (nullptr: the built-in one again). The caller keeps it alive while in use.
void SetMainDialogModel(DialogModel* model);

}  // namespace strellix

#endif  // STRELLIX_UI_DIALOG_MODEL_H_
