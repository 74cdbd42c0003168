#pragma once
// Save files for tests: records spelled out field by field, plain file reads and writes, a directory
// that refuses writes, and the game state of a first launch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/bson_builder.h"
#include "game/save.h"
#include "game/singleton.h"

namespace qb::test {

/// "class", "version" and every field of the record in declaration order, not yet sealed.
inline BsonBuilder SaveFields(const Save& s, int version = 1) {
    BsonBuilder b;
    b.String("class", "Save")
        .Int32("version", version)
        .Int32("currentLevel", s.currentLevel)
        .Int32("coins", s.coins)
        .Bool("disableVib", s.disableVib)
        .Bool("disableSounds", s.disableSounds)
        .Bool("asked", s.asked)
        .Bool("agreed", s.agreed)
        .Bool("rated", s.rated)
        .Int32("currentCharacter", s.currentCharacter)
        .Int32("currentColor", s.currentColor)
        .Int32("currentBrick", s.currentBrick)
        .OptionalBools("charsOwned", s.charsOwned)
        .OptionalBools("colorsOwned", s.colorsOwned)
        .OptionalBools("bricksOwned", s.bricksOwned);
    return b;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << file;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// The record in a save file; a test failure when the file holds none.
inline Save ReadRecord(const std::filesystem::path& file) {
    Save record;
    std::string why;
    EXPECT_TRUE(DecodeSave(ReadBytes(file), record, why)) << file << ": " << why;
    return record;
}

/// The record a first launch writes: defaults, no lists.
inline Save FirstLaunchRecord() {
    Save s;
    s.charsOwned.reset();
    s.colorsOwned.reset();
    s.bricksOwned.reset();
    return s;
}

inline bool CanCreateIn(const std::filesystem::path& dir) {
    const std::filesystem::path probe = dir / ".probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

/// Makes a directory refuse new and renamed entries while alive. Permissions do not stop a root process,
/// so it also sets the immutable flag where the file system has one.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {
        ::chmod(dir_.c_str(), 0555);
        if (CanCreateIn(dir_)) SetImmutable(true);
    }
    ~ReadOnlyDirectory() { Release(); }
    bool Effective() const { return !CanCreateIn(dir_); }
    void Release() {
        if (immutable_) SetImmutable(false);
        ::chmod(dir_.c_str(), 0755);
    }

private:
    void SetImmutable(bool on) {
        int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
        }
        ::close(fd);
    }
    std::filesystem::path dir_;
    bool immutable_ = false;
};

inline void ExpectFirstLaunchState(const Singleton& gm) {
    EXPECT_EQ(gm.currentLevel, 1);
    EXPECT_EQ(gm.coins, 0);
    EXPECT_FALSE(gm.disableVib || gm.disableSounds || gm.rated);
    // A fresh record has not asked; only the start's region rule, outside the EU list, counts the
    // player as asked and agreeing.
    EXPECT_EQ(gm.asked, gm.agreed);
    if (gm.asked) {
        EXPECT_FALSE(gm.IsFromEU());
    }
    EXPECT_EQ(gm.currentCharacter + gm.currentColor + gm.currentBrick, 0);
    const std::vector<bool> firstOnly = {true,  false, false, false, false, false,
                                         false, false, false, false, false};
    EXPECT_EQ(gm.charsOwned, firstOnly);
    EXPECT_EQ(gm.colorsOwned, firstOnly);
    EXPECT_EQ(gm.bricksOwned, firstOnly);
}

}  // namespace qb::test
