#include "morvane/platform/file_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace morvane {

namespace {

class FileBytesTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path("file_bytes_") +=
            testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Small and large files (a large one is read in pieces into a block of its own) arrive byte
// for byte, and the pieces shown on the way are the file in order.
TEST_F(FileBytesTest, ReadsEveryByteAndShowsEachPieceOnce) {
    std::string large;
    for (int i = 0; large.size() < (std::size_t{5} << 20) + 3; ++i) {
        large += static_cast<char>(i * 7);
    }
    for (const std::string& contents : {std::string(), std::string("a\0b\r\n", 5), large}) {
        const std::string path = (dir_ / "in.bin").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        FileBytes bytes;
        std::string pieces;
        ASSERT_EQ(
            ReadFileBytes(path, bytes, [&pieces](std::string_view piece) { pieces += piece; }),
            FileReadStatus::kOk);
        EXPECT_TRUE(bytes.View() == contents) << contents.size();
        EXPECT_TRUE(pieces == contents) << contents.size();

        // Moving hands the block over; the bytes stay where they are.
        const char* where = bytes.View().data();
        FileBytes moved(std::move(bytes));
        if (!contents.empty()) {
            EXPECT_EQ(moved.View().data(), where);
        }
        EXPECT_TRUE(moved.View() == contents);
    }
}

// Bytes that are the file's own pages may change with it: what another program does to the
// file is seen, never a crash. Copied bytes (small files; Windows) stay as read.
TEST_F(FileBytesTest, AFileCutShortOrRewrittenWhileInUseIsNoticed) {
    const std::string path = (dir_ / "in.bin").string();
    const std::string contents((std::size_t{3} << 20) + 5, 'x');
    for (const bool cut : {true, false}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        FileBytes bytes;
        ASSERT_EQ(ReadFileBytes(path, bytes), FileReadStatus::kOk);
        EXPECT_TRUE(bytes.Unchanged());
        if (cut) {
            std::filesystem::resize_file(path, 1000);
        } else {
            // The same size, written again a little later.
            std::filesystem::last_write_time(
                path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
        }
        // Every byte can still be read: those the file lost read as NUL.
        std::size_t zeros = 0;
        for (const char c : bytes.View()) zeros += c == '\0' ? 1 : 0;
        EXPECT_EQ(bytes.View().size(), contents.size());
#ifdef _WIN32
        EXPECT_TRUE(bytes.Unchanged());
        EXPECT_EQ(zeros, 0u);
#else
        EXPECT_FALSE(bytes.Unchanged()) << cut;
        if (cut) {
            EXPECT_GT(zeros, contents.size() - (std::size_t{1} << 16));
        } else {
            EXPECT_EQ(zeros, 0u);
        }
#endif
    }
    // A small file is copied: whatever happens to the file, the bytes stay.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "abc";
    FileBytes small;
    ASSERT_EQ(ReadFileBytes(path, small), FileReadStatus::kOk);
    std::filesystem::resize_file(path, 1);
    EXPECT_TRUE(small.Unchanged());
    EXPECT_EQ(small.View(), "abc");
}

TEST_F(FileBytesTest, MissingFileOrFolderCannotBeOpened) {
    FileBytes bytes;
    EXPECT_EQ(ReadFileBytes((dir_ / "missing").string(), bytes), FileReadStatus::kCannotOpen);
    EXPECT_EQ(ReadFileBytes(dir_.string(), bytes), FileReadStatus::kCannotOpen);
    EXPECT_TRUE(bytes.View().empty());
}

}  // namespace

}  // namespace morvane
