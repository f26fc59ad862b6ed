/*
 * Holds exclusive locks between processes on single bytes of a lock file, one byte per region.
 * Open must succeed first; Lock and TryLock then both go through Take, which differs only in
 * whether it waits. The Windows and POSIX halves follow the same rules: the file's content is
 * never read or written, and held_ records which regions this object has locked, so that repeated
 * calls don't reach the system.
 */
#include "strellix/platform/file_lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace strellix::platform {

std::string LockFileFor(const std::string& path) { return path + ".lock"; }

FileLock::~FileLock() {
    // Releases the regions while the file is still open; Unlock does nothing for a region that
    // isn't held or a file that was never opened.
    for (Region region : {Region::kOwner, Region::kUpdate}) Unlock(region);
#ifdef _WIN32
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

#ifdef _WIN32

bool FileLock::Open(const std::string& lockPath, std::string* error) {
    if (handle_ != nullptr) return true;
    HANDLE h = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = "error " + std::to_string(GetLastError());
        return false;
    }
    handle_ = h;
    return true;
}

bool FileLock::IsOpen() const { return handle_ != nullptr; }

// Locks are not counted: taking a held region again succeeds at once, and a single Unlock then
// frees it. A false result may mean an unopened file or a system error as well as a region held
// elsewhere.
bool FileLock::Take(Region region, bool wait) {
    const int index = static_cast<int>(region);
    if (handle_ == nullptr) return false;
    if (held_[index]) return true;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(index);
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(static_cast<HANDLE>(handle_), flags, 0, 1, 0, &where)) return false;
    held_[index] = true;
    return true;
}

void FileLock::Unlock(Region region) {
    const int index = static_cast<int>(region);
    if (handle_ == nullptr || !held_[index]) return;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(index);
    UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &where);
    held_[index] = false;
}

#else

bool FileLock::Open(const std::string& lockPath, std::string* error) {
    if (fd_ >= 0) return true;
    // O_CLOEXEC keeps the descriptor out of programs started with exec; an inherited copy would
    // share the lock and could keep it alive after this object closes its own.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error != nullptr) *error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::IsOpen() const { return fd_ >= 0; }

bool FileLock::Take(Region region, bool wait) {
    const int index = static_cast<int>(region);
    if (fd_ < 0) return false;
    if (held_[index]) return true;
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    // The region's number is its byte offset, so different regions never conflict. A lock may lie
    // past the end of the file, so an empty file will do.
    range.l_start = index;
    range.l_len = 1;
    range.l_pid = 0;  // required by open-file-description locks
    int result;
    do {
        // These locks belong to the open file and not to the process, so two FileLock objects that
        // opened the same file exclude each other even within one process.
        result = ::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    held_[index] = true;
    return true;
}

void FileLock::Unlock(Region region) {
    const int index = static_cast<int>(region);
    if (fd_ < 0 || !held_[index]) return;
    struct flock range = {};
    range.l_type = F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = index;
    range.l_len = 1;
    range.l_pid = 0;
    ::fcntl(fd_, F_OFD_SETLK, &range);
    held_[index] = false;
}

#endif

// Blocks until the region is free, but can still return false, for instance before Open, so
// callers have to check the result.
bool FileLock::Lock(Region region) { return Take(region, true); }

bool FileLock::TryLock(Region region) { return Take(region, false); }

}  // namespace strellix::platform
