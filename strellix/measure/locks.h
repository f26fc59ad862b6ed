// The locks of Strellix's shared state and the one order in which they may be taken.
//
// Lock order. A thread may take a lock only while every lock it already holds comes earlier in
// this list; a lock is never taken twice by the same thread.
//   1. kRegistry: the order registry (strellix/tracking).
//   2. kTiming:   timingLock, the run clock, the send-time table and the response statistics
//                 (RunStatistics, strellix/measure/run_statistics.h).
//   3. kRate:     rateLock, the max-mode state (strellix/engine).
//   4. kLog:      logLock, transactions.log and trans_reply_search.log (TransactionLog,
//                 strellix/measure/transaction_log.h). Always the innermost lock: no other lock
//                 of this list is taken while it is held.
// The dialog model's own lock (strellix/ui/dialog_model.h) ranks below all of these: the model
// may be written while any of them is held, and it never waits for the window thread or for
// another lock, so holding one of these locks never makes a thread wait for the window.
//
// Debug builds (NDEBUG not defined, as in the asan and tsan presets) check the order at run
// time: taking a lock out of order prints both levels to stderr and aborts, so a wrong nesting
// fails in the tests instead of deadlocking in the field.
//
// With clang, the classes carry -Wthread-safety annotations; the macros expand to nothing
// elsewhere.
#ifndef STRELLIX_MEASURE_LOCKS_H_
#define STRELLIX_MEASURE_LOCKS_H_

#include <mutex>

#if defined(__clang__)
#define STRELLIX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define STRELLIX_THREAD_ANNOTATION(x)
#endif

#define STRELLIX_CAPABILITY(x) STRELLIX_THREAD_ANNOTATION(capability(x))
#define STRELLIX_SCOPED_CAPABILITY STRELLIX_THREAD_ANNOTATION(scoped_lockable)
#define STRELLIX_GUARDED_BY(x) STRELLIX_THREAD_ANNOTATION(guarded_by(x))
#define STRELLIX_REQUIRES(...) STRELLIX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define STRELLIX_ACQUIRE(...) STRELLIX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define STRELLIX_RELEASE(...) STRELLIX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define STRELLIX_EXCLUDES(...) STRELLIX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace strellix {

// The rank of a lock in the order above.
enum class LockLevel : int { kRegistry = 0, kTiming = 1, kRate = 2, kLog = 3 };

// A non-recursive mutex with a rank. Not copyable. Any thread may use it.
class STRELLIX_CAPABILITY("mutex") Mutex {
public:
    explicit Mutex(LockLevel level) : level_(level) {}
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits for the mutex: a short spin (about a microsecond), then asleep. In debug builds
    // aborts when the calling thread holds a lock of the same or a later rank.
    void Lock() STRELLIX_ACQUIRE();
    void Unlock() STRELLIX_RELEASE();

    LockLevel level() const { return level_; }

private:
    std::mutex mutex_;
    const LockLevel level_;
};

// Holds a Mutex for its scope.
class STRELLIX_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) STRELLIX_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() STRELLIX_RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_LOCKS_H_
