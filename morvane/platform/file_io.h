// Reading a whole file and replacing a file atomically.
//
// Paths are code page 1251 bytes (on Windows they go to the "A" functions, elsewhere to the
// system as they are). Any thread may call these functions; two calls writing the same
// target at once leave one of the two contents, never a mixture.
#ifndef MORVANE_PLATFORM_FILE_IO_H_
#define MORVANE_PLATFORM_FILE_IO_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

enum class FileReadStatus {
    kOk,
    kCannotOpen,  // missing, not a regular file, or no permission
    kCannotRead,  // opened, but reading failed part way
};

// Reads the whole file at `path`, bytes unchanged, into `contents`. On failure `contents` is
// left empty.
FileReadStatus ReadWholeFile(const std::string& path, std::string& contents);

enum class FileWriteStatus {
    kOk,
    kCannotCreate,  // the file could not be created or replaced; nothing was created
    kCannotWrite,   // writing the content failed (e.g. disk full); nothing was created
};

// Replaces the file at `path` by `contents`, or creates it.
//
// A regular file (or a new one) is replaced atomically: the content goes first to a new
// temporary file in the same folder, which is then renamed over the target, so the target is
// always either its old content or the whole new one, also after a crash. On failure the
// temporary file is removed and the target is left as it was. The new file keeps the replaced
// file's permission bits and, where the system lets the process set them (POSIX: as root),
// its owner and group. A symbolic link is followed: the file it points to is replaced and the
// link stays a link.
//
// A target that exists but is not a regular file (a device such as /dev/null or NUL, a named
// pipe, a terminal) is written in place: opened as it is and written, without a temporary
// file (a named pipe waits for its reader). /dev/stdout, /dev/stderr and /dev/fd/N (POSIX)
// are written to the process's own descriptor, after what it has already printed there.
//
// An existing target that may not be written (read-only) is not replaced (kCannotCreate).
//
// Temporary files are named TemporaryPrefixFor(target) + "<process id>-<n>.tmp". Before
// writing, those that an earlier writer of the same target left behind (a crashed run: its
// process is no longer running) are removed. On POSIX a folder is looked through once per
// process, at its first write, so writing many files into one folder stays linear in their
// number; a temporary file that appears in it later is left for the next run.
FileWriteStatus WriteFileAtomically(const std::string& path, std::string_view contents);

// A content produced piece by piece: called once with a function that writes one piece and
// returns false when writing failed; returns false when a write failed (it should stop then).
using FileContent = std::function<bool(const std::function<bool(std::string_view)>& write)>;

// The same, with the content handed over in pieces as `content` produces it, so a large
// content never has to be held whole. The target still gets the whole content or none of it.
FileWriteStatus WriteFileAtomically(const std::string& path, const FileContent& content);

// Replacements of several files whose contents go to the disk together: one flush for all of
// them instead of one for each, which a run over thousands of small files would otherwise
// spend most of its time waiting for. Each file keeps the guarantees of WriteFileAtomically.
//
//   Stage every file (its content goes to its temporary file), Flush once, then Commit each
//   in turn (its temporary file replaces the target).
//
// A target that is not a regular file (a device, a pipe, /dev/stdout) is written when it is
// committed, its content made then. Whatever has not been committed when the object goes is
// removed: no temporary file is left. On Windows each file is flushed when it is staged.
// One thread.
class StagedWrites {
public:
    StagedWrites() = default;
    ~StagedWrites();
    StagedWrites(const StagedWrites&) = delete;
    StagedWrites& operator=(const StagedWrites&) = delete;

    // Writes the content for `path` to its temporary file (the errors of WriteFileAtomically:
    // kCannotCreate, kCannotWrite, with nothing left behind). The staged files are numbered
    // from 0 in the order of their successful Stage calls.
    FileWriteStatus Stage(const std::string& path, FileContent content);
    // Puts the contents of every staged file on the disk; false when that failed.
    bool Flush();
    // Replaces the target of staged file `index` (after Flush): kOk, or kCannotCreate (the
    // temporary file is removed, the target left as it was); an in-place target may also
    // give kCannotWrite.
    FileWriteStatus Commit(std::size_t index);

private:
    struct Entry {
        std::string path;       // as given
        std::string target;     // the file links lead to
        std::string temporary;  // empty for an in-place target, and once committed
        FileContent content;    // an in-place target's, until committed
    };
    std::vector<Entry> entries_;
};

// The start of the name of every temporary file made for `target`: the target's own path
// followed by ".morvane-".
std::string TemporaryPrefixFor(const std::string& target);

enum class NewNameStatus {
    kOk,
    kExists,  // a file (or anything else) is already there; nothing was changed
    kFailed,  // nothing was made at `to`; `errorCode` holds the system's code
};

// Gives the file `from` a second name `to` without ever replacing anything at `to`: a hard
// link where the system can make one, otherwise a full copy (with the original's permission
// bits) written under a temporary name and only then given the name `to`, so `to` never names
// a partial copy. The original is not changed.
NewNameStatus LinkOrCopyFile(const std::string& from, const std::string& to,
                             unsigned long& errorCode);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_IO_H_
