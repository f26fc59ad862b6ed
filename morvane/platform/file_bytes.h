// A whole file's bytes, read once into one block that never moves.
//
// FileBytes owns the block; moving a FileBytes hands the block over without moving the bytes,
// so views into View() stay valid for as long as some FileBytes owns the block. The bytes are
// never written after reading.
//
// On POSIX systems a large file is read into memory that is neither cleared first nor taken
// page by page on first touch: the block is mapped with its pages in place, and the file's
// bytes are read straight into it. Elsewhere the bytes are read as ReadWholeFile reads them.
#ifndef MORVANE_PLATFORM_FILE_BYTES_H_
#define MORVANE_PLATFORM_FILE_BYTES_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "morvane/platform/file_io.h"

namespace morvane {

class FileBytes {
public:
    FileBytes() = default;
    // Takes over the bytes of `text`.
    explicit FileBytes(std::string text);
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view View() const { return {data_, size_}; }

private:
    friend FileReadStatus ReadFileBytes(const std::string& path, FileBytes& bytes,
                                        const std::function<void(std::string_view)>& onPiece);
    void Release() noexcept;

    const char* data_ = "";
    std::size_t size_ = 0;
    // What owns the bytes: a string (held behind a pointer, so that its bytes never move), or
    // a mapping of mappedSize_ bytes at data_.
    std::unique_ptr<std::string> text_;
    std::size_t mappedSize_ = 0;
};

// Reads the whole file at `path`, bytes unchanged, into `bytes`, with the statuses and rules of
// ReadWholeFile. On failure `bytes` is left empty. `onPiece`, when given, sees every piece of
// the bytes once, in order, as soon as it is read (while it is still in the processor's
// cache), so a check of every byte costs little more than the reading.
FileReadStatus ReadFileBytes(const std::string& path, FileBytes& bytes,
                             const std::function<void(std::string_view)>& onPiece = {});

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_BYTES_H_
