/*
 * Wraps the system calls for paths, files, timers and unloading, with one set of definitions for
 * Windows and one for POSIX systems, picked at compile time. ReadWholeFile and SpinPause are
 * shared, the latter choosing by processor instead. Path functions report failure through their
 * results and throw no error of their own: a path that cannot be examined counts as missing, and
 * one that cannot be resolved comes back as given.
 */
#include "talvolink/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <limits.h>
#include <sys/stat.h>
#endif

namespace talvolink {

#ifdef _WIN32

PathKind InspectPath(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kOther;
}

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // On success the length excludes the closing NUL; when the buffer is too small it is the size
    // needed, so a value of sizeof buffer or more means the buffer holds no usable path.
    if (length == 0 || length >= sizeof buffer) return path;
    return std::string(buffer, length);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    // Also keeps back() from being called on an empty string, which is undefined.
    if (directory.empty()) return name;
    const char last = directory.back();
    return (last == '\\' || last == '/') ? directory + name : directory + "\\" + name;
}

void UseFineTimers() {
    static std::once_flag once;
    // Left in force until the process ends, when the system drops it.
    std::call_once(once, [] { timeBeginPeriod(1); });
}

void StopThreadsAtUnload(void (*)()) {
    // Pin the module: FreeLibrary then never unmaps code that our threads are running.
    HMODULE self = nullptr;
    // With the address flag the second argument is an address inside the module, not a name, hence
    // the cast. The library is found whatever its file is called.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&StopThreadsAtUnload), &self);
}

#else

PathKind InspectPath(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a directory counts as a directory and a dangling link as
    // missing.
    if (stat(path.c_str(), &info) != 0) return PathKind::kMissing;
    return S_ISDIR(info.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

std::string FullPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be copied and
    // then freed here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string full(resolved);
    std::free(resolved);
    return full;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

void UseFineTimers() {
    // Timed waits already have microsecond resolution.
}

void StopThreadsAtUnload(void (*stop)()) {
    // In a shared library atexit registers with the library itself: the handler runs at
    // dlclose, or at exit in reverse order of registration.
    std::atexit(stop);
}

#endif

// On any result but kOk contents is left empty; error is written only for kFailed.
ReadStatus ReadWholeFile(const std::string& path, std::string& contents, std::string& error) {
    contents.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT) return ReadStatus::kMissing;
        error = std::strerror(errno);
        return ReadStatus::kFailed;
    }
    char chunk[8192];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) contents.append(chunk, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        contents.clear();
        error = "read error";
        return ReadStatus::kFailed;
    }
    return ReadStatus::kOk;
}

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#endif
}

}  // namespace talvolink
