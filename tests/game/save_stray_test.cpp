// What else may sit at the save file's two names (a directory, a symbolic link, a pipe, a second hard
// link): never exchanged into place, never written through, kept aside, and every save still succeeds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "game/game_manager_fixture.h"
#include "platform/device/file_store.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// One kind of thing to plant at a save name. make creates it at the first path; the second path
// names a good record elsewhere, which the two link cases use, so a followed link would be
// noticed.
struct Stray {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& outside)> make;
    fs::file_type kept;  // what is found moved aside; none: nothing is moved
};

// The dangling link names a child of a regular file, so nothing can be read or created through it.
// The pipe matters because a plain blocking open for reading would wait for a writer and hang the
// launch.
std::vector<Stray> Strays() {
    return {
        {"a directory",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             test::WriteBytes(at / "inside", "x");
         },
         fs::file_type::directory},
        {"a link to a file elsewhere",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
         fs::file_type::symlink},
        {"a dangling link",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "none", at); },
         fs::file_type::symlink},
        {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         fs::file_type::fifo},
    };
}

/// A file outside the data directory holding a good record, as a link may name.
class Outside {
public:
    // Level 99 differs from the levels 1 and 14 the tests expect, so a game that loaded this
    // record through a link would show it at once. The encoded bytes are kept for the later
    // comparison.
    Outside() {
        Save foreign;
        foreign.currentLevel = 99;
        bytes_ = EncodeSave(foreign);
        test::WriteBytes(File(), bytes_);
    }
    fs::path File() const { return dir_.Path() / "elsewhere.save"; }
    void ExpectUntouched() const {
        EXPECT_EQ(test::ReadBytes(File()), bytes_) << "the file outside is written";
    }

private:
    test::TempDir dir_;
    std::string bytes_;
};

// Saves three times because the first save may meet the stray while the next ones must find
// ordinary files again. The coins differ each time, so a record left over from an earlier save
// fails the comparison.
void ExpectSavesSucceed(test::Harness& h, Singleton& gm) {
    const fs::path file = h.DataDir() / SaveFormat::FILE_NAME;
    test::LogCapture log;
    for (int coins = 1; coins <= 3; ++coins) {
        SCOPED_TRACE(coins);
        gm.coins = coins;
        gm.SaveGame();
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        // symlink_status looks at the name itself; plain status would follow a link to a regular
        // file and let it pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        const fs::file_status previous = fs::symlink_status(FileStore::TempPath(file));
        EXPECT_TRUE(fs::is_regular_file(previous) || !fs::exists(previous)) << "only files are exchanged";
        EXPECT_EQ(test::ReadRecord(file).coins, coins);
    }
}

TEST(SaveStray, AtTheSaveNameAtLaunchItIsMovedAsideLikeADamagedFile) {
    for (const Stray& s : Strays()) {
        SCOPED_TRACE(s.name);
        Outside outside;
        test::Harness h;
        const fs::path file = h.DataDir() / SaveFormat::FILE_NAME;
        // An older moved-aside file, as made the exchange swap a directory in before.
        test::WriteBytes(h.DataDir() / "gamesave.save.corrupt", "older");
        // Planted before the scene loads, so the launch itself has to deal with it.
        s.make(file, outside.File());
        test::LogCapture log;
        h.LoadScene("Boot");
        Singleton& gm = *Singleton::Instance();
        EXPECT_EQ(gm.currentLevel, 1) << "a link is not followed to a record";
        EXPECT_EQ(log.Errors().size(), 1u);
        // The plain .corrupt name is already taken by the older file, so the stray gets the
        // numbered name and the older one keeps its bytes.
        EXPECT_EQ(fs::symlink_status(h.DataDir() / "gamesave.save.corrupt.1").type(), s.kept);
        EXPECT_EQ(test::ReadBytes(h.DataDir() / "gamesave.save.corrupt"), "older");
        EXPECT_EQ(test::ReadRecord(file), test::FirstLaunchRecord());
        ExpectSavesSucceed(h, gm);
        outside.ExpectUntouched();
    }
}

TEST(SaveStray, AtEitherNameDuringTheGameItIsMovedAsideAndTheSaveGoesOn) {
    for (const char* name : {"gamesave.save", "gamesave.save.tmp"}) {
        for (const Stray& s : Strays()) {
            SCOPED_TRACE(std::string(name) + ": " + s.name);
            Outside outside;
            test::Harness h;
            h.LoadScene("Boot");
            Singleton& gm = *Singleton::Instance();
            gm.SaveGame();  // both names now hold a record
            const fs::path at = h.DataDir() / name;
            // The name has to be free first: creating a directory, link or pipe over an existing
            // file fails.
            fs::remove(at);
            s.make(at, outside.File());
            ExpectSavesSucceed(h, gm);
            // No moved-aside file existed before, so here the name carries no number.
            EXPECT_EQ(fs::symlink_status(h.DataDir() / "gamesave.save.corrupt").type(), s.kept);
            outside.ExpectUntouched();
        }
    }
}

TEST(SaveStray, AtTheTemporaryNameAtLaunchTheGoodRecordLoadsAndSavesGoOn) {
    for (const Stray& s : Strays()) {
        SCOPED_TRACE(s.name);
        Outside outside;
        test::Harness h;
        Save progress;
        progress.currentLevel = 14;
        // The good record sits at the main name; a stray at the temporary name must neither hide
        // it nor count as damage, hence level 14 and no logged error.
        test::WriteBytes(h.DataDir() / SaveFormat::FILE_NAME, EncodeSave(progress));
        s.make(h.DataDir() / "gamesave.save.tmp", outside.File());
        test::LogCapture log;
        h.LoadScene("Boot");
        Singleton& gm = *Singleton::Instance();
        EXPECT_EQ(gm.currentLevel, 14);
        EXPECT_TRUE(log.Errors().empty());
        ExpectSavesSucceed(h, gm);
        EXPECT_EQ(fs::symlink_status(h.DataDir() / "gamesave.save.corrupt").type(), s.kept);
        outside.ExpectUntouched();
    }
}

// A hard link is a regular file to every type check, so it can't be recognised as a stray by its
// type. It shares its content with the file outside, and writing into it in place would change
// both; a save therefore has to put a new file at the name.
TEST(SaveStray, ASecondHardLinkToTheTemporaryFileIsNeverWrittenThrough) {
    Outside outside;
    test::Harness h;
    h.LoadScene("Boot");
    Singleton& gm = *Singleton::Instance();
    gm.SaveGame();
    const fs::path tmp = h.DataDir() / "gamesave.save.tmp";
    fs::remove(tmp);
    fs::create_hard_link(outside.File(), tmp);
    ExpectSavesSucceed(h, gm);
    outside.ExpectUntouched();
}

}  // namespace
}  // namespace qb
