// The size of a file, asked of the system without opening the file.
//
// Thread safety: any thread.
#ifndef MORVANE_PLATFORM_FILE_SIZE_H_
#define MORVANE_PLATFORM_FILE_SIZE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// The size in bytes of the regular file at `path` (code page 1251 bytes, as the other file
// functions take them), also beyond 4 GiB in a 32-bit program; nullopt when `path` names no
// regular file or cannot be examined.
std::optional<std::uint64_t> FileSize(const std::string& path);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_SIZE_H_
