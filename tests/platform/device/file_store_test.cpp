#include "platform/device/file_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/harness.h"

namespace qb {
namespace {

std::string Content(const std::filesystem::path& file) {
    std::string error;
    auto bytes = FileStore::Read(file, 1 << 20, error);
    return bytes ? *bytes : "(unreadable: " + error + ")";
}

TEST(FileStore, ReplaceWritesNewOrShorterOrLongerContentWhole) {
    test::TempDir dir;
    const auto file = dir.Path() / "data";
    std::string error;
    for (std::string content : {"first", "a much longer second content", "3rd", "", "fifth"}) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(FileStore::Replace(file, content, dir.Path() / "aside", error)) << error;
        EXPECT_EQ(Content(file), content);
    }
    EXPECT_TRUE(FileStore::Sync(file, error)) << error;
}

TEST(FileStore, FailuresAreReportedWithThePath) {
    test::TempDir dir;
    std::string error;
    const auto missing = dir.Path() / "no-such-dir" / "data";
    EXPECT_FALSE(FileStore::Replace(missing, "x", dir.Path() / "aside", error));
    EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
    EXPECT_FALSE(FileStore::Read(missing, 100, error));
    EXPECT_FALSE(FileStore::Sync(missing, error));
    EXPECT_FALSE(FileStore::Read(dir.Path(), 100, error)) << "a directory is not a file";
    EXPECT_FALSE(FileStore::Exists(missing));
}

TEST(FileStore, ReadRefusesFilesAboveTheLimit) {
    test::TempDir dir;
    const auto file = dir.Path() / "big";
    std::ofstream(file) << std::string(101, 'x');
    std::string error;
    EXPECT_FALSE(FileStore::Read(file, 100, error));
    EXPECT_NE(error.find("too large"), std::string::npos);
    EXPECT_EQ(FileStore::Read(file, 101, error)->size(), 101u);
}

}  // namespace
}  // namespace qb
