/*
 * Appends lines to two log files, with one mutex guarding both streams. Stamped writers build
 * their text in a local buffer or pass it through, and WriteStampedParts then takes the lock,
 * reads the clock, writes and flushes. The run log needs Open before its writers have any effect,
 * while the reply search log is opened by its own writer. A null stream pointer means closed, and
 * every use of a stream checks it under the lock.
 */
#include "strellix/measure/transaction_log.h"

#include <utility>

namespace strellix {

namespace {

void Put(std::FILE* file, std::string_view text) {
    // A default-constructed view, such as the `second` that WriteStamped passes, has a null data
    // pointer; skipping empty text keeps it away from fwrite.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

// Opens no file. An empty `now` is replaced here because calling an empty std::function throws, so
// WriteStampedParts can call now_ without a check.
TransactionLog::TransactionLog(std::string transactionsPath, std::string replySearchPath,
                               MomentSource now)
    : transactionsPath_(std::move(transactionsPath)),
      replySearchPath_(std::move(replySearchPath)),
      now_(now ? std::move(now) : MomentSource([] { return ShiftedNow(0); })) {}

TransactionLog::~TransactionLog() {
    MutexLock lock(logLock_);
    if (transactions_ != nullptr) std::fclose(transactions_);
    if (replySearch_ != nullptr) std::fclose(replySearch_);
}

bool TransactionLog::Open() {
    MutexLock lock(logLock_);
    if (transactions_ == nullptr) transactions_ = std::fopen(transactionsPath_.c_str(), "a");
    return transactions_ != nullptr;
}

void TransactionLog::Close() {
    MutexLock lock(logLock_);
    if (transactions_ != nullptr) {
        std::fclose(transactions_);
        // Without this reset, a second Close or the destructor would close the same stream again,
        // and writers would use a closed one.
        transactions_ = nullptr;
    }
}

bool TransactionLog::IsOpen() const {
    MutexLock lock(logLock_);
    return transactions_ != nullptr;
}

bool TransactionLog::WriteRaw(std::string_view text) {
    MutexLock lock(logLock_);
    if (transactions_ == nullptr) return false;
    Put(transactions_, text);
    std::fflush(transactions_);
    return true;
}

// Takes the lock itself, so the writers that call it must not hold it. The line goes out in
// several fwrite calls; what keeps it whole is the lock held from the stamp to the flush.
bool TransactionLog::WriteStampedParts(std::string_view first, std::string_view second) {
    MutexLock lock(logLock_);
    if (transactions_ == nullptr) return false;
    const TimeText stamp = FullTimestamp(now_());
    Put(transactions_, stamp.view());
    Put(transactions_, " ");
    Put(transactions_, first);
    Put(transactions_, second);
    std::fflush(transactions_);
    return true;
}

bool TransactionLog::WriteStamped(std::string_view line) { return WriteStampedParts(line, {}); }

bool TransactionLog::WriteTransactionText(std::string_view text) {
    return WriteStampedParts(text, "\n");
}

bool TransactionLog::WriteSetTransPerSec(int32_t transPerSecond, int32_t increment,
                                         uint32_t interval) {
    // The longest text is 114 characters (two values of -2147483648 and an interval of
    // 4294967295). A longer one would be cut by snprintf and lose its line break.
    char tail[160];
    std::snprintf(tail, sizeof tail,
                  "Set TransPerSec: TransPerSec=%ld, TransCountIncrement=%ld, "
                  "TransCountIncrementInterval=%u\n",
                  static_cast<long>(transPerSecond), static_cast<long>(increment),
                  static_cast<unsigned>(interval));
    return WriteStampedParts(tail, {});
}

bool TransactionLog::WriteKillOrdersAfterMax(KillPhase phase, int32_t total, int32_t orders) {
    // Any phase other than kStart and kProcess is written as "Stop", so a new enumerator needs its
    // own branch here.
    const char* word = phase == KillPhase::kStart     ? "Start"
                       : phase == KillPhase::kProcess ? "Process"
                                                      : "Stop";
    char tail[120];
    std::snprintf(tail, sizeof tail, "%s KillOrdersAfterMax: total = %d orders = %d\n", word,
                  static_cast<int>(total), static_cast<int>(orders));
    return WriteStampedParts(tail, {});
}

bool TransactionLog::WriteOptionChange(Option option, bool was, bool set) {
    const char* name =
        option == Option::kSendNewTransactions ? "SendNewTransactions" : "KillActiveTransactions";
    char tail[120];
    std::snprintf(tail, sizeof tail, "Change %s option: was %ld, set %ld\n", name,
                  static_cast<long>(was ? 1 : 0), static_cast<long>(set ? 1 : 0));
    return WriteStampedParts(tail, {});
}

// Close leaves this stream alone; once opened, it stays open until the destructor.
bool TransactionLog::WriteReplySearchLine(std::string_view line) {
    MutexLock lock(logLock_);
    if (replySearch_ == nullptr) replySearch_ = std::fopen(replySearchPath_.c_str(), "a");
    if (replySearch_ == nullptr) return false;
    Put(replySearch_, line);
    std::fflush(replySearch_);
    return true;
}

}  // namespace strellix
