// transactions.log and trans_reply_search.log, both guarded by logLock.
//
// transactions.log is the log of one run: Start opens it (append, text) and Stop closes it.
// A line written while it is closed is dropped. trans_reply_search.log is opened on its first
// line and stays open; when it cannot be opened the line is dropped and the next line tries
// again.
//
// Every writer takes logLock, checks that its file is open, writes its line with one write
// and flushes it. logLock is the innermost lock of the program (lock order in locks.h): a
// writer may be called while holding the registry lock, timingLock or rateLock, and takes no
// other lock while it holds logLock. Write errors are ignored.
//
// Time stamps are full time stamps (time_stamp.h) taken under logLock, so the lines of a file
// are in time order.
//
// Thread safety: every member may be called from any thread.
#ifndef STRELLIX_MEASURE_TRANSACTION_LOG_H_
#define STRELLIX_MEASURE_TRANSACTION_LOG_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "strellix/measure/locks.h"
#include "strellix/measure/time_stamp.h"

namespace strellix {

class TransactionLog {
public:
    // The files by name, relative to the working directory; `now` gives the time stamps
    // (null: the local time without a shift; tests pass a fixed moment).
    explicit TransactionLog(std::string transactionsPath = "transactions.log",
                            std::string replySearchPath = "trans_reply_search.log",
                            MomentSource now = nullptr);
    ~TransactionLog();
    TransactionLog(const TransactionLog&) = delete;
    TransactionLog& operator=(const TransactionLog&) = delete;

    // Opens transactions.log for appending (a log already open stays as it is). False when the
    // file cannot be opened; Start then refuses to start.
    bool Open() STRELLIX_EXCLUDES(logLock_);
    // Closes transactions.log; later lines are dropped until the next Open.
    void Close() STRELLIX_EXCLUDES(logLock_);
    bool IsOpen() const STRELLIX_EXCLUDES(logLock_);

    // The writers of transactions.log. Each returns whether the line was written (false:
    // the log is closed).

    // `text` as it is: no time stamp, no line break added, never read as a format (the
    // library's message of a rejected send).
    bool WriteRaw(std::string_view text) STRELLIX_EXCLUDES(logLock_);
    // "<stamp> <line>": the full time stamp, a blank and `line` as it is. For the lines that
    // carry their own line break: the Start and Stop lines, transaction replies, order events.
    bool WriteStamped(std::string_view line) STRELLIX_EXCLUDES(logLock_);
    // "%s %s\n": the full time stamp and a transaction text.
    bool WriteTransactionText(std::string_view text) STRELLIX_EXCLUDES(logLock_);
    // "%s Set TransPerSec: TransPerSec=%ld, TransCountIncrement=%ld,
    // TransCountIncrementInterval=%u\n" (one line).
    bool WriteSetTransPerSec(int32_t transPerSecond, int32_t increment, uint32_t interval)
        STRELLIX_EXCLUDES(logLock_);

    enum class KillPhase { kStart, kProcess, kStop };
    // "%s Start KillOrdersAfterMax: total = %d orders = %d\n", likewise "Process" and "Stop".
    bool WriteKillOrdersAfterMax(KillPhase phase, int32_t total, int32_t orders)
        STRELLIX_EXCLUDES(logLock_);

    enum class Option { kSendNewTransactions, kKillActiveTransactions };
    // "%s Change SendNewTransactions option: was %ld, set %ld\n", likewise
    // "KillActiveTransactions", with 0 or 1.
    bool WriteOptionChange(Option option, bool was, bool set) STRELLIX_EXCLUDES(logLock_);

    // Appends `line` as it is to trans_reply_search.log (opened on first use). False when the
    // file cannot be opened.
    bool WriteReplySearchLine(std::string_view line) STRELLIX_EXCLUDES(logLock_);

private:
    // Under logLock_, when transactions.log is open: the full time stamp, a blank, `first`
    // and `second`, then a flush.
    bool WriteStampedParts(std::string_view first, std::string_view second)
        STRELLIX_EXCLUDES(logLock_);

    const std::string transactionsPath_;
    const std::string replySearchPath_;
    const MomentSource now_;
    mutable Mutex logLock_{LockLevel::kLog};
    std::FILE* transactions_ STRELLIX_GUARDED_BY(logLock_) = nullptr;
    std::FILE* replySearch_ STRELLIX_GUARDED_BY(logLock_) = nullptr;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_TRANSACTION_LOG_H_
