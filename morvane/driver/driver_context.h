// What a conversion run takes from its surroundings: the path rules, the current directory,
// the program's own path, the time the run started and the file system.
//
// The program builds it from the system (FromSystem); tests give their own folders, time and
// a fake file system. A context is a plain value; the file system it points to must outlive
// it.
#ifndef MORVANE_DRIVER_DRIVER_CONTEXT_H_
#define MORVANE_DRIVER_DRIVER_CONTEXT_H_

#include <string>

#include "morvane/platform/file_system.h"
#include "morvane/platform/local_time.h"
#include "morvane/platform/path.h"

struct DriverContext {
    morvane::PathStyle style = morvane::kNativePathStyle;
    std::string currentDirectory;
    std::string programPath;  // the executable's full path
    morvane::LocalTime startTime;
    morvane::FileSystem* fileSystem = &morvane::SystemFileSystem();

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

#endif  // MORVANE_DRIVER_DRIVER_CONTEXT_H_
