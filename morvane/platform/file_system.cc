/*
 * Answers questions about paths and carries out moves, second names and deletions with the Windows
 * "A" calls or with POSIX ones. The two platform classes share AddName through a common base, and
 * SystemFileSystem hands out one instance that has no data members. When a move, deletion or new
 * name fails, the system's code is saved before SystemErrorText turns it into text, so both
 * describe the same error. Path queries with a growing buffer repeat the system call until the
 * result fits.
 */
#include "morvane/platform/file_system.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#endif

namespace morvane {
namespace {

// The longest system message that is reported; longer ones are left out (the whole text, with
// the code appended, must fit a 1024-byte buffer).
constexpr std::size_t kLongestMessage = 1023 - 14;

std::string WithCode(std::string message, unsigned long code) {
    // A 64-bit code takes at most 21 characters: " (0x", sixteen digits and ")". A 32-bit code
    // takes at most 13, so a message of 1009 bytes grows to 1022.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " (0x%lx)", code);
    return message + suffix;
}

// What the file systems of both platforms share.
class LocalFileSystem : public FileSystem {
public:
    NewNameStatus AddName(const std::string& from, const std::string& to,
                          SystemError& error) override {
        unsigned long code = 0;
        const NewNameStatus status = LinkOrCopyFile(from, to, code);
        // Only kFailed sets error; after any other status it holds what the caller put there.
        if (status == NewNameStatus::kFailed) error = SystemError{code, SystemErrorText(code)};
        return status;
    }
};

}  // namespace

#ifdef _WIN32

std::string CurrentDirectory() {
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), &buffer[0]);
        if (length == 0) return std::string();
        // On success the length leaves out the terminator and is below the buffer size; otherwise
        // it is the size needed.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // A path of 300 characters reports 301 and the buffer becomes 302. The loop asks again,
        // since another thread may have changed the directory meanwhile.
        buffer.resize(length + 1);
    }
}

std::string ProgramPath() {
    char buffer[512];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A path that does not fit is cut and reported as 512, so a full buffer counts as failure and
    // the longest path returned has 511 bytes.
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

std::string SystemErrorText(unsigned long code) {
    // Inserts such as "%1" are left as they stand: the caller has no arguments to give them.
    char* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in message, so the
    // pointer's own address is passed under a cast. LocalFree below releases it.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    std::string text;
    if (length >= 2 && length <= kLongestMessage) {
        // The system ends its messages with "\r\n".
        text = WithCode(std::string(message, length - 2), code);
    }
    if (message != nullptr) LocalFree(message);
    return text;
}

namespace {

class WindowsFileSystem : public LocalFileSystem {
public:
    PathKind Kind(const std::string& path) override {
        // The attributes are only asked whether this is a folder, so kOther is not returned on
        // Windows.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kFile;
    }

    bool MakeDirectory(const std::string& path) override {
        return CreateDirectoryA(path.c_str(), nullptr) != 0;
    }

    bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries) override {
        entries.clear();
        WIN32_FIND_DATAA found;
        // The search takes a pattern: "out" gives "out\*" and "C:\" gives "C:\*". An empty name
        // gives "*", the current folder, where an added backslash would list the drive's root.
        const std::string pattern =
            dir.empty() || dir.back() == '\\' || dir.back() == '/' ? dir + "*" : dir + "\\*";
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return false;
        do {
            entries.push_back(
                {found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return true;
    }

    std::optional<SystemError> Move(const std::string& from, const std::string& to) override {
        if (MoveFileExA(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            return std::nullopt;
        }
        // Read at once, because the calls that fetch the message may change the last error.
        const DWORD code = GetLastError();
        return SystemError{code, SystemErrorText(code)};
    }

    std::optional<SystemError> Remove(const std::string& path) override {
        if (DeleteFileA(path.c_str())) return std::nullopt;
        DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // Access is also denied for folders and for lack of rights, so the second attempt is made
        // only for a file that carries the read-only attribute.
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (RemoveReadOnly(path, attributes, code)) return std::nullopt;
        }
        return SystemError{code, SystemErrorText(code)};
    }

private:
    // A read-only file is removed as a move would remove it. The attribute belongs to the
    // file, not to the name: the file's other names (the original, when `path` is its backup)
    // keep it, set again through a handle that stays open while the name goes.
    static bool RemoveReadOnly(const std::string& path, DWORD attributes, DWORD& code) {
        // The handle asks for attribute access only and shares deletion, without which DeleteFileA
        // would be refused while it is open.
        HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        // The code is left alone, so the caller reports the first refusal.
        if (file == INVALID_HANDLE_VALUE) return false;
        bool removed = false;
        if (SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
            removed = DeleteFileA(path.c_str()) != 0;
            if (!removed) code = GetLastError();
            // Runs after a failed deletion too, so the attribute comes back either way. The handle
            // still reaches the file when the name is gone, and the file times are written back as
            // read.
            FILE_BASIC_INFO info{};
            if (GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) {
                info.FileAttributes = attributes;
                SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
            }
        }
        CloseHandle(file);
        return removed;
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static WindowsFileSystem fileSystem;
    return fileSystem;
}

#else  // POSIX

std::string CurrentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(&buffer[0], buffer.size()) != nullptr) {
            // The string still has the buffer's full size, so it is cut at the terminator getcwd
            // wrote.
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        // Only a buffer that is too small is worth another try. Sizes double from 256; 1048576
        // still passes the test, so 2097152 is the last one tried.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramPath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (length < 0) return std::string();
        // readlink cuts silently and writes no terminator, so a completely filled buffer may hold
        // a shortened path and is doubled.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string SystemErrorText(unsigned long code) {
    // The process keeps the "C" locale, so the message is the system's English one.
    const char* message = std::strerror(static_cast<int>(code));
    if (message == nullptr) return std::string();
    const std::string text(message);
    if (text.empty() || text.size() > kLongestMessage) return std::string();
    return WithCode(text, code);
}

namespace {

SystemError LastError(int fallback) {
    // The callers set errno to 0 before each step, so a value found here belongs to that step. A
    // failure that set none gets the fallback, as code 0 would read as success.
    const int code = errno != 0 ? errno : fallback;
    return SystemError{static_cast<unsigned long>(code),
                       SystemErrorText(static_cast<unsigned long>(code))};
}

class PosixFileSystem : public LocalFileSystem {
public:
    PathKind Kind(const std::string& path) override {
        struct stat info {};
        // stat follows links: a link to a folder is a folder, and a link whose target is gone is
        // missing.
        if (stat(path.c_str(), &info) != 0) return PathKind::kMissing;
        if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
        return S_ISREG(info.st_mode) ? PathKind::kFile : PathKind::kOther;
    }

    bool MakeDirectory(const std::string& path) override { return mkdir(path.c_str(), 0777) == 0; }

    bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries) override {
        entries.clear();
        DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
        if (stream == nullptr) return false;
        while (const dirent* entry = readdir(stream)) {
            DirectoryEntry item{entry->d_name, false};
            if (entry->d_type == DT_DIR) {
                item.isDirectory = true;
            } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                // Follow links and ask when the listing does not tell, as the system's file
                // attributes would.
                item.isDirectory = Kind(dir + "/" + item.name) == PathKind::kDirectory;
            }
            entries.push_back(std::move(item));
        }
        closedir(stream);
        std::sort(entries.begin(), entries.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
        return true;
    }

    std::optional<SystemError> Move(const std::string& from, const std::string& to) override {
        errno = 0;
        if (rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
        // Only EXDEV, a rename across file systems, leads to the copy; other errors are final.
        if (errno != EXDEV) return LastError(EIO);

        // Another volume: copy, then delete the original.
        std::string contents;
        errno = 0;
        // The status tells no system code, so the error is taken from errno. The whole file is
        // held in memory for the copy.
        if (ReadWholeFile(from, contents) != FileReadStatus::kOk) return LastError(EIO);
        errno = 0;
        if (WriteFileAtomically(to, contents) != FileWriteStatus::kOk) return LastError(EIO);
        errno = 0;
        // The original goes last, once its copy is complete, so an earlier failure costs no data.
        if (unlink(from.c_str()) != 0) return LastError(EIO);
        return std::nullopt;
    }

    std::optional<SystemError> Remove(const std::string& path) override {
        errno = 0;
        // POSIX looks at the folder's permissions here, not the file's, so read-only files need no
        // second attempt as on Windows.
        if (unlink(path.c_str()) == 0) return std::nullopt;
        return LastError(EIO);
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}

#endif

}  // namespace morvane
