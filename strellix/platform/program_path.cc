/*
 * Asks the system for the running program's path and does the remaining path work on plain text.
 * ProgramDirectory and ProgramName query that path afresh on each call, and nothing is cached.
 * Both '\' and '/' count as separators when a path is cut, whatever the system, while
 * PathSeparator supplies the one that is added. A failed system query ends in an empty string or
 * an unchanged path.
 */
#include "strellix/platform/program_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <vector>

namespace strellix::platform {

char PathSeparator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

std::string ProgramPath() {
    // Grow the buffer until the whole path fits, so a deep install folder is not cut short.
    for (size_t size = 1024; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
#ifdef _WIN32
        DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(size));
        if (n == 0) return std::string();
#else
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), size);
        if (n <= 0) return std::string();
#endif
        // A full buffer may mean a cut path, so only n below size proves it whole: a path of 1500
        // bytes fills 1024 and is read again with 2048. The length is passed because readlink adds
        // no NUL.
        if (static_cast<size_t>(n) < size) return std::string(buffer.data(), n);
    }
    return std::string();
}

std::string ProgramDirectory() {
    std::string path = ProgramPath();
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return std::string();
    return path.substr(0, cut);
}

std::string ProgramName() {
    std::string name = ProgramPath();
    const size_t slash = name.find_last_of("\\/");
    // The folder goes first, so that a dot in a folder name is not taken for the extension:
    // "/opt/v1.2/tool" gives "tool".
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    // A dot in first place is part of the name, so ".tool" stays whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool IsAbsolutePath(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    return path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':');
#else
    return path[0] == '/';
#endif
}

std::string PathInFolder(const std::string& folder, const std::string& path) {
    if (path.empty() || IsAbsolutePath(path) || folder.empty()) return path;
    std::string joined = folder;
    if (joined.back() != '\\' && joined.back() != '/') joined += PathSeparator();
    return joined + path;
}

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || IsAbsolutePath(path)) return path;
    std::string directory;
#ifdef _WIN32
    // With size 0 the call returns the space needed, NUL included; the second call returns the
    // length without it. If the directory grew longer in between, n is not below size and the
    // result is dropped.
    DWORD size = ::GetCurrentDirectoryA(0, nullptr);
    if (size > 0) {
        std::vector<char> buffer(size);
        DWORD n = ::GetCurrentDirectoryA(size, buffer.data());
        if (n > 0 && n < size) directory.assign(buffer.data(), n);
    }
#else
    // getcwd returns null when the buffer is too small, so the loop doubles it until a directory
    // is found.
    for (size_t size = 1024; size <= 65536 && directory.empty(); size *= 2) {
        std::vector<char> buffer(size);
        if (::getcwd(buffer.data(), size) != nullptr) directory = buffer.data();
    }
#endif
    if (directory.empty()) return path;
    // A root such as "/" already ends in a separator and gets no second one.
    if (directory.back() != '\\' && directory.back() != '/') directory += PathSeparator();
    return directory + path;
}

}  // namespace strellix::platform
