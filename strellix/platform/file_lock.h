// Locks that programs sharing one file take on a lock file beside it.
//
// The lock file (LockFileFor: "<file>.lock") is created when missing and never removed:
// removing it while another program waits on it would let two programs lock two different
// files. It carries two one-byte regions:
//   - kOwner: held by a program for as long as it uses the file, so that a second one can
//     tell and refuse;
//   - kUpdate: held for each read-modify-write of the file, so that no writer loses the
//     change of another.
// On Windows: LockFileEx / UnlockFileEx. Elsewhere: open-file-description locks (fcntl
// F_OFD_SETLK), which, unlike classic POSIX record locks, also exclude another open of the
// file in the same process and survive the closing of other descriptors of the file. Every
// FileLock is a holder of its own, so two FileLocks in one process exclude each other as two
// processes do. The system drops every lock of a process that ends.
//
// Thread safety: one FileLock is used by one thread at a time; different FileLocks may be used
// concurrently.
#ifndef STRELLIX_PLATFORM_FILE_LOCK_H_
#define STRELLIX_PLATFORM_FILE_LOCK_H_

#include <cstdint>
#include <string>

namespace strellix::platform {

// The lock file of `path`.
std::string LockFileFor(const std::string& path);

class FileLock {
public:
    enum class Region { kOwner = 0, kUpdate = 1 };

    FileLock() = default;
    // Releases what it holds and closes the lock file.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the lock file `lockPath`, creating it when missing. False (with the system's
    // reason in `error` when given) when it cannot be opened for writing.
    bool Open(const std::string& lockPath, std::string* error = nullptr);
    bool IsOpen() const;

    // Waits until `region` is held by this lock. False when the system refused (not open).
    bool Lock(Region region);
    // Takes `region` only when no other holder has it; false at once otherwise.
    bool TryLock(Region region);
    void Unlock(Region region);

private:
    bool Take(Region region, bool wait);

#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool held_[2] = {false, false};
};

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_FILE_LOCK_H_
