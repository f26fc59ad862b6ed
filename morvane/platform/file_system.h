// The file-system calls of the converter's driver: the current and the program's own path,
// what a path names, creating folders, listing a folder and moving a file, each with the
// system's error code and text where the caller reports them.
//
// FileSystem is the small interface the driver works through, so that its path logic can be
// tested against a fake; SystemFileSystem() is the real one (the Windows "A" functions on
// Windows, POSIX calls elsewhere). Its member names avoid those that windows.h defines as
// macros (CreateDirectory, MoveFile). Paths are code page 1251 bytes, passed to the system as
// they are.
//
// Thread safety: the functions and the real file system may be called from any thread; the
// file system itself gives no ordering between threads.
#ifndef MORVANE_PLATFORM_FILE_SYSTEM_H_
#define MORVANE_PLATFORM_FILE_SYSTEM_H_

#include <optional>
#include <string>
#include <vector>

#include "morvane/platform/file_io.h"

namespace morvane {

// The process's current directory; empty when the system cannot tell it.
std::string CurrentDirectory();

// The full path of the running executable (Windows: at most 512 bytes, as the system gives
// it); empty when the system cannot tell it.
std::string ProgramPath();

// An error reported by the system: its code (GetLastError on Windows, errno elsewhere) and
// its text as SystemErrorText formats it.
struct SystemError {
    unsigned long code = 0;
    std::string text;
};

// The system's message for `code` followed by " (0x<code in hex>)", e.g. "Access is denied.
// (0x5)" on Windows or "Permission denied (0xd)" elsewhere; the system's line end is not part
// of it. Empty when the system has no message for the code, or when the message is longer
// than 1009 bytes.
std::string SystemErrorText(unsigned long code);

// kOther: something that is neither a regular file nor a folder (a device, a named pipe).
enum class PathKind { kMissing, kFile, kDirectory, kOther };

struct DirectoryEntry {
    std::string name;  // the name within the folder, no path
    bool isDirectory = false;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // What `path` names now; kMissing also when it cannot be examined.
    virtual PathKind Kind(const std::string& path) = 0;

    // Creates the folder `path` (its parent must exist). False when it could not be created,
    // also when it exists already.
    virtual bool MakeDirectory(const std::string& path) = 0;

    // The entries of folder `dir`, files and folders alike, "." and ".." included where the
    // system lists them. The order is the system's on Windows and by name (byte order)
    // elsewhere, so that a run is repeatable. False, with no entries, when the folder cannot
    // be listed.
    virtual bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries) = 0;

    // Moves the file `from` to `to`, replacing a file that is there; between volumes the file
    // is copied and the original deleted. Returns the system's error on failure, in which case
    // `from` is still in place (a copy may have been left at `to` if only the delete failed).
    virtual std::optional<SystemError> Move(const std::string& from, const std::string& to) = 0;

    // Gives the file `from` the second name `to` (LinkOrCopyFile: a hard link, or a whole
    // copy where the system cannot link), never replacing anything at `to` (kExists). On
    // kFailed `error` holds the system's error; nothing was made at `to`.
    virtual NewNameStatus AddName(const std::string& from, const std::string& to,
                                  SystemError& error) = 0;

    // Deletes the file `path`. Returns the system's error on failure.
    virtual std::optional<SystemError> Remove(const std::string& path) = 0;

protected:
    FileSystem() = default;
};

// The machine's real file system (a process-wide object).
FileSystem& SystemFileSystem();

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_SYSTEM_H_
