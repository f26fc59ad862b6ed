#include "morvane/driver/driver_context.h"

DriverContext DriverContext::FromSystem() {
    DriverContext context;
    context.currentDirectory = morvane::CurrentDirectory();
    context.programPath = morvane::ProgramPath();
    context.startTime = morvane::LocalTimeNow();
    return context;
}

std::string DriverContext::ProgramDirectory() const {
    if (programPath.empty()) return currentDirectory;
    return morvane::DirectoryPart(programPath);
}

std::string DriverContext::MakeAbsolute(const std::string& path) const {
    if (morvane::IsFullPath(path, style)) return path;
    return morvane::CombinePath(currentDirectory, path, style);
}

std::string DriverContext::FromProgramDirectory(const std::string& path) const {
    if (morvane::IsFullPath(path, style)) return path;
    return ProgramDirectory() + morvane::PreferredSeparator(style) + path;
}

bool DriverContext::IsDirectory(const std::string& path) const {
    return fileSystem->Kind(FromProgramDirectory(path)) == morvane::PathKind::kDirectory;
}
