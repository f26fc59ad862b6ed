// What a conversion run takes from its surroundings: the path rules, the current directory,
// the program's own path, the time the run started, the file system and the most input the
// run may read.
//
// The program builds it from the system (FromSystem); tests give their own folders, time and
// a fake file system. A context is a plain value; the file system it points to must outlive
// it.
#ifndef MORVANE_DRIVER_DRIVER_CONTEXT_H_
#define MORVANE_DRIVER_DRIVER_CONTEXT_H_

#include <cstdint>
#include <string>

#include "morvane/platform/file_system.h"
#include "morvane/platform/local_time.h"
#include "morvane/platform/path.h"

namespace morvane {

// The most bytes the input files of one run may hold together in a 32-bit program: every file
// is read into memory and stays there until the run ends, and a 32-bit process has 2 GiB of
// address space (docs/morvane-user-guide.md tells how the figure was found).
constexpr std::uint64_t kLargestInput32 = std::uint64_t{512} << 20;

struct DriverContext {
    PathStyle style = kNativePathStyle;
    // The most bytes the run's input files may hold together; a file that would pass it is
    // refused before it is read, and the run then changes no file. 0: no limit (64-bit builds).
    std::uint64_t largestInput = sizeof(void*) == 4 ? kLargestInput32 : 0;
    std::string currentDirectory;
    std::string programPath;  // the executable's full path
    LocalTime startTime;
    FileSystem* fileSystem = &SystemFileSystem();

    // The running process: its current directory, its executable, the local time now and the
    // real file system.
    static DriverContext FromSystem();

    // The folder of the executable: programPath up to, not including, its last separator; the
    // current directory when the program's path is not known.
    std::string ProgramDirectory() const;

    // The current-directory rule: a full path unchanged, otherwise combined with (and made
    // canonical under) the current directory.
    std::string MakeAbsolute(const std::string& path) const;

    // The program-directory rule: a full path unchanged, otherwise the program directory, a
    // separator and the path.
    std::string FromProgramDirectory(const std::string& path) const;

    // True when FromProgramDirectory(path) names an existing folder.
    bool IsDirectory(const std::string& path) const;
};

}  // namespace morvane

#endif  // MORVANE_DRIVER_DRIVER_CONTEXT_H_
