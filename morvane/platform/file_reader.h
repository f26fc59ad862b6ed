// Reading a file from its beginning, piece by piece, without holding it whole.
//
// Paths are code page 1251 bytes, as for file_io.h. A reader belongs to one thread.
#ifndef MORVANE_PLATFORM_FILE_READER_H_
#define MORVANE_PLATFORM_FILE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "morvane/platform/file_io.h"

namespace morvane {

class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens `path` for reading: kOk, or kCannotOpen (missing, a folder, no permission).
    FileReadStatus Open(const std::string& path);
    // Reads up to `size` bytes into `buffer` and sets `got` to their number, 0 at the end of
    // the file. False when reading fails (or no file is open).
    bool Read(char* buffer, std::size_t size, std::size_t& got);
    // The size the open file had when opened, when it is a regular file; 0 otherwise (a pipe,
    // a device, or no file open). Only a hint: the file may change while it is read.
    std::uint64_t SizeHint() const { return sizeHint_; }

private:
    std::uint64_t sizeHint_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_READER_H_
