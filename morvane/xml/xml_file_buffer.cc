#include "morvane/xml/xml_file_buffer.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#endif

namespace morvane::xml {

#ifdef _WIN32

XmlFileBuffer::XmlFileBuffer(const std::string& path) {
    SetOk(false);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // An empty file cannot be mapped; a file of 4 GiB or more cannot be described by Size().
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || size == 0) {
        CloseHandle(file);
        return;
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        CloseHandle(file);
        return;
    }
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
        CloseHandle(mapping);
        CloseHandle(file);
        return;
    }
    file_ = file;
    mapping_ = mapping;
    view_ = view;
    SetData(static_cast<const char*>(view), static_cast<std::uint32_t>(size));
    SetOk(true);
}

XmlFileBuffer::~XmlFileBuffer() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (file_ != nullptr) CloseHandle(file_);
}

#else

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// A copy in memory rather than a mapping: a mapped file that another process truncates
// would kill this one on its next read, and scheme files are small.
XmlFileBuffer::XmlFileBuffer(const std::string& path) {
    SetOk(false);
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return;
    struct stat status {};
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uintmax_t>(status.st_size) > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = read(file.get(), bytes.get() + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) break;  // the file shrank since fstat: keep what it holds now
        got += static_cast<std::size_t>(n);
    }
    if (got == 0) return;
    bytes_ = std::move(bytes);
    SetData(bytes_.get(), static_cast<std::uint32_t>(got));
    SetOk(true);
}

XmlFileBuffer::~XmlFileBuffer() = default;

#endif

}  // namespace morvane::xml
