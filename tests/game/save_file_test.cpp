// The save file on disk: damaged files, failed writes, and a live file that is never written in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include "game/game_manager_fixture.h"
#include "platform/device/file_store.h"

namespace qb {
namespace {

using test::BsonBuilder;
using test::ExpectFirstLaunchState;
using test::GameManagerTest;
using test::ReadOnlyDirectory;

// Every case boots with broken bytes in the save file and an older damaged file already beside it.
// The load must move the broken file to the next unused name, byte for byte, put a first launch's
// record in its place and log one error that names both files.
TEST(SaveFile, AFileThatIsNoSaveRecordIsMovedAsideAndTheGameStartsAfresh) {
    Save progress;
    progress.currentLevel = 23;
    progress.coins = 310;
    progress.charsOwned = std::vector<bool>(11, true);
    const std::string good = EncodeSave(progress);
    std::string flipped = good;
    // XOR with 0x04 inverts one bit in the middle and keeps the length, so comparing sizes cannot
    // reveal this damage.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x04);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"damaged", flipped},
        {"cut short by a crash", good.substr(0, 100)},
        {"empty", ""},
        {"another record", BsonBuilder().String("class", "Settings").Int32("version", 1).Sealed()},
        {"not a record at all", "currentLevel=23\n"},
        {"too large", std::string(SaveFormat::MAX_BYTES + 1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop because each case expects the name gamesave.save.corrupt.1; a file
        // left there by the case before would push the next one to another number.
        test::Harness h;
        const std::filesystem::path file = h.DataDir() / SaveFormat::FILE_NAME;
        const std::filesystem::path corrupt = h.DataDir() / "gamesave.save.corrupt";
        test::WriteBytes(file, c.bytes);
        test::WriteBytes(corrupt, "an older damaged file");
        test::LogCapture log;
        h.LoadScene("Boot");
        h.Step();
        ExpectFirstLaunchState(*Singleton::Instance());
        EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Level1");
        EXPECT_EQ(test::ReadBytes(corrupt), "an older damaged file") << "an older moved-aside file stays";
        EXPECT_EQ(test::ReadBytes(h.DataDir() / "gamesave.save.corrupt.1"), c.bytes);
        EXPECT_EQ(test::ReadRecord(file), test::FirstLaunchRecord());
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("gamesave.save cannot be read"), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find("gamesave.save.corrupt.1"), std::string::npos) << log.Errors()[0];
    }
}

/// A storage fault put on the data directory while the game plays, and taken off again.
struct DiskFault {
    const char* name;
    // The fault takes effect when this is called. The function it returns holds what is needed to
    // lift the fault, and has to run before the next fault is applied.
    std::function<std::function<void()>(const std::filesystem::path& dir)> apply;  // gives the remedy
};

std::vector<DiskFault> DiskFaults() {
    using Path = std::filesystem::path;
    return {
        {"the directory replaced by a file",
         [](const Path& dir) -> std::function<void()> {
             // The path must be free before a plain file can take it. The last good record goes
             // too, which the test allows for after the remedy.
             std::filesystem::remove_all(dir);
             test::WriteBytes(dir, "not a directory");
             // Once the file is gone the game makes its directory again by itself.
             return [dir] { std::filesystem::remove(dir); };
         }},
        {"a read-only file system",
         [](const Path& dir) -> std::function<void()> {
             // A shared_ptr, since std::function needs a callable it can copy and the fault has to
             // outlive this lambda. The remedy keeps it alive until its reset ends the fault.
             auto fault = std::make_shared<InjectedOpenFailure>(dir, EROFS);
             return [fault]() mutable { fault.reset(); };
         }},
        {"a full disk",
         [](const Path& dir) -> std::function<void()> {
             auto fault = std::make_shared<InjectedWriteFailure>(dir, ENOSPC, 40);
             return [fault]() mutable { fault.reset(); };
         }},
    };
}

// One running game goes through the faults in turn, so anything left over from one, such as a
// fault still counted as reported or a save still held back, would show in the next round.
TEST_F(GameManagerTest, AStorageFaultIsLoggedOnceTheGameGoesOnAndSavesAgainWhenItIsGone) {
    Singleton& gm = Boot();
    h.Step();
    for (const DiskFault& fault : DiskFaults()) {
        SCOPED_TRACE(fault.name);
        gm.coins = 100;
        gm.SaveGame();
        const std::string saved = test::ReadBytes(SaveFile());
        std::function<void()> remedy = fault.apply(h.DataDir());
        {
            test::LogCapture log;
            for (int coin = 1; coin <= 5; ++coin) {
                gm.coins = 100 + coin;
                gm.SaveGame();
                h.Step(30);  // and a retry every second in between
            }
            EXPECT_EQ(gm.coins, 105);
            ASSERT_EQ(log.Errors().size(), 1u) << "one line for the fault, not one per save or frame";
            EXPECT_NE(log.Errors()[0].find("could not save the game"), std::string::npos) << log.Errors()[0];
        }
        remedy();
        // After the first fault the remedy leaves no directory, and the old record went with it,
        // so there is nothing to compare.
        if (std::filesystem::is_directory(h.DataDir())) {
            EXPECT_EQ(test::ReadBytes(SaveFile()), saved) << "the file keeps the last record that was saved";
        }
        // No save of the game's own comes: the retry writes what the fault held back.
        test::LogCapture log;
        // Nothing calls SaveGame here. The 70 frames leave room for a retry, which must write the
        // newest value, 105, and not the 101 that failed first.
        h.Step(70);
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 105);
        EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& l) {
            return l.find("saved again") != std::string::npos;
        }));
        h.GetEngine().SendApplicationPause(true);  // the flush finds the file and its directory
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_FALSE(FileStore::Exists(CorruptFile())) << "nothing good is taken for damage";
    }
}

// Unlike a file standing in the directory's place, a directory that is merely missing is repaired
// within the save: one log line and no error.
TEST_F(GameManagerTest, ADataDirectoryRemovedUnderTheGameIsMadeAgainAtTheNextSave) {
    Singleton& gm = Boot();
    h.Step();
    h.GetEngine().SendApplicationPause(true);  // flushes the first launch's record
    std::filesystem::remove_all(h.DataDir());
    test::LogCapture log;
    gm.coins = 3;
    gm.SaveGame();
    h.GetEngine().SendApplicationPause(true);
    EXPECT_TRUE(log.Errors().empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("was gone; made it again"), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 3);
}

TEST_F(GameManagerTest, AFaultBeforeTheSaveIsWrittenIsRetriedToo) {
    // A damaged file that cannot be moved aside holds every save back until it can.
    test::WriteBytes(SaveFile(), "damaged");
    Singleton* gm = nullptr;
    {
        test::LogCapture log;
        // Moving a file aside opens nothing: a directory that refuses renames is needed.
        ReadOnlyDirectory readOnly(h.DataDir());
        // Effective tries to create a file. Where neither the permissions nor the immutable flag
        // stop that, the fault cannot be staged.
        if (!readOnly.Effective()) GTEST_SKIP() << "this process can rename in any directory";
        gm = &Boot();
        h.Step();
        gm->coins = 7;
        gm->SaveGame();
        gm->SaveGame();
        h.Step(70);
        EXPECT_EQ(log.Errors().size(), 2u) << "the unreadable file, then the one save fault";
    }
    // readOnly ended with the block, so renames work again. No new save is asked for: the one held
    // back has to go through by a retry.
    h.Step(70);
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 7);
}

TEST_F(GameManagerTest, ASaveNeverWritesIntoTheFileItReplaces) {
    Singleton& gm = Boot();
    h.Step();
    // A crash in the middle of a save can only damage what a save writes into; the file named
    // gamesave.save while the save runs must come out of it whole.
    for (int coins = 1; coins <= 3; ++coins) {
        SCOPED_TRACE(coins);
        // An open descriptor stays with the file it was opened on, even when another is renamed
        // over the path. Reading through it after the save shows whether the old file was written
        // into.
        int live = ::open(SaveFile().c_str(), O_RDONLY);
        ASSERT_GE(live, 0);
        const std::string before = test::ReadBytes(SaveFile());
        gm.coins = coins;
        gm.SaveGame();
        // The 16 spare bytes make growth visible: pread would return more than before.size() bytes
        // and the comparison would fail.
        std::string still(before.size() + 16, '\0');
        ssize_t n = ::pread(live, still.data(), still.size(), 0);
        ::close(live);
        ASSERT_GE(n, 0);
        still.resize(static_cast<size_t>(n));
        EXPECT_EQ(still, before);
        EXPECT_EQ(test::ReadRecord(SaveFile()).coins, coins);
    }
}

TEST_F(GameManagerTest, ATemporaryFileLeftByACrashIsIgnoredAndReused) {
    Save progress;
    progress.currentLevel = 8;
    progress.coins = 77;
    StoreSave(progress);
    // Far longer than a record, so reusing the file without truncating it would leave x's behind
    // the new record.
    test::WriteBytes(h.DataDir() / "gamesave.save.tmp", std::string(5000, 'x'));
    test::LogCapture log;
    Singleton& gm = Boot();
    h.Step();
    EXPECT_EQ(gm.currentLevel, 8);
    EXPECT_EQ(gm.coins, 77);
    gm.coins = 78;
    gm.SaveGame();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 78);
}

TEST(SaveFile, EveryPersistedFieldSurvivesARestartAndNothingElseDoes) {
    std::string file;
    {
        test::Harness h;
        h.LoadScene("Boot");
        h.Step();
        Singleton& gm = *Singleton::Instance();
        gm.currentLevel = 45;
        gm.coins = 1234;
        gm.disableVib = true;
        gm.disableSounds = true;
        gm.asked = true;
        gm.agreed = true;
        gm.rated = true;
        gm.currentCharacter = 3;
        gm.currentColor = 4;
        gm.currentBrick = 5;
        gm.charsOwned[2] = true;
        gm.colorsOwned[7] = true;
        gm.bricksOwned.push_back(true);
        // pickedBricks, take and connected are no part of the record. They are set so that their
        // return to 0 and false after the restart means something.
        gm.pickedBricks = 12;
        gm.take = 4;
        gm.connected = true;
        gm.SaveGame();
        file = test::ReadBytes(h.DataDir() / SaveFormat::FILE_NAME);
    }
    // The first game ended with its block and only the file's bytes cross over, so the values
    // below come from them.
    test::Harness h;
    test::WriteBytes(h.DataDir() / SaveFormat::FILE_NAME, file);
    h.LoadScene("Boot");
    Singleton& gm = *Singleton::Instance();
    EXPECT_EQ(gm.currentLevel, 45);
    EXPECT_EQ(gm.coins, 1234);
    EXPECT_TRUE(gm.disableVib && gm.disableSounds && gm.asked && gm.agreed && gm.rated);
    EXPECT_EQ(gm.currentCharacter, 3);
    EXPECT_EQ(gm.currentColor, 4);
    EXPECT_EQ(gm.currentBrick, 5);
    EXPECT_TRUE(gm.charsOwned[2]);
    EXPECT_TRUE(gm.colorsOwned[7]);
    // The 11 entries of a first launch plus the one pushed: a longer list must not be cut back.
    EXPECT_EQ(gm.bricksOwned.size(), 12u);
    EXPECT_EQ(gm.pickedBricks, 0);
    EXPECT_EQ(gm.take, 0);
    EXPECT_FALSE(gm.connected);
}

}  // namespace
}  // namespace qb
