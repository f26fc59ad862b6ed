/*
 * Takes the size from the file's metadata, and counts folders, devices and failed lookups as
 * having none.
 */
#include "morvane/platform/file_size.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace morvane {

std::optional<std::uint64_t> FileSize(const std::string& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return std::nullopt;
    }
    // The high half is widened first, because shifting a 32-bit value by 32 is undefined; halves 1
    // and 5 give 4294967301.
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
#else
    // 32-bit builds have 64-bit file sizes too (_FILE_OFFSET_BITS, the top CMakeLists.txt).
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
#endif
}

}  // namespace morvane
