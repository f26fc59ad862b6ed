#include "strellix/ui/dialog_model.h"

#include <atomic>
#include <cstdio>

namespace strellix {

std::string InMemoryDialogModel::Text(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = controls_.find(id);
    return it == controls_.end() ? std::string() : it->second.text;
}

void InMemoryDialogModel::SetText(int id, std::string_view text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        controls_[id].text.assign(text);
    }
    Changed();
}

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
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    SetText(id, text);
}

bool InMemoryDialogModel::Checked(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = controls_.find(id);
    return it != controls_.end() && it->second.checked;
}

void InMemoryDialogModel::SetChecked(int id, bool checked) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        controls_[id].checked = checked;
    }
    Changed();
}

bool InMemoryDialogModel::Enabled(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = controls_.find(id);
    return it == controls_.end() || it->second.enabled;
}

void InMemoryDialogModel::SetEnabled(int id, bool enabled) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        controls_[id].enabled = enabled;
    }
    Changed();
}

void InMemoryDialogModel::Post(const Notification& notification) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(notification);
    }
    queued_.notify_all();
    Changed();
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
    if (!queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return !queue_.empty(); })) {
        return std::nullopt;
    }
    Notification n = std::move(queue_.front());
    queue_.pop_front();
    return n;
}

MessageBoxAnswer InMemoryDialogModel::ShowMessageBox(const MessageBoxRequest& request) {
    Notification n;
    n.kind = Notification::Kind::kMessageBox;
    n.messageBox = request;
    Post(n);
    std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answerer = answerer_;
    }
    if (answerer) return answerer(request);
    return request.buttons == MessageBoxButtons::kYesNo ? MessageBoxAnswer::kYes
                                                        : MessageBoxAnswer::kOk;
}

void InMemoryDialogModel::SetChangeListener(std::function<void()> listener) {
    listener_ = std::move(listener);
}

void InMemoryDialogModel::SetMessageBoxAnswerer(
    std::function<MessageBoxAnswer(const MessageBoxRequest&)> answerer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerer_ = std::move(answerer);
}

void InMemoryDialogModel::Changed() {
    if (listener_) listener_();
}

namespace {

std::atomic<DialogModel*> installedModel{nullptr};

}  // namespace

DialogModel& MainDialogModel() {
    DialogModel* model = installedModel.load(std::memory_order_acquire);
    if (model != nullptr) return *model;
    static InMemoryDialogModel builtIn;
    return builtIn;
}

void SetMainDialogModel(DialogModel* model) {
    installedModel.store(model, std::memory_order_release);
}

}  // namespace strellix
