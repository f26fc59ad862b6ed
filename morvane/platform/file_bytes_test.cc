#include "morvane/platform/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
        morvane::FileBytes bytes;
        std::string pieces;
        ASSERT_EQ(morvane::ReadFileBytes(path, bytes,
                                         [&pieces](std::string_view piece) { pieces += piece; }),
                  morvane::FileReadStatus::kOk);
        EXPECT_TRUE(bytes.View() == contents) << contents.size();
        EXPECT_TRUE(pieces == contents) << contents.size();

        // Moving hands the block over; the bytes stay where they are.
        const char* where = bytes.View().data();
        morvane::FileBytes moved(std::move(bytes));
        if (!contents.empty()) {
            EXPECT_EQ(moved.View().data(), where);
        }
        EXPECT_TRUE(moved.View() == contents);
    }
}

TEST_F(FileBytesTest, MissingFileOrFolderCannotBeOpened) {
    morvane::FileBytes bytes;
    EXPECT_EQ(morvane::ReadFileBytes((dir_ / "missing").string(), bytes),
              morvane::FileReadStatus::kCannotOpen);
    EXPECT_EQ(morvane::ReadFileBytes(dir_.string(), bytes), morvane::FileReadStatus::kCannotOpen);
    EXPECT_TRUE(bytes.View().empty());
}

}  // namespace
