// The bytes an XmlParser reads.
//
// A Buffer is a read-only view: Data() points at Size() bytes that stay valid and unchanged
// for the buffer's lifetime. Ok() tells whether the data is usable; a buffer that is not ok
// has no data. MemoryBuffer holds bytes given by the caller (tests, the fuzz target);
// XmlFileBuffer (xml_file_buffer.h) holds a whole file.
//
// A buffer may be read by any number of threads at once; it is never written after
// construction.
#ifndef MORVANE_XML_XML_BUFFER_H_
#define MORVANE_XML_XML_BUFFER_H_

#include <cstdint>
#include <string>

namespace morvane::xml {

class Buffer {
public:
    // No data, size 0, ok.
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    virtual ~Buffer() = default;

    const char* Data() const { return data_; }
    std::uint32_t Size() const { return size_; }
    bool Ok() const { return ok_; }

protected:
    void SetData(const char* data, std::uint32_t size) {
        data_ = data;
        size_ = size;
    }
    void SetOk(bool ok) { ok_ = ok; }

private:
    const char* data_ = nullptr;
    std::uint32_t size_ = 0;
    bool ok_ = true;
};

// A buffer holding its own copy of the given bytes. Always ok (also when empty). Throws
// std::length_error for more than 4 GiB - 1 bytes.
class MemoryBuffer : public Buffer {
public:
    explicit MemoryBuffer(std::string bytes);

private:
    std::string bytes_;
};

}  // namespace morvane::xml

#endif  // MORVANE_XML_XML_BUFFER_H_
