#include "morvane/platform/file_io.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "morvane/platform/file_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#endif

namespace morvane {
namespace {

// A name for the temporary file beside the target that no other writer uses at the same time;
// the process id in it tells a later run whether its writer is still at work.
std::string TemporaryNameFor(const std::string& target, unsigned long processId) {
    static std::atomic<unsigned> counter{0};
    return TemporaryPrefixFor(target) + std::to_string(processId) + "-" +
           std::to_string(counter++) + ".tmp";
}

// The process id in a temporary file's name after its prefix ("<id>-<n>.tmp"); 0 when the
// rest of the name is not of that form.
unsigned long WriterOfTemporary(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() < 4 ||
        rest.substr(rest.size() - 4) != ".tmp") {
        return 0;
    }
    unsigned long id = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9' || id > 100000000ul) return 0;
        id = id * 10 + static_cast<unsigned long>(c - '0');
    }
    for (const char c : rest.substr(dash + 1, rest.size() - 4 - dash - 1)) {
        if (c < '0' || c > '9') return 0;
    }
    return id;
}

constexpr int kTemporaryNameAttempts = 100;

}  // namespace

std::string TemporaryPrefixFor(const std::string& target) { return target + ".morvane-"; }

FileReadStatus ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    FileReader reader;
    const FileReadStatus opened = reader.Open(path);
    if (opened != FileReadStatus::kOk) return opened;
    // One byte more than the size, so a regular file is usually read in one call plus the
    // call that sees its end; no more, since an image holds the block as long as it lives.
    const std::uint64_t size = reader.SizeHint();
    std::size_t used = 0;
    contents.resize(size > 0 && size < SIZE_MAX ? static_cast<std::size_t>(size) + 1 : 1 << 16);
    for (;;) {
        if (used == contents.size()) contents.resize(contents.size() * 2);
        std::size_t got = 0;
        if (!reader.Read(&contents[used], contents.size() - used, got)) {
            contents.clear();
            return FileReadStatus::kCannotRead;
        }
        if (got == 0) break;
        used += got;
    }
    contents.resize(used);
    return FileReadStatus::kOk;
}

#ifdef _WIN32

namespace {

bool WriteAllTo(HANDLE file, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(file, contents.data() + done, want, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

bool WriteAllTo(HANDLE file, const FileContent& content) {
    return content([file](std::string_view block) { return WriteAllTo(file, block); });
}

// The folder part of a path, with its separator, or empty.
std::string FolderWithSeparator(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ProcessIsRunning(unsigned long id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void RemoveStaleTemporaries(const std::string& target) {
    const std::string prefix = TemporaryPrefixFor(target);
    const std::string folder = FolderWithSeparator(target);
    const std::string namePrefix = prefix.substr(folder.size());
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((prefix + "*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        const unsigned long writer =
            WriterOfTemporary(std::string_view(name).substr(namePrefix.size()));
        if (writer == 0 || writer == GetCurrentProcessId() || ProcessIsRunning(writer)) continue;
        DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Devices (NUL, CON, COM1, ...) and pipes are written as they are: a temporary file renamed
// over them would fail or replace them. kOk with `handled` false when `path` is a disk file
// or does not exist.
FileWriteStatus WriteInPlaceIfNotDisk(const std::string& path, const FileContent& contents,
                                      bool& handled) {
    handled = false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileWriteStatus::kOk;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        CloseHandle(file);
        return FileWriteStatus::kOk;
    }
    handled = true;
    const bool written = WriteAllTo(file, contents);
    CloseHandle(file);
    return written ? FileWriteStatus::kOk : FileWriteStatus::kCannotWrite;
}

}  // namespace

namespace {

// True when `path` opens as something other than a disk file (NUL, CON, a pipe): it is
// written where it is.
bool WrittenInPlace(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return !disk;
}

FileWriteStatus WriteInPlace(const std::string& path, const FileContent& contents) {
    bool handled = false;
    const FileWriteStatus status = WriteInPlaceIfNotDisk(path, contents, handled);
    return handled ? status : FileWriteStatus::kCannotCreate;
}

// Writes `contents` to a new temporary file beside `path`; on Windows the content is always
// on the disk on return (no call flushes several files at once). Sets `target` (`path`) and
// `temporary`; on failure nothing is left.
FileWriteStatus WriteTemporary(const std::string& path, const FileContent& contents, bool /*flush*/,
                               std::string& target, std::string& temporary) {
    target = path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return FileWriteStatus::kCannotCreate;
    }
    RemoveStaleTemporaries(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = TemporaryNameFor(path, GetCurrentProcessId());
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return FileWriteStatus::kCannotCreate;

    bool written = WriteAllTo(file, contents) && FlushFileBuffers(file);
    written = CloseHandle(file) && written;
    if (!written) {
        DeleteFileA(temporary.c_str());
        return FileWriteStatus::kCannotWrite;
    }
    return FileWriteStatus::kOk;
}

FileWriteStatus PutInPlace(const std::string& temporary, const std::string& target) {
    if (!MoveFileExA(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return FileWriteStatus::kCannotCreate;
    }
    return FileWriteStatus::kOk;
}

void RemoveTemporary(const std::string& temporary) { DeleteFileA(temporary.c_str()); }

bool FlushTemporaries(const std::vector<std::string>& /*temporaries*/) {
    return true;  // each was flushed when it was written
}

}  // namespace

FileWriteStatus WriteFileAtomically(const std::string& path, const FileContent& contents) {
    bool inPlace = false;
    const FileWriteStatus special = WriteInPlaceIfNotDisk(path, contents, inPlace);
    if (inPlace) return special;
    std::string target;
    std::string temporary;
    const FileWriteStatus status = WriteTemporary(path, contents, true, target, temporary);
    if (status != FileWriteStatus::kOk) return status;
    return PutInPlace(temporary, target);
}

NewNameStatus LinkOrCopyFile(const std::string& from, const std::string& to,
                             unsigned long& errorCode) {
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) return NewNameStatus::kOk;
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return NewNameStatus::kExists;
    if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES) return NewNameStatus::kExists;

    // No link here (another volume, a file system without links): a copy under a temporary
    // name, then the final name, which is never taken from another file.
    std::string temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = TemporaryNameFor(to, GetCurrentProcessId());
        if (CopyFileA(from.c_str(), temporary.c_str(), TRUE)) break;
        code = GetLastError();
        temporary.clear();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
    if (temporary.empty()) {
        errorCode = code;
        return NewNameStatus::kFailed;
    }
    if (MoveFileExA(temporary.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return NewNameStatus::kOk;
    }
    code = GetLastError();
    DeleteFileA(temporary.c_str());
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return NewNameStatus::kExists;
    errorCode = code;
    return NewNameStatus::kFailed;
}

#else  // POSIX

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

bool WriteAll(int fd, const FileContent& content) {
    return content([fd](std::string_view block) { return WriteAll(fd, block); });
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N stands for, when
// it is open; -1 for any other path. Opening such a name anew would start at the beginning of
// a redirected file (over what the program printed) or fail on a pipe.
int OwnDescriptorFor(const std::string& path) {
    int fd = -1;
    if (path == "/dev/stdout") {
        fd = 1;
    } else if (path == "/dev/stderr") {
        fd = 2;
    } else {
        for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
            if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
                path.size() > prefix.size() + 6) {
                continue;
            }
            fd = 0;
            for (std::size_t i = prefix.size(); i < path.size(); ++i) {
                if (path[i] < '0' || path[i] > '9') return -1;
                fd = fd * 10 + (path[i] - '0');
            }
        }
    }
    if (fd < 0 || fcntl(fd, F_GETFD) == -1) return -1;
    return fd;
}

// The names in each folder that may be temporary files of a writer, listed at the first
// write into the folder in this process: a run writing thousands of files into one folder
// lists it once, not once a file. A temporary file a crashed run left there exists before
// this run starts, so the first listing finds it.
class TemporaryNames {
public:
    // The names in `folder` that begin with `namePrefix`, taken out of the list.
    std::vector<std::string> Take(const std::string& folder, const std::string& namePrefix) {
        const std::lock_guard<std::mutex> hold(namesLock_);
        auto found = names_.find(folder);
        if (found == names_.end()) found = names_.emplace(folder, List(folder)).first;
        std::vector<std::string>& names = found->second;
        std::vector<std::string> taken;
        for (auto it = names.begin(); it != names.end();) {
            if (it->compare(0, namePrefix.size(), namePrefix) == 0) {
                taken.push_back(std::move(*it));
                it = names.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

private:
    static std::vector<std::string> List(const std::string& folder) {
        std::vector<std::string> names;
        DIR* stream = opendir(folder.c_str());
        if (stream == nullptr) return names;
        while (const dirent* entry = readdir(stream)) {
            const std::string_view name = entry->d_name;
            if (name.find(".morvane-") != std::string_view::npos && name.ends_with(".tmp")) {
                names.emplace_back(name);
            }
        }
        closedir(stream);
        return names;
    }

    std::mutex namesLock_;  // guards names_
    std::unordered_map<std::string, std::vector<std::string> > names_;
};

void RemoveStaleTemporaries(const std::string& target) {
    static TemporaryNames temporaryNames;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
    const std::string namePrefix =
        TemporaryPrefixFor(slash == std::string::npos ? target : target.substr(slash + 1));
    const unsigned long self = static_cast<unsigned long>(getpid());
    for (const std::string& name : temporaryNames.Take(folder, namePrefix)) {
        const unsigned long writer =
            WriterOfTemporary(std::string_view(name).substr(namePrefix.size()));
        if (writer == 0 || writer == self) continue;
        // EPERM: the process runs under another user; only a process that is gone is stale.
        if (kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH) continue;
        unlink((folder + name).c_str());
    }
}

}  // namespace

namespace {

// True when `path` is written where it is: the process's own descriptor, or something that
// exists and is neither a regular file nor a folder (a device, a named pipe, a socket).
bool WrittenInPlace(const std::string& path) {
    if (OwnDescriptorFor(path) >= 0) return true;
    struct stat existing {};
    return stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
           !S_ISDIR(existing.st_mode);
}

FileWriteStatus WriteInPlace(const std::string& path, const FileContent& contents) {
    if (const int own = OwnDescriptorFor(path); own >= 0) {
        return WriteAll(own, contents) ? FileWriteStatus::kOk : FileWriteStatus::kCannotWrite;
    }
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileWriteStatus::kCannotCreate;
    bool written = WriteAll(fd, contents);
    written = close(fd) == 0 && written;
    return written ? FileWriteStatus::kOk : FileWriteStatus::kCannotWrite;
}

// Writes `contents` to a new temporary file beside the regular file (or new file) `path`,
// with the old file's owner and mode; with `flush` the content is on the disk on return.
// Sets `target` (the file links lead to) and `temporary`; on failure nothing is left.
FileWriteStatus WriteTemporary(const std::string& path, const FileContent& contents, bool flush,
                               std::string& target, std::string& temporary) {
    // What is there, seen without following a link first: for a path that is no link (the
    // common case) that is also what the link's target would show, in one call.
    struct stat existing {};
    bool exists = lstat(path.c_str(), &existing) == 0;
    target = path;
    if (exists && S_ISLNK(existing.st_mode)) {
        target = ResolveLinks(path);
        exists = stat(target.c_str(), &existing) == 0;
    }
    if (exists && (S_ISDIR(existing.st_mode) || access(target.c_str(), W_OK) != 0)) {
        return FileWriteStatus::kCannotCreate;
    }
    RemoveStaleTemporaries(target);
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = TemporaryNameFor(target, static_cast<unsigned long>(getpid()));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || (errno != EEXIST && errno != EINTR)) break;
    }
    if (fd < 0) return FileWriteStatus::kCannotCreate;

    if (exists) {
        // The owner first: changing it may clear set-id bits that the mode then puts back.
        // Failures leave the writer's own owner and group, or the default permissions; the
        // content matters more.
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        }
        if (fchmod(fd, existing.st_mode & 07777) != 0) {
        }
    }
    bool written = WriteAll(fd, contents) && (!flush || fsync(fd) == 0);
    written = close(fd) == 0 && written;
    if (!written) {
        unlink(temporary.c_str());
        return FileWriteStatus::kCannotWrite;
    }
    return FileWriteStatus::kOk;
}

FileWriteStatus PutInPlace(const std::string& temporary, const std::string& target) {
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return FileWriteStatus::kCannotCreate;
    }
    return FileWriteStatus::kOk;
}

void RemoveTemporary(const std::string& temporary) { unlink(temporary.c_str()); }

// Opens `path` for reading (a file or a folder); -1 when that failed.
int OpenForReading(const std::string& path) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Puts the staged temporary files' contents on the disk. On Linux one call for each file
// system they are on, reached through the folders that hold them (a file lives on its
// folder's file system), so a run staging thousands of files into one folder opens that
// folder once, not each file; elsewhere one call for each file.
bool FlushTemporaries(const std::vector<std::string>& temporaries) {
    bool ok = true;
#ifdef __linux__
    std::unordered_set<std::string> folders;
    std::vector<dev_t> flushed;
    for (const std::string& temporary : temporaries) {
        const std::size_t slash = temporary.rfind('/');
        std::string folder = slash == std::string::npos ? "." : temporary.substr(0, slash + 1);
        if (!folders.insert(folder).second) continue;
        const int fd = OpenForReading(folder);
        if (fd < 0) return false;
        struct stat info {};
        if (fstat(fd, &info) != 0) {
            ok = false;
        } else if (std::find(flushed.begin(), flushed.end(), info.st_dev) == flushed.end()) {
            ok = syncfs(fd) == 0 && ok;
            flushed.push_back(info.st_dev);
        }
        close(fd);
    }
#else
    for (const std::string& temporary : temporaries) {
        const int fd = OpenForReading(temporary);
        if (fd < 0) return false;
        ok = fsync(fd) == 0 && ok;
        close(fd);
    }
#endif
    return ok;
}

}  // namespace

FileWriteStatus WriteFileAtomically(const std::string& path, const FileContent& contents) {
    if (WrittenInPlace(path)) return WriteInPlace(path, contents);
    std::string target;
    std::string temporary;
    const FileWriteStatus status = WriteTemporary(path, contents, true, target, temporary);
    if (status != FileWriteStatus::kOk) return status;
    return PutInPlace(temporary, target);
}

NewNameStatus LinkOrCopyFile(const std::string& from, const std::string& to,
                             unsigned long& errorCode) {
    // AT_SYMLINK_FOLLOW: a link to the file itself, not to a symbolic link that names it.
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return NewNameStatus::kOk;
    }
    if (errno == EEXIST) return NewNameStatus::kExists;

    // No link here (another volume, a file system without links): a copy under a temporary
    // name, then linked to the final name, which is never taken from another file.
    struct stat info {};
    std::string contents;
    if (stat(from.c_str(), &info) != 0 || ReadWholeFile(from, contents) != FileReadStatus::kOk) {
        errorCode = errno != 0 ? static_cast<unsigned long>(errno) : EIO;
        return NewNameStatus::kFailed;
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = TemporaryNameFor(to, static_cast<unsigned long>(getpid()));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || (errno != EEXIST && errno != EINTR)) break;
    }
    if (fd < 0) {
        errorCode = static_cast<unsigned long>(errno);
        return NewNameStatus::kFailed;
    }
    if (fchmod(fd, info.st_mode & 0777) != 0) {
        // The copy then keeps the owner-only permissions it was made with.
    }
    bool written = WriteAll(fd, contents) && fsync(fd) == 0;
    const int writeError = errno;
    written = close(fd) == 0 && written;
    NewNameStatus status = NewNameStatus::kOk;
    if (!written) {
        errorCode = static_cast<unsigned long>(writeError != 0 ? writeError : EIO);
        status = NewNameStatus::kFailed;
    } else if (link(temporary.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            status = NewNameStatus::kExists;
        } else {
            // A file system without links at all: a rename that cannot replace is not
            // available everywhere, so the name is checked just before.
            struct stat there {};
            if (lstat(to.c_str(), &there) == 0) {
                status = NewNameStatus::kExists;
            } else if (rename(temporary.c_str(), to.c_str()) != 0) {
                errorCode = static_cast<unsigned long>(errno);
                status = NewNameStatus::kFailed;
            }
        }
    }
    unlink(temporary.c_str());
    return status;
}

#endif

FileWriteStatus WriteFileAtomically(const std::string& path, std::string_view contents) {
    return WriteFileAtomically(
        path,
        [contents](const std::function<bool(std::string_view)>& write) { return write(contents); });
}

StagedWrites::~StagedWrites() {
    for (const Entry& entry : entries_) {
        if (!entry.temporary.empty()) RemoveTemporary(entry.temporary);
    }
}

FileWriteStatus StagedWrites::Stage(const std::string& path, FileContent content) {
    Entry entry;
    entry.path = path;
    if (WrittenInPlace(path)) {
        entry.content = std::move(content);
        entries_.push_back(std::move(entry));
        return FileWriteStatus::kOk;
    }
    const FileWriteStatus status =
        WriteTemporary(path, content, false, entry.target, entry.temporary);
    if (status == FileWriteStatus::kOk) entries_.push_back(std::move(entry));
    return status;
}

bool StagedWrites::Flush() {
    std::vector<std::string> temporaries;
    for (const Entry& entry : entries_) {
        if (!entry.temporary.empty()) temporaries.push_back(entry.temporary);
    }
    return FlushTemporaries(temporaries);
}

FileWriteStatus StagedWrites::Commit(std::size_t index) {
    Entry& entry = entries_.at(index);
    if (entry.temporary.empty()) {
        const FileContent content = std::move(entry.content);
        entry.content = nullptr;
        return content ? WriteInPlace(entry.path, content) : FileWriteStatus::kCannotCreate;
    }
    const std::string temporary = std::move(entry.temporary);
    entry.temporary.clear();
    return PutInPlace(temporary, entry.target);
}

}  // namespace morvane
