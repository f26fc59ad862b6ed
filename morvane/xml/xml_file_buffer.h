// XmlFileBuffer: the whole of one file as a read-only Buffer.
//
// On Windows the file is opened for reading (others may read it too, nobody may write it
// while the buffer lives) and mapped into memory; nothing is copied. Elsewhere the file is
// read into memory once. Either way Data()/Size() show the whole file as it was when opened.
//
// Ok() is false, with no data, when the file does not exist, cannot be opened or read, is not
// a regular file, is empty, or is larger than 4 GiB - 1 bytes. The constructor throws only
// std::bad_alloc.
//
// One thread constructs and destroys the buffer; its bytes may then be read from any thread.
#ifndef MORVANE_XML_XML_FILE_BUFFER_H_
#define MORVANE_XML_XML_FILE_BUFFER_H_

#include <memory>
#include <string>

#include "morvane/xml/xml_buffer.h"

namespace morvane::xml {

class XmlFileBuffer : public Buffer {
public:
    // `path` is passed to the system as it stands (bytes in the ANSI code page on Windows).
    explicit XmlFileBuffer(const std::string& path);
    // Releases the view and closes the file.
    ~XmlFileBuffer() override;

private:
#ifdef _WIN32
    void* file_ = nullptr;     // HANDLE of the open file
    void* mapping_ = nullptr;  // HANDLE of the file mapping
    const void* view_ = nullptr;
#else
    std::unique_ptr<char[]> bytes_;
#endif
};

// The name under which the scheme loader opens its file.
using XmlWindowsFileBuffer = XmlFileBuffer;

}  // namespace morvane::xml

#endif  // MORVANE_XML_XML_FILE_BUFFER_H_
