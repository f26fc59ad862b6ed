// Reading a whole file and replacing a file atomically.
//
// Paths are code page 1251 bytes (on Windows they go to the "A" functions, elsewhere to the
// system as they are). Any thread may call these functions; two calls writing the same
// target at once leave one of the two contents, never a mixture.
#ifndef MORVANE_PLATFORM_FILE_IO_H_
#define MORVANE_PLATFORM_FILE_IO_H_

#include <string>
#include <string_view>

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

// Replaces the file at `path` by `contents`, or creates it. The content goes first to a new
// temporary file in the same folder, which is then renamed over the target, so the target is
// always either its old content or the whole new one, also after a crash. On failure the
// temporary file is removed and the target is left as it was.
//
// An existing target that may not be written (read-only) is not replaced (kCannotCreate). On
// POSIX systems the new file keeps the permission bits of the file it replaces, and a
// symbolic link is followed: the file it points to is replaced.
FileWriteStatus WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_IO_H_
