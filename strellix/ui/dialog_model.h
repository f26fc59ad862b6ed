// The toolkit-free model of the main dialog.
//
// The engine, the settings and the event journal talk to the window only through this model:
// they read and write the text, number, check state and enabled state of a control by its id
// (the run's inputs and buttons), and they queue notifications (commands, application
// messages, message boxes) for the window. The run's figures are no texts below the front
// ends: the front end's view (strellix/app/run_view.h) shows them here, as renderers. A front end
// (the Win32 dialog, the headless console program, a test) mirrors the model on its own thread;
// none of the model's callers ever waits for that thread, except a message box that must be
// answered (see ShowMessageBox).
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
#include <thread>
#include <vector>

namespace strellix {

// The id of the main dialog's resource.
constexpr int kMainDialogId = 102;

// Ids of the controls of dialog 102. Labels and group boxes have no id.
namespace control_id {
// Run buttons.
constexpr int kStart = 1000;  // push button "Start"
constexpr int kStop = 1005;   // push button "Stop"
constexpr int kMax = 1053;    // check box shown as a push button "MAX"
constexpr int kPause = 1055;  // check box shown as a push button "Pause"
// Rate and threshold edits with their spin buttons.
constexpr int kRateSpin = 1025;        // spin button beside the rate edit
constexpr int kTransPerSecond = 1026;  // edit: target rate (trans-per-second)
constexpr int kTransThreshold = 1042;  // edit: active-order threshold (trans-threshold)
constexpr int kThresholdSpin = 1051;   // spin button beside the threshold edit
// Option check boxes.
constexpr int kSendNewOrder = 1046;            // "place new orders" (send-new-order)
constexpr int kKillOrders = 1047;              // "kill active orders" (kill-orders)
constexpr int kCalcOrdersStat = 1034;          // "include order statistics" (calc-orders-stat)
constexpr int kWriteLog = 1031;                // "transaction results" (write-log)
constexpr int kWriteToErrorLog = 1032;         // "send errors" (write-to-error-log)
constexpr int kWriteTransactionsToLog = 1040;  // "transaction text" (write-transactions-to-log)
constexpr int kWriteOrdersToLog = 1050;        // "order information" (write-orders-to-log)
// Push button: append the statistics report to stat.log.
constexpr int kWriteStatReport = 1039;
// Display fields of the transaction statistics.
constexpr int kSentCount = 1027;       // transactions sent
constexpr int kReceivedCount = 1028;   // replies received
constexpr int kAverageSpeed = 1030;    // average rate, transactions a second
constexpr int kLastSecondRate = 1052;  // transactions in the last second
constexpr int kMaxRate = 1057;         // highest max-mode rate since program start
constexpr int kMaxRateCycle = 1056;    // highest rate of the current max-mode cycle
// Replies that placed an order.
constexpr int kPlacedCount = 1048;
constexpr int kPlacedAverage = 1029;
constexpr int kPlacedMin = 1037;
constexpr int kPlacedMax = 1038;
// Replies that returned an error.
constexpr int kErrorCount = 1049;
constexpr int kErrorAverage = 1043;
constexpr int kErrorMin = 1044;
constexpr int kErrorMax = 1045;
// Order placement times and the registry sizes.
constexpr int kPlacementAverage = 1033;
constexpr int kPlacementMin = 1035;
constexpr int kPlacementMax = 1036;
constexpr int kActiveOrders = 1041;  // live orders in the registry
constexpr int kOrdersQueue = 1054;   // transactions awaiting their reply

// Every id above, in ascending order.
inline constexpr int kAll[] = {
    kStart,
    kStop,
    kRateSpin,
    kTransPerSecond,
    kSentCount,
    kReceivedCount,
    kPlacedAverage,
    kAverageSpeed,
    kWriteLog,
    kWriteToErrorLog,
    kPlacementAverage,
    kCalcOrdersStat,
    kPlacementMin,
    kPlacementMax,
    kPlacedMin,
    kPlacedMax,
    kWriteStatReport,
    kWriteTransactionsToLog,
    kActiveOrders,
    kTransThreshold,
    kErrorAverage,
    kErrorMin,
    kErrorMax,
    kSendNewOrder,
    kKillOrders,
    kPlacedCount,
    kErrorCount,
    kWriteOrdersToLog,
    kThresholdSpin,
    kLastSecondRate,
    kMax,
    kOrdersQueue,
    kPause,
    kMaxRateCycle,
    kMaxRate,
};
}  // namespace control_id

// Commands that the sending loop sends to the window (Notification::Kind::kCommand), and the
// event-journal entry of the capacity report.
namespace command_id {
constexpr int kOrdersCancellationStarted = 1058;   // before the orders are cancelled after MAX
constexpr int kOrdersCancellationFinished = 1059;  // after it
constexpr int kCapacityReport = 1060;              // journal entry of WM_APP+3
}  // namespace command_id

// Application messages WM_APP + n (Notification::Kind::kAppMessage, code n).
namespace app_message {
constexpr int kMaxModeEnded = 1;       // WM_APP+1
constexpr int kStatusLine = 2;         // WM_APP+2: status line of the event journal
constexpr int kCapacityReportDue = 3;  // WM_APP+3
// The worker's run ended by itself with an error (the terminal lost its server, the reply
// callback was refused); wParam: the run's serial (RunSession::Serial). The front end hands
// it to RunControl::OnRunEnded, which ends the run as Stop does.
constexpr int kRunEnded = 4;
}  // namespace app_message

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
    // kMessageBox only: the box's number, and whether the thread that raised it waits until
    // the front end passes the operator's answer to AnswerMessageBox with that number.
    uint64_t messageBoxId = 0;
    bool awaitsAnswer = false;
};

// The state of one control, as a front end mirrors it.
struct ControlState {
    int id = 0;
    std::string text;
    bool checked = false;
    bool enabled = true;
};

class DialogModel {
public:
    virtual ~DialogModel() = default;

    // The text of a control; empty for an id never set.
    virtual std::string Text(int id) const = 0;
    // Sets a plain text; ends a renderer of `id` (below).
    virtual void SetText(int id, std::string_view text) = 0;

    // A text that is made only when it is read: for values that change with every
    // transaction, which a window reads far less often. From now on every reading of `id`
    // (Text, and what a front end mirrors) is `render()` at that moment, until SetText gives
    // it a plain text again. The control counts as changed now; later changes of the value
    // are announced with TouchText. `render` runs under the model's lock, on the reading
    // thread: it must not call the model, take a lock or wait (it reads atomics).
    virtual void SetTextRenderer(int id, std::function<std::string()> render) = 0;
    // The value behind the renderer of `id` changed: the control counts as changed (nothing
    // for a control without a renderer).
    virtual void TouchText(int id) = 0;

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

// A thread-safe model held in memory: the store behind the window, the model of the headless
// program and of tests.
//
// Mirroring. A front end mirrors the model on its own thread:
//   - SetWakeListener: the listener runs once when the model goes from "nothing new" to
//     "something new" (a changed control or a queued notification), not once per change, so
//     a window posts itself one message however fast the worker writes;
//   - on that message the front end calls TakeChangedControls (which arms the next wake-up)
//     and applies the states it returns, then takes the queued notifications until none is
//     left. A change made meanwhile wakes it again; none is lost.
// SetChangeListener is the simpler form: its listener runs after every single change.
// Listeners run on the thread that made the change, without the model's lock; they must not
// block (the model is written while timingLock and the other program locks are held).
//
// Message boxes. By default a box is answered at once: by the answerer when one is set,
// otherwise with the first button (kOk or kYes). After SetWindowThread, a box raised on any
// other thread waits until the front end calls AnswerMessageBox with the box's number (the
// notification has awaitsAnswer set) or CancelMessageBoxes ends the wait; a box raised on
// the window thread itself is answered by the answerer at once (the window shows it there),
// since waiting for itself would never end.
class InMemoryDialogModel : public DialogModel {
public:
    InMemoryDialogModel() = default;
    InMemoryDialogModel(const InMemoryDialogModel&) = delete;
    InMemoryDialogModel& operator=(const InMemoryDialogModel&) = delete;

    std::string Text(int id) const override;
    void SetText(int id, std::string_view text) override;
    void SetTextRenderer(int id, std::function<std::string()> render) override;
    void TouchText(int id) override;
    int32_t Number(int id, bool* ok = nullptr) const override;
    void SetNumber(int id, int64_t value) override;
    bool Checked(int id) const override;
    void SetChecked(int id, bool checked) override;
    bool Enabled(int id) const override;
    void SetEnabled(int id, bool enabled) override;
    void Post(const Notification& notification) override;
    std::optional<Notification> TakeNotification() override;
    MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) override;
    void CancelMessageBoxes() override;

    // Waits up to `timeoutMs` for a notification and takes it; nullopt on time-out.
    std::optional<Notification> WaitNotification(int timeoutMs);

    // The controls changed since the previous call, each once, in the order of their first
    // change, with their current state. Re-arms the wake listener.
    std::vector<ControlState> TakeChangedControls();
    // Every control ever set, in id order (a front end's first mirror).
    std::vector<ControlState> AllControls() const;

    // Called (without the model's lock) after every change of a control and every queued
    // notification. Set it before other threads use the model.
    void SetChangeListener(std::function<void()> listener);
    // Called (without the model's lock) when something new is waiting after the front end
    // last called TakeChangedControls. Set it before other threads use the model.
    void SetWakeListener(std::function<void()> listener);

    // Decides the answer of every later message box that is answered at once (nullptr: the
    // first button).
    void SetMessageBoxAnswerer(std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer);
    // Makes boxes raised on other threads than `windowThread` wait for AnswerMessageBox.
    void SetWindowThread(std::thread::id windowThread);
    // The operator's answer to box `messageBoxId`; ignored when nobody waits for it (any
    // more).
    void AnswerMessageBox(uint64_t messageBoxId, MessageBoxAnswer answer);

private:
    struct Control {
        std::string text;
        std::function<std::string()> render;  // when set, the text is what it returns
        bool checked = false;
        bool enabled = true;
        bool dirty = false;  // changed since the last TakeChangedControls
    };

    // The control's text now. Requires mutex_.
    static std::string TextOf(const Control& control);
    // Marks `id` changed; returns whether the wake listener is due. Requires mutex_.
    bool MarkChanged(int id, Control& control);
    // Returns whether the wake listener is due. Requires mutex_.
    bool Wake();
    void Notify(bool wake);

    mutable std::mutex mutex_;  // guards everything below except the listeners
    std::condition_variable queued_;
    std::condition_variable answered_;
    std::map<int, Control> controls_;
    std::vector<int> changedIds_;
    bool wakeSent_ = false;  // the wake listener ran and TakeChangedControls has not yet
    std::deque<Notification> queue_;
    std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer_;
    std::optional<std::thread::id> windowThread_;
    uint64_t lastMessageBoxId_ = 0;
    std::map<uint64_t, std::optional<MessageBoxAnswer>> waitingBoxes_;
    std::function<void()> listener_;      // set before the model is shared; read without a lock
    std::function<void()> wakeListener_;  // likewise
};

}  // namespace strellix

#endif  // STRELLIX_UI_DIALOG_MODEL_H_
