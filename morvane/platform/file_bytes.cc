#include "morvane/platform/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {

FileBytes::FileBytes(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {
    data_ = text_->data();
    size_ = text_->size();
}

FileBytes::~FileBytes() { Release(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, "")),
      size_(std::exchange(other.size_, 0)),
      text_(std::move(other.text_)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, "");
        size_ = std::exchange(other.size_, 0);
        text_ = std::move(other.text_);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
    }
    return *this;
}

#ifdef _WIN32

void FileBytes::Release() noexcept {
    text_.reset();
    data_ = "";
    size_ = 0;
}

FileReadStatus ReadFileBytes(const std::string& path, FileBytes& bytes,
                             const std::function<void(std::string_view)>& onPiece) {
    std::string text;
    const FileReadStatus status = ReadWholeFile(path, text);
    bytes = FileBytes(std::move(text));
    if (onPiece) onPiece(bytes.View());
    return status;
}

#else

namespace {

// Below this a file is read as ReadWholeFile reads it: mapping costs more than it saves.
constexpr std::size_t kSmallestMapped = std::size_t{1} << 20;
// Read in pieces this large, so each is still in the cache when onPiece sees it.
constexpr std::size_t kPiece = std::size_t{256} << 10;

// A writable block of `size` bytes with its pages already in place, or nullptr.
char* MapBlock(std::size_t size) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<char*>(block);
}

}  // namespace

void FileBytes::Release() noexcept {
    if (mappedSize_ != 0) munmap(const_cast<char*>(data_), mappedSize_);
    mappedSize_ = 0;
    text_.reset();
    data_ = "";
    size_ = 0;
}

FileReadStatus ReadFileBytes(const std::string& path, FileBytes& bytes,
                             const std::function<void(std::string_view)>& onPiece) {
    bytes = FileBytes();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) < kSmallestMapped) {
        std::string text;
        const FileReadStatus status = ReadWholeFile(path, text);
        bytes = FileBytes(std::move(text));
        if (onPiece) onPiece(bytes.View());
        return status;
    }
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileReadStatus::kCannotOpen;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileReadStatus::kCannotOpen;
    }
    // One byte more than the size, so that a file that grew since is still seen whole: the
    // block is then made larger.
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    char* block = MapBlock(capacity);
    std::size_t used = 0;
    bool failed = block == nullptr;
    while (!failed) {
        if (used == capacity) {
            char* larger = MapBlock(capacity * 2);
            if (larger == nullptr) {
                failed = true;
                break;
            }
            std::memcpy(larger, block, used);
            munmap(block, capacity);
            block = larger;
            capacity *= 2;
        }
        const std::size_t want = std::min(capacity - used, kPiece);
        const ssize_t got = read(fd, block + used, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
        } else if (got == 0) {
            break;
        } else {
            if (onPiece) onPiece(std::string_view(block + used, static_cast<std::size_t>(got)));
            used += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    if (failed) {
        if (block != nullptr) munmap(block, capacity);
        return FileReadStatus::kCannotRead;
    }
    bytes.data_ = block;
    bytes.size_ = used;
    bytes.mappedSize_ = capacity;
    return FileReadStatus::kOk;
}

#endif

}  // namespace morvane
