// The program's small lock classes: the lock interface Exclusive, the non-copyable base NoCopy,
// the re-entrant ReentrantLock, and ExclusiveLock, which holds an Exclusive for its scope.
//
// ReentrantLock ranks in the program's lock order (strellix/measure/locks.h): it wraps a ranked
// Mutex, so debug builds abort when a thread takes a ReentrantLock while holding a lock of the same
// or a later rank. Taking a ReentrantLock again on the thread that already holds it only counts the
// depth; the lock is released when every Lock has had its Unlock.
//
// Thread safety: any thread may use a ReentrantLock.
#ifndef STRELLIX_TRACKING_CRITICAL_SECTION_H_
#define STRELLIX_TRACKING_CRITICAL_SECTION_H_

#include <atomic>
#include <thread>

#include "strellix/measure/locks.h"

namespace strellix {

// A lock.
class Exclusive {
public:
    virtual ~Exclusive() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Forbids copying and assigning the classes derived from it.
class NoCopy {
protected:
    NoCopy() = default;
    ~NoCopy() = default;

public:
    NoCopy(const NoCopy&) = delete;
    NoCopy& operator=(const NoCopy&) = delete;
};

// A re-entrant lock with a rank in the program's lock order.
class ReentrantLock : public Exclusive, private NoCopy {
public:
    explicit ReentrantLock(LockLevel level);
    ~ReentrantLock() override = default;

    // Waits for the lock unless the calling thread holds it already. (Re-entrance cannot be
    // expressed to clang's lock analysis, so these two are left out of it.)
    void Lock() override STRELLIX_THREAD_ANNOTATION(no_thread_safety_analysis);
    // Undoes one Lock of the calling thread, which must hold the lock.
    void Unlock() override STRELLIX_THREAD_ANNOTATION(no_thread_safety_analysis);

    // Whether the calling thread holds the lock (for checks of a caller's contract).
    bool HeldByCurrentThread() const;

private:
    Mutex mutex_;
    // The holder, or a default id when free. Only the holder writes it while holding mutex_,
    // so a thread reads its own id here only when it holds the lock.
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // Lock calls of the holder not yet undone; used by the holder only
};

// Holds an Exclusive for its scope.
class ExclusiveLock : private NoCopy {
public:
    explicit ExclusiveLock(Exclusive& lock) : lock_(lock) { lock_.Lock(); }
    ~ExclusiveLock() { lock_.Unlock(); }

private:
    Exclusive& lock_;
};

}  // namespace strellix

#endif  // STRELLIX_TRACKING_CRITICAL_SECTION_H_
