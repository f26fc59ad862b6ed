#include "morvane/platform/file_io.h"

#include <algorithm>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace morvane {
namespace {

// A name for the temporary file beside the target that no other writer uses at the same time.
std::string TemporaryNameFor(const std::string& target, unsigned long processId) {
    static std::atomic<unsigned> counter{0};
    return target + "." + std::to_string(processId) + "-" + std::to_string(counter++) + ".tmp";
}

constexpr int kTemporaryNameAttempts = 100;

}  // namespace

#ifdef _WIN32

FileReadStatus ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileReadStatus::kCannotOpen;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        contents.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            CloseHandle(file);
            contents.clear();
            return FileReadStatus::kCannotRead;
        }
        if (got == 0) break;
        contents.append(chunk, got);
    }
    CloseHandle(file);
    return FileReadStatus::kOk;
}

FileWriteStatus WriteFileAtomically(const std::string& path, std::string_view contents) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return FileWriteStatus::kCannotCreate;
    }
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = TemporaryNameFor(path, GetCurrentProcessId());
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return FileWriteStatus::kCannotCreate;

    bool written = true;
    std::size_t done = 0;
    while (written && done < contents.size()) {
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        DWORD put = 0;
        written = WriteFile(file, contents.data() + done, want, &put, nullptr) && put > 0;
        done += put;
    }
    written = written && FlushFileBuffers(file);
    written = CloseHandle(file) && written;
    if (!written) {
        DeleteFileA(temporary.c_str());
        return FileWriteStatus::kCannotWrite;
    }
    if (!MoveFileExA(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return FileWriteStatus::kCannotCreate;
    }
    return FileWriteStatus::kOk;
}

#else  // POSIX

FileReadStatus ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileReadStatus::kCannotOpen;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return FileReadStatus::kCannotOpen;
    }
    // One byte more than the size, so a regular file is usually read in one call plus the
    // call that sees its end.
    std::size_t used = 0;
    contents.resize(std::max<std::size_t>(S_ISREG(info.st_mode) ? info.st_size + 1 : 0, 1 << 16));
    for (;;) {
        if (used == contents.size()) contents.resize(contents.size() * 2);
        const ssize_t got = read(fd, &contents[used], contents.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            close(fd);
            contents.clear();
            return FileReadStatus::kCannotRead;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    close(fd);
    contents.resize(used);
    return FileReadStatus::kOk;
}

namespace {

// The file a path names, following symbolic links, so that replacing it keeps the link.
std::string ResolveLinks(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        char buffer[PATH_MAX];
        const ssize_t size = readlink(current.c_str(), buffer, sizeof buffer);
        if (size < 0 || static_cast<std::size_t>(size) >= sizeof buffer) return current;
        std::string next(buffer, static_cast<std::size_t>(size));
        if (next.empty() || next[0] != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        }
        current = std::move(next);
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    }
    return current;
}

bool WriteAll(int fd, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t put = write(fd, contents.data() + done, contents.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

FileWriteStatus WriteFileAtomically(const std::string& path, std::string_view contents) {
    const std::string target = ResolveLinks(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && (S_ISDIR(existing.st_mode) || access(target.c_str(), W_OK) != 0)) {
        return FileWriteStatus::kCannotCreate;
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = TemporaryNameFor(target, static_cast<unsigned long>(getpid()));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || (errno != EEXIST && errno != EINTR)) break;
    }
    if (fd < 0) return FileWriteStatus::kCannotCreate;

    if (exists && fchmod(fd, existing.st_mode & 07777) != 0) {
        // The new file then has the default permissions; its content matters more.
    }
    bool written = WriteAll(fd, contents) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(temporary.c_str());
        return FileWriteStatus::kCannotWrite;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return FileWriteStatus::kCannotCreate;
    }
    return FileWriteStatus::kOk;
}

#endif

}  // namespace morvane
