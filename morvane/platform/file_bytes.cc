#include "morvane/platform/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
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
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      guard_(std::exchange(other.guard_, -1)),
      sizeAtRead_(other.sizeAtRead_),
      changedAtRead_(other.changedAtRead_) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, "");
        size_ = std::exchange(other.size_, 0);
        text_ = std::move(other.text_);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
        fd_ = std::exchange(other.fd_, -1);
        guard_ = std::exchange(other.guard_, -1);
        sizeAtRead_ = other.sizeAtRead_;
        changedAtRead_ = other.changedAtRead_;
    }
    return *this;
}

#ifdef _WIN32

bool FileBytes::Unchanged() const { return true; }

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

// ---- Mapped files that another program may cut short.
//
// Reading a page of a mapping beyond the end of its file raises SIGBUS. The handler looks the
// address up among the mappings of files in use; for one of them it maps an empty page over
// the lost one, notes the loss and lets the reading go on (it reads NUL bytes), so the run can
// end with an error instead of a crash. Faults elsewhere are handed to the handler that was
// there before. The table has a fixed size and is read with plain atomic loads, as a signal
// handler may do nothing more.
struct Guard {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};  // 0: the entry is free
    std::atomic<bool> lost{false};
};
constexpr int kGuards = 32;
Guard gGuards[kGuards];
std::uintptr_t gPageSize = 4096;
struct sigaction gEarlierBusAction;
bool gHandlerInstalled = false;
std::mutex gGuardsMutex;  // taking and giving back entries, installing the handler

void OnBusError(int /*signal*/, siginfo_t* info, void* /*context*/) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard& guard : gGuards) {
        const std::uintptr_t end = guard.end.load(std::memory_order_acquire);
        if (end == 0 || address < guard.begin.load(std::memory_order_acquire) || address >= end) {
            continue;
        }
        void* page = reinterpret_cast<void*>(address & ~(gPageSize - 1));
        if (mmap(page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            guard.lost.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not a page of ours: the fault happens again, handled as before.
    sigaction(SIGBUS, &gEarlierBusAction, nullptr);
}

// An entry for the mapping [data, data + size), or -1 when none can be had (then the file is
// read instead).
int TakeGuard(const char* data, std::size_t size) {
    const std::lock_guard<std::mutex> lock(gGuardsMutex);
    if (!gHandlerInstalled) {
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0) gPageSize = static_cast<std::uintptr_t>(page);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGBUS, &action, &gEarlierBusAction) != 0) return -1;
        gHandlerInstalled = true;
    }
    for (int i = 0; i < kGuards; ++i) {
        if (gGuards[i].end.load(std::memory_order_acquire) != 0) continue;
        gGuards[i].lost.store(false, std::memory_order_release);
        gGuards[i].begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
        gGuards[i].end.store(reinterpret_cast<std::uintptr_t>(data) + size,
                             std::memory_order_release);
        return i;
    }
    return -1;
}

void GiveGuardBack(int guard) {
    const std::lock_guard<std::mutex> lock(gGuardsMutex);
    gGuards[guard].end.store(0, std::memory_order_release);
    gGuards[guard].begin.store(0, std::memory_order_release);
}

long long ChangeTime(const struct stat& info) {
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

}  // namespace

bool FileBytes::Unchanged() const {
    if (fd_ < 0) return true;
    if (guard_ >= 0 && gGuards[guard_].lost.load(std::memory_order_acquire)) return false;
    struct stat info {};
    return fstat(fd_, &info) == 0 && static_cast<long long>(info.st_size) == sizeAtRead_ &&
           ChangeTime(info) == changedAtRead_;
}

void FileBytes::Release() noexcept {
    if (guard_ >= 0) GiveGuardBack(guard_);
    guard_ = -1;
    if (mappedSize_ != 0) munmap(const_cast<char*>(data_), mappedSize_);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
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
    // The file's own pages when it can be mapped and guarded.
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
        const int guard = TakeGuard(static_cast<const char*>(mapped), size);
        if (guard >= 0) {
            bytes.data_ = static_cast<const char*>(mapped);
            bytes.size_ = size;
            bytes.mappedSize_ = size;
            bytes.fd_ = fd;
            bytes.guard_ = guard;
            bytes.sizeAtRead_ = static_cast<long long>(info.st_size);
            bytes.changedAtRead_ = ChangeTime(info);
            if (onPiece) {
                for (std::size_t at = 0; at < size; at += kPiece) {
                    onPiece(bytes.View().substr(at, kPiece));
                }
            }
            return FileReadStatus::kOk;
        }
        munmap(mapped, size);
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
