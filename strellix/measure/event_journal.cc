#include "strellix/measure/event_journal.h"

#include <utility>

#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

// Control texts go into the journal with at most this many characters.
constexpr size_t kMaxControlText = 255;

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

std::string ControlText(const DialogModel& model, int id) {
    std::string text = model.Text(id);
    if (text.size() > kMaxControlText) text.resize(kMaxControlText);
    return text;
}

void AppendItem(std::string& out, std::string_view item) {
    out += ' ';
    out += item;
}

// The label brings its own " = ": "ORDERS QUEUE = " with 12 appends " ORDERS QUEUE = 12.".
void AppendNumberItem(std::string& out, const char* label, uint32_t value) {
    out += ' ';
    out += label;
    out += std::to_string(value);
    out += '.';
}

}  // namespace

EventJournal::EventJournal(DialogModel& model, MomentSource now, std::string path)
    : model_(model), path_(std::move(path)), now_(std::move(now)) {}

EventJournal::~EventJournal() { Close(); }

bool EventJournal::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) file_ = std::fopen(path_.c_str(), "a");
    return file_ != nullptr;
}

void EventJournal::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    // Cleared so that later writes are dropped and the destructor's Close does nothing after an
    // explicit one.
    file_ = nullptr;
}

bool EventJournal::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

void EventJournal::SetSources(JournalSources sources) { sources_ = std::move(sources); }

void EventJournal::WriteJournalStarted() {
    const TimeText stamp = FullTimestamp(now_());
    // The line break in front sets this program run apart from the lines of the run before.
    std::string line = "\n";
    line += stamp.view();
    line += " Strellix is started.\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

void EventJournal::WriteJournalStopped() { WriteLine("Strellix is stopped."); }

void EventJournal::WriteNote(std::string_view text) { WriteLine(text); }

void EventJournal::WriteLine(std::string_view text) {
    if (text.empty()) return;
    const TimeText stamp = FullTimestamp(now_());
    std::string line;
    line.reserve(stamp.view().size() + text.size() + 2);
    line += stamp.view();
    line += ' ';
    line += text;
    line += '\n';
    // Stamp and text were put together beforehand, so the lock covers just the file. One fwrite
    // under it keeps the lines of several threads whole, and the flush hands the line to the
    // system before the call returns.
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

void EventJournal::WriteJournalEntry(int id, int code) {
    // Without a journal there is nothing to build (the snapshot would still note the queue,
    // which only the journal reports).
    if (!IsOpen()) return;
    WriteLine(EntryText(id, code));
}

std::string EventJournal::CheckEntry(const char* label, int controlId) const {
    std::string text = label;
    text += " is ";
    text += OnOff(Model().Checked(controlId));
    text += '.';
    return text;
}

// Code 0 gives the form with " = ", which Snapshot asks for; kEditChange gives the form with " is
// changed to ".
std::string EventJournal::EditEntry(const char* label, int controlId, int code) const {
    const char* link;
    if (code == notification_code::kEditChange) {
        link = " is changed to ";
    } else if (code == 0) {
        link = " = ";
    } else {
        return std::string();  // focus changes and the other edit notifications
    }
    std::string text = label;
    text += link;
    text += ControlText(Model(), controlId);
    text += '.';
    return text;
}

std::string EventJournal::Snapshot() {
    const auto figure = [](const std::function<uint32_t()>& source) -> uint32_t {
        return source ? source() : 0;
    };
    const bool searching = sources_.maxSearching ? sources_.maxSearching() : true;
    const uint32_t queue = static_cast<uint32_t>(sources_.ordersQueue ? sources_.ordersQueue() : 0);
    uint32_t maxQueue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue > maxOrdersQueue_) maxOrdersQueue_ = queue;
        maxQueue = maxOrdersQueue_;
    }

    std::string s;
    s.reserve(640);
    AppendItem(s, CheckEntry("MAX", control_id::kMax));
    AppendItem(s, searching ? "ORDERS QUEUE HAS REACHED THE LIMIT = NO."
                            : "ORDERS QUEUE HAS REACHED THE LIMIT = YES.");
    AppendItem(s, EditEntry("TRANS NUMBER PER SECOND", control_id::kTransPerSecond, 0));
    AppendNumberItem(s, "TRANS PER SEC PREV = ", figure(sources_.lastSecondRate));
    AppendNumberItem(s, "ORDERS QUEUE = ", queue);
    AppendNumberItem(s, "MAX ORDERS QUEUE = ", maxQueue);
    AppendNumberItem(s, "LAST MAX TRANS SENT SPEED = ", figure(sources_.maxRateCycle));
    AppendNumberItem(s, "MAX TRANS SENT SPEED = ", figure(sources_.maxRate));
    AppendItem(s, EditEntry("ORDERS NUMBER", control_id::kTransThreshold, 0));
    AppendItem(s, CheckEntry("SEND ORDERS", control_id::kSendNewOrder));
    AppendItem(s, CheckEntry("KILL ORDERS", control_id::kKillOrders));
    AppendItem(s, CheckEntry("CALC ORDERS STAT", control_id::kCalcOrdersStat));
    AppendItem(s, CheckEntry("WRITE TRANS RESULTS", control_id::kWriteLog));
    AppendItem(s, CheckEntry("WRITE ORDERS RESULTS", control_id::kWriteOrdersToLog));
    AppendItem(s, CheckEntry("WRITE ERRORS", control_id::kWriteToErrorLog));
    AppendItem(s, CheckEntry("WRITE TRANSACTIONS", control_id::kWriteTransactionsToLog));
    return s;
}

// The code matters only to the two number edits. Each snapshot item begins with a blank, so a
// snapshot is appended to the sentence before it without a separator. An id with no case gives an
// empty text, for which WriteLine writes nothing.
std::string EventJournal::EntryText(int id, int code) {
    namespace c = control_id;
    switch (id) {
        case c::kStart:
            return "START is pressed." + Snapshot();
        case c::kStop: {
            std::string text = "STOP is pressed." + Snapshot();
            // The two breaks end the snapshot's line and leave an empty one. A report ends with
            // its own break, so the single break after the first report makes the empty line
            // between the blocks.
            text += "\n\n";
            if (sources_.normalRangesReport) text += sources_.normalRangesReport();
            text += '\n';
            if (sources_.maxRangesReport) text += sources_.maxRangesReport();
            return text;
        }
        case c::kMax:
            return CheckEntry("MAX", c::kMax);
        case c::kPause:
            return (Model().Checked(c::kPause) ? "PAUSE is ON." : "PAUSE is OFF.") + Snapshot();
        case c::kWriteStatReport:
            return "STAT is saved.";
        case c::kSendNewOrder:
            return CheckEntry("SEND ORDERS", id);
        case c::kKillOrders:
            return CheckEntry("KILL ORDERS", id);
        case c::kCalcOrdersStat:
            return CheckEntry("CALC ORDERS STAT", id);
        case c::kWriteLog:
            return CheckEntry("WRITE TRANS RESULTS", id);
        case c::kWriteOrdersToLog:
            return CheckEntry("WRITE ORDERS RESULTS", id);
        case c::kWriteToErrorLog:
            return CheckEntry("WRITE ERRORS", id);
        case c::kWriteTransactionsToLog:
            return CheckEntry("WRITE TRANSACTIONS", id);
        case c::kTransPerSecond:
            return EditEntry("TRANS NUMBER PER SECOND", id, code);
        case c::kTransThreshold:
            return EditEntry("ORDERS NUMBER", id, code);
        case command_id::kOrdersCancellationStarted:
            return "Orders cancelation started.";
        case command_id::kOrdersCancellationFinished:
            return "Orders cancelation finished.";
        case command_id::kCapacityReport:
            return sources_.capacityReport ? sources_.capacityReport() : std::string();
        default:
            return std::string();
    }
}

namespace {

// The mark tells HandleNotification that the line is already written. Callers write before they
// post, or the window could take the notification and change the dialog first.
void PostMarked(DialogModel& model, Notification::Kind kind, int code) {
    Notification n;
    n.kind = kind;
    n.code = code;
    n.lParam = kJournalWrittenMark;
    model.Post(n);
}

}  // namespace

// Uses the pause entry: the state of the pause box followed by a full snapshot. PostStatusLine
// writes the same entry, so the two events differ in the notification alone.
void EventJournal::PostMaxModeEnded() {
    WriteJournalEntry(control_id::kPause, 0);
    PostMarked(Model(), Notification::Kind::kAppMessage, app_message::kMaxModeEnded);
}

void EventJournal::PostStatusLine() {
    WriteJournalEntry(control_id::kPause, 0);
    PostMarked(Model(), Notification::Kind::kAppMessage, app_message::kStatusLine);
}

// The line is the caller's text, not that of sources_.capacityReport. An empty report writes no
// line, but the notification still goes out.
void EventJournal::PostCapacityReport(std::string_view report) {
    WriteLine(report);
    PostMarked(Model(), Notification::Kind::kAppMessage, app_message::kCapacityReportDue);
}

void EventJournal::SetWarningListener(WarningListener listener) {
    warningListener_ = std::move(listener);
}

// The listener gets the text even when the journal is closed, since WriteLine then just returns;
// it is called after WriteLine has released the lock.
void EventJournal::PostWarning(std::string_view text) {
    WriteLine(text);
    if (warningListener_) warningListener_(text);
}

void EventJournal::PostOrdersCancellation(bool finished) {
    const int id =
        finished ? command_id::kOrdersCancellationFinished : command_id::kOrdersCancellationStarted;
    WriteJournalEntry(id, 0);
    PostMarked(Model(), Notification::Kind::kCommand, id);
}

bool EventJournal::HandleNotification(const Notification& notification) {
    switch (notification.kind) {
        case Notification::Kind::kMessageBox:
            return false;
        case Notification::Kind::kCommand:
            // For a command wParam carries the notification code, which decides whether an edit
            // gives a line or none.
            if (notification.lParam != kJournalWrittenMark) {
                WriteJournalEntry(notification.code, static_cast<int>(notification.wParam));
            }
            return true;
        case Notification::Kind::kAppMessage:
            // A marked message counts as handled: true is returned though nothing is written.
            if (notification.lParam == kJournalWrittenMark) return true;
            if (notification.code == app_message::kMaxModeEnded ||
                notification.code == app_message::kStatusLine) {
                WriteJournalEntry(control_id::kPause, 0);
            } else if (notification.code == app_message::kCapacityReportDue) {
                // Goes through EntryText, so the report is fetched from the source now, at
                // handling time.
                WriteJournalEntry(command_id::kCapacityReport, 0);
            }
            return true;
    }
    return false;
}

void EventJournal::ResetMaxOrdersQueue() {
    std::lock_guard<std::mutex> lock(mutex_);
    maxOrdersQueue_ = 0;
}

uint32_t EventJournal::MaxOrdersQueue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxOrdersQueue_;
}

}  // namespace strellix
