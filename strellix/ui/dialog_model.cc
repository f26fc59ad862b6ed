/*
 * Keeps dialog controls and a queue of notifications in memory, so that other threads can change
 * them and the window can collect them. A setter changes a control under mutex_, MarkChanged lists
 * its id once, and Notify runs the listeners after the lock is released. After one wake no other
 * is sent until TakeChangedControls clears wakeSent_, so the window must call it even when only a
 * notification was posted. Message boxes go through the same queue and can block their caller
 * until they are answered or cancelled.
 */
#include "strellix/ui/dialog_model.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>

namespace strellix {

// Callers hold mutex_ while the renderer runs, so a renderer must not call back into the model:
// the mutex is not recursive.
std::string InMemoryDialogModel::TextOf(const Control& control) {
    return control.render ? control.render() : control.text;
}

std::string InMemoryDialogModel::Text(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = controls_.find(id);
    return it == controls_.end() ? std::string() : TextOf(it->second);
}

// Requires mutex_. The dirty flag keeps an id from being listed twice, so many changes between two
// takes yield one entry with the latest state. The result tells the caller whether to wake the
// window once it has unlocked.
bool InMemoryDialogModel::MarkChanged(int id, Control& control) {
    if (!control.dirty) {
        control.dirty = true;
        changedIds_.push_back(id);
    }
    return Wake();
}

bool InMemoryDialogModel::Wake() {
    // Without a wake listener the flag stays clear, so one installed later is woken by the next
    // change.
    if (wakeSent_ || !wakeListener_) return false;
    wakeSent_ = true;
    return true;
}

// Called without mutex_, so a listener may use the model itself. The change listener runs for
// every notice, the wake listener only for the first since the last take.
void InMemoryDialogModel::Notify(bool wake) {
    if (listener_) listener_();
    if (wake) wakeListener_();
}

void InMemoryDialogModel::SetText(int id, std::string_view text) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Control& control = controls_[id];
        // Plain text replaces a renderer, and this counts as a change even if the stored text is
        // equal, because the window was showing the rendered text.
        if (control.render) {
            control.render = nullptr;
        } else if (control.text == text) {
            return;
        }
        control.text.assign(text);
        wake = MarkChanged(id, control);
    }
    Notify(wake);
}

void InMemoryDialogModel::SetTextRenderer(int id, std::function<std::string()> render) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Control& control = controls_[id];
        // The function is kept and called when the text is read, so frequent updates cost no
        // formatting. An empty function brings back the stored text.
        control.render = std::move(render);
        wake = MarkChanged(id, control);
    }
    Notify(wake);
}

void InMemoryDialogModel::TouchText(int id) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = controls_.find(id);
        // Only rendered text can change without a setter being called, so a touch of any other
        // control is ignored.
        if (it == controls_.end() || !it->second.render) return;
        wake = MarkChanged(id, it->second);
    }
    Notify(wake);
}

// Leading blanks and a minus sign are accepted; a plus sign, trailing blanks or an empty text give
// 0 and a false `ok`, which may be null.
int32_t InMemoryDialogModel::Number(int id, bool* ok) const {
    std::string text = Text(id);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    int64_t value = 0;
    bool digits = false;
    bool fits = true;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text[i] - '0');
        // The magnitude may reach 2^31 because -2147483648 is valid; the positive 2147483648
        // passes here and is refused by the last test below.
        if (value > 2147483648LL) {
            fits = false;  // keep the value bounded; the result is 0 anyway
            value = 2147483648LL;
        }
    }
    if (negative) value = -value;
    bool good = digits && i == text.size() && fits && value <= 2147483647LL;
    if (ok != nullptr) *ok = good;
    return good ? static_cast<int32_t>(value) : 0;
}

void InMemoryDialogModel::SetNumber(int id, int64_t value) {
    // The bytes of "%lld", at a fraction of its cost: the worker and the callbacks set
    // numbers for every transaction.
    char text[24];
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminating
    // zero, so the length comes from its end pointer.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    SetText(id, std::string_view(text, static_cast<size_t>(end.ptr - text)));
}

bool InMemoryDialogModel::Checked(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = controls_.find(id);
    return it != controls_.end() && it->second.checked;
}

void InMemoryDialogModel::SetChecked(int id, bool checked) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Control& control = controls_[id];
        if (control.checked == checked) return;
        control.checked = checked;
        wake = MarkChanged(id, control);
    }
    Notify(wake);
}

bool InMemoryDialogModel::Enabled(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = controls_.find(id);
    // A control that was never set counts as enabled, though it reads as unchecked and empty.
    return it == controls_.end() || it->second.enabled;
}

void InMemoryDialogModel::SetEnabled(int id, bool enabled) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Control& control = controls_[id];
        if (control.enabled == enabled) return;
        control.enabled = enabled;
        wake = MarkChanged(id, control);
    }
    Notify(wake);
}

void InMemoryDialogModel::Post(const Notification& notification) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(notification);
        wake = Wake();
    }
    queued_.notify_all();
    Notify(wake);
}

std::optional<Notification> InMemoryDialogModel::TakeNotification() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    Notification n = std::move(queue_.front());
    queue_.pop_front();
    return n;
}

std::optional<Notification> InMemoryDialogModel::WaitNotification(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so a notification already queued is returned at
    // once, and spurious wake-ups do not end the wait.
    if (!queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return !queue_.empty(); })) {
        return std::nullopt;
    }
    Notification n = std::move(queue_.front());
    queue_.pop_front();
    return n;
}

std::vector<ControlState> InMemoryDialogModel::TakeChangedControls() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ControlState> changed;
    changed.reserve(changedIds_.size());
    for (int id : changedIds_) {
        Control& control = controls_[id];
        control.dirty = false;
        changed.push_back(ControlState{id, TextOf(control), control.checked, control.enabled});
    }
    changedIds_.clear();
    // Cleared under the same lock as the list, so a change that comes after this take sends a new
    // wake.
    wakeSent_ = false;
    return changed;
}

// Leaves the dirty flags and the list alone, so changed controls are still reported by the next
// TakeChangedControls.
std::vector<ControlState> InMemoryDialogModel::AllControls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ControlState> all;
    all.reserve(controls_.size());
    for (const auto& [id, control] : controls_) {
        all.push_back(ControlState{id, TextOf(control), control.checked, control.enabled});
    }
    return all;
}

MessageBoxAnswer InMemoryDialogModel::ShowMessageBox(const MessageBoxRequest& request) {
    Notification n;
    n.kind = Notification::Kind::kMessageBox;
    n.messageBox = request;
    std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer;
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n.messageBoxId = ++lastMessageBoxId_;
        // The window thread gives the answers, so it must not wait for one itself. Before
        // SetWindowThread has been called no caller waits.
        n.awaitsAnswer = windowThread_.has_value() && *windowThread_ != std::this_thread::get_id();
        // Creates an empty slot before the box is queued, so an answer that arrives before the
        // wait below begins is kept.
        if (n.awaitsAnswer) waitingBoxes_[n.messageBoxId];
        queue_.push_back(n);
        wake = Wake();
        // Copied under the lock and called after it is released, so the answerer may use the
        // model.
        answerer = answerer_;
    }
    queued_.notify_all();
    Notify(wake);

    if (n.awaitsAnswer) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = waitingBoxes_.find(n.messageBoxId);
        // All waiting callers share one condition variable, so each checks its own slot, and those
        // who answer must notify all.
        answered_.wait(lock, [&it] { return it->second.has_value(); });
        MessageBoxAnswer answer = *it->second;
        waitingBoxes_.erase(it);
        return answer;
    }
    if (answerer) return answerer(request);
    return request.buttons == MessageBoxButtons::kYesNo ? MessageBoxAnswer::kYes
                                                        : MessageBoxAnswer::kOk;
}

void InMemoryDialogModel::AnswerMessageBox(uint64_t messageBoxId, MessageBoxAnswer answer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = waitingBoxes_.find(messageBoxId);
        // The first answer stands; one that comes twice, or after a cancel, is ignored.
        if (it == waitingBoxes_.end() || it->second.has_value()) return;
        it->second = answer;
    }
    answered_.notify_all();
}

// Releases the callers waiting now, while a box opened later waits as usual. Boxes already
// answered keep their answer.
void InMemoryDialogModel::CancelMessageBoxes() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, answer] : waitingBoxes_) {
            if (!answer.has_value()) answer = MessageBoxAnswer::kCancelled;
        }
        // A cancelled box that the window has not taken yet is never shown.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                    [](const Notification& n) {
                                        return n.kind == Notification::Kind::kMessageBox &&
                                               n.awaitsAnswer;
                                    }),
                     queue_.end());
    }
    answered_.notify_all();
}

void InMemoryDialogModel::SetChangeListener(std::function<void()> listener) {
    // Stored without the mutex, as Notify reads it, so install it before other threads use the
    // model. The same holds for the wake listener.
    listener_ = std::move(listener);
}

void InMemoryDialogModel::SetWakeListener(std::function<void()> listener) {
    wakeListener_ = std::move(listener);
}

void InMemoryDialogModel::SetMessageBoxAnswerer(
    std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerer_ = std::move(answerer);
}

void InMemoryDialogModel::SetWindowThread(std::thread::id windowThread) {
    std::lock_guard<std::mutex> lock(mutex_);
    windowThread_ = windowThread;
}

}  // namespace strellix
