/*
 * Exercises file replacement, reading, syncing and moving aside on real files in a temporary
 * directory. Operations report failure through their return value and describe it in an error
 * string; Read can also classify it as a ReadFault. Each test builds the state it needs on disk,
 * calls the store and reads the files back to see what was left there.
 */
#include "platform/device/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "support/harness.h"

namespace qb {
namespace {

// Reads up to 1 MiB. A failure comes back as text holding the error, so a comparison with the
// expected content fails and prints the reason.
std::string Content(const std::filesystem::path& file) {
    std::string error;
    auto bytes = FileStore::Read(file, 1 << 20, error);
    return bytes ? *bytes : "(unreadable: " + error + ")";
}

TEST(FileStore, ReplaceWritesNewOrShorterOrLongerContentWhole) {
    test::TempDir dir;
    const auto file = dir.Path() / "data";
    std::string error;
    // The file goes from long to short to empty and back, so bytes left over from an earlier,
    // longer content would show in the next comparison.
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
    // The parent directory does not exist, so neither writing nor reading can succeed.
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
    // The temporary stream is closed at the end of the statement, so all 101 bytes are written
    // before the reads below.
    std::ofstream(file) << std::string(101, 'x');
    std::string error;
    EXPECT_FALSE(FileStore::Read(file, 100, error));
    EXPECT_NE(error.find("too large"), std::string::npos);
    // The limit is inclusive: 101 bytes are refused at 100 and accepted at 101.
    EXPECT_EQ(FileStore::Read(file, 101, error)->size(), 101u);
}

TEST(FileStore, ReadTellsWhatKeptItFromTheContent) {
    test::TempDir dir;
    const auto file = dir.Path() / "data";
    std::ofstream(file) << "content";
    std::filesystem::create_directory(dir.Path() / "dir");
    std::filesystem::create_symlink(file, dir.Path() / "link");
    // A plain blocking open of a pipe for reading waits for a writer, and there is none here, so
    // Read has to turn it down without waiting.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0644), 0);
    InjectedOpenFailure denied(dir.Path() / "denied", EACCES);
    std::ofstream(dir.Path() / "denied") << "content";
    const struct {
        const char* name;
        ReadFault fault;
    } cases[] = {
        {"missing", ReadFault::Missing}, {"dir", ReadFault::NotAFile},      {"link", ReadFault::NotAFile},
        {"pipe", ReadFault::NotAFile},   {"denied", ReadFault::Unopenable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // No case expects TooLarge, so a Read that leaves the fault untouched fails the
        // comparison.
        ReadFault fault = ReadFault::TooLarge;
        EXPECT_FALSE(FileStore::Read(dir.Path() / c.name, 100, error, &fault));
        EXPECT_EQ(fault, c.fault);
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
    // The link was refused although its target is an ordinary file that still reads normally.
    EXPECT_EQ(Content(file), "content");
}

TEST(FileStore, MoveAsideTakesTheFirstFreeNameAndReplacesNothing) {
    test::TempDir dir;
    const auto base = dir.Path() / "kept";
    std::ofstream(dir.Path() / "kept.1") << "taken";
    std::string error;
    // The first round takes the bare name. The second finds "kept" and "kept.1" in use and gets
    // "kept.2"; the third gets "kept.3". The source is written anew each round because the move
    // took it away.
    for (const char* expected : {"kept", "kept.2", "kept.3"}) {
        std::ofstream(dir.Path() / "data") << expected;
        auto to = FileStore::MoveAside(dir.Path() / "data", base, error);
        ASSERT_TRUE(to) << error;
        EXPECT_EQ(*to, dir.Path() / expected);
        EXPECT_EQ(Content(*to), expected);
    }
    EXPECT_EQ(Content(dir.Path() / "kept.1"), "taken");
    EXPECT_FALSE(FileStore::MoveAside(dir.Path() / "none", base, error));
}

}  // namespace
}  // namespace qb
