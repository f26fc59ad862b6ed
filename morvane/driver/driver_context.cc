/*
 * Resolves a run's paths against two bases, the current directory and the program's folder, and
 * fills a context from the running process.
 */
#include "morvane/driver/driver_context.h"

namespace morvane {

// The path style, the input limit and the file system keep their declared defaults.
DriverContext DriverContext::FromSystem() {
    DriverContext context;
    context.currentDirectory = CurrentDirectory();
    context.programPath = ProgramPath();
    context.startTime = LocalTimeNow();
    return context;
}

std::string DriverContext::ProgramDirectory() const {
    if (programPath.empty()) return currentDirectory;
    return morvane::DirectoryPart(programPath);
}

std::string DriverContext::MakeAbsolute(const std::string& path) const {
    if (IsFullPath(path, style)) return path;
    return morvane::CombinePath(currentDirectory, path, style);
}

// Joins by plain concatenation, not through CombinePath, so a ".." in the path stays as given.
std::string DriverContext::FromProgramDirectory(const std::string& path) const {
    if (IsFullPath(path, style)) return path;
    return ProgramDirectory() + PreferredSeparator(style) + path;
}

bool DriverContext::IsDirectory(const std::string& path) const {
    return fileSystem->Kind(FromProgramDirectory(path)) == PathKind::kDirectory;
}

}  // namespace morvane
