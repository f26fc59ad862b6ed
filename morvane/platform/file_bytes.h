// A whole file's bytes, read once into one block that never moves.
//
// FileBytes owns the block; moving a FileBytes hands the block over without moving the bytes,
// so views into View() stay valid for as long as some FileBytes owns the block. The bytes are
// never written after reading.
//
// On POSIX systems a large file is mapped, its pages in place: the bytes are the system's own
// cache of the file, with no copy and no fresh memory to set up (which in a virtual machine
// costs more than the rest of reading). Another program may then cut the file short or write
// to it while the bytes are in use: a page the file lost reads as NUL bytes instead of
// stopping the process with a bus error, and Unchanged() says so, so that nothing made from
// such bytes is written. Where a file cannot be mapped it is read into a block set up in one
// call; elsewhere the bytes are read as ReadWholeFile reads them.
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
    // False when the bytes may no longer be the file's as it was read: it was mapped and has
    // since lost pages, or its size or time of change differ from those at reading. Always
    // true for bytes that were copied.
    bool Unchanged() const;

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
    // A mapped file: kept open to be compared with what it was, and the entry that stands in
    // for its lost pages (see file_bytes.cc).
    int fd_ = -1;
    int guard_ = -1;
    long long sizeAtRead_ = 0;
    long long changedAtRead_ = 0;  // time of the last change, in nanoseconds
};

// Reads the whole file at `path`, bytes unchanged, into `bytes`, with the statuses and rules of
// ReadWholeFile. On failure `bytes` is left empty. `onPiece`, when given, sees every piece of
// the bytes once, in order: as soon as it is read (while it is still in the processor's
// cache) when the file is copied, one piece after the other once it is mapped. Either way a
// check of every byte costs little more than the reading.
FileReadStatus ReadFileBytes(const std::string& path, FileBytes& bytes,
                             const std::function<void(std::string_view)>& onPiece = {});

}  // namespace morvane

#endif  // MORVANE_PLATFORM_FILE_BYTES_H_
