/*
 * Writes the new content to a temporary file in the target's folder, forces it to the disk and
 * then renames it over the target, with Win32 calls in one half and POSIX calls in the other. The
 * `ok` flag carries the first failure past the remaining steps. Closing still happens then, and
 * the temporary file is deleted.
 */
#include "strellix/platform/file_replace.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace strellix::platform {

#ifdef _WIN32

std::string TemporaryFileFor(const std::string& path) {
    return path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
    const std::string temp = TemporaryFileFor(path);
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < content.size()) {
        DWORD written = 0;
        const size_t left = content.size() - done;
        // Pieces of at most 1 MiB fit a DWORD whatever the content's size: 2.5 MiB goes out as 1,
        // 1 and 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20));
        // A write that succeeds with zero bytes counts as failure, or the loop would never end.
        ok = WriteFile(file, content.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(file);
    // CloseHandle stands first so that it runs even after a failure; the handle shares nothing, so
    // leaving it open would block the rename and the delete.
    ok = CloseHandle(file) && ok;
    // A reader of the profile functions holds the file open for a moment, without sharing
    // its deletion; the rename then fails until it is done.
    for (int attempt = 0; ok; ++attempt) {
        if (MoveFileExA(temp.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD reason = GetLastError();
        const bool busy = reason == ERROR_SHARING_VIOLATION || reason == ERROR_ACCESS_DENIED ||
                          reason == ERROR_LOCK_VIOLATION;
        if (!busy || attempt >= 200) break;
        Sleep(10);
    }
    DeleteFileA(temp.c_str());
    return false;
}

#else

std::string TemporaryFileFor(const std::string& path) {
    return path + "." + std::to_string(::getpid()) + ".tmp";
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
    const std::string temp = TemporaryFileFor(path);
    struct stat old = {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // The umask trims the mode given to open, so the old bits are set explicitly, before the
    // rename makes the file visible under `path`.
    bool ok = !existed || ::fchmod(fd, old.st_mode & 07777) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        // Interrupted before writing anything: the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

#endif

}  // namespace strellix::platform
