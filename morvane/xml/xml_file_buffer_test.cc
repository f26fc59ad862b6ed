/*
 * Checks file-backed XML buffers against files and a folder that the tests create in the working
 * directory. A file with content must come back with its exact size and bytes, while a path
 * without any must give a buffer that is not ok, with null data and size zero.
 */
#include "morvane/xml/xml_file_buffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvane::xml {
namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends from being translated, and truncation drops what an earlier run
    // left.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(XmlFileBufferTest, ShowsTheWholeFileByteForByte) {
    // Code page 1251 text, CR LF line ends and a NUL byte all come through unchanged.
    const std::string bytes("<a n=\"\xC8\xEC\xFF\">\r\n\0x</a>\r\n", 22);
    WriteFile("whole.xml", bytes);
    XmlWindowsFileBuffer buffer("whole.xml");
    ASSERT_TRUE(buffer.Ok());
    ASSERT_EQ(buffer.Size(), bytes.size());
    EXPECT_EQ(std::string(buffer.Data(), buffer.Size()), bytes);
}

TEST(XmlFileBufferTest, MissingEmptyOrNonRegularFilesAreNotOk) {
    WriteFile("empty.xml", "");
    std::filesystem::create_directories("folder.xml");
    for (const char* path : {"missing.xml", "empty.xml", "folder.xml", ""}) {
        XmlFileBuffer buffer(path);
        EXPECT_FALSE(buffer.Ok()) << path;
        EXPECT_EQ(buffer.Data(), nullptr) << path;
        EXPECT_EQ(buffer.Size(), 0u) << path;
    }
}

}  // namespace
}  // namespace morvane::xml
