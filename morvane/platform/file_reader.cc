/*
 * Wraps one system file handle for sequential reading, once for Windows and once for POSIX. Open
 * gives up the held file only after the new one is accepted, so after a failed Open the earlier
 * file can still be read. Read advances the system's file position, and the destructor closes the
 * handle.
 */
#include "morvane/platform/file_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {

#ifdef _WIN32

FileReader::~FileReader() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

FileReadStatus FileReader::Open(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileReadStatus::kCannotOpen;
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = file;
    LARGE_INTEGER size{};
    sizeHint_ =
        GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0
            ? static_cast<std::uint64_t>(size.QuadPart)
            : 0;
    return FileReadStatus::kOk;
}

bool FileReader::Read(char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (handle_ == nullptr) return false;
    // ReadFile takes a 32-bit count: a plain cast would turn 4 GiB into 0 bytes, which looks like
    // the end of the file. Larger requests are cut to 1 GiB, and the caller reads on.
    const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, want, &read, nullptr)) return false;
    got = read;
    return true;
}

#else  // POSIX

FileReader::~FileReader() {
    if (fd_ >= 0) close(fd_);
}

FileReadStatus FileReader::Open(const std::string& path) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileReadStatus::kCannotOpen;
    struct stat info {};
    // On POSIX a folder opens for reading without error, so it is turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return FileReadStatus::kCannotOpen;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    sizeHint_ =
        S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return FileReadStatus::kOk;
}

bool FileReader::Read(char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (fd_ < 0) return false;
    for (;;) {
        const ssize_t n = read(fd_, buffer, size);
        // A count below size is not the end of the file; only 0 is.
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

#endif

}  // namespace morvane
