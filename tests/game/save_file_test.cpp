// The save file on disk: damaged files, failed writes, and a live file that is never written in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "game/game_manager_fixture.h"

namespace qb {
namespace {

using test::BsonBuilder;
using test::ExpectFirstLaunchState;
using test::GameManagerTest;
using test::ReadOnlyDirectory;

TEST(SaveFile, AFileThatIsNoSaveRecordIsMovedAsideAndTheGameStartsAfresh) {
    Save progress;
    progress.currentLevel = 23;
    progress.coins = 310;
    progress.charsOwned = std::vector<bool>(11, true);
    const std::string good = EncodeSave(progress);
    std::string flipped = good;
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

TEST_F(GameManagerTest, AFailedSaveKeepsTheGameGoingAndTheNextSaveSucceeds) {
    Singleton& gm = Boot();
    h.Step();
    ReadOnlyDirectory readOnly(h.DataDir());
    if (!readOnly.Effective()) GTEST_SKIP() << "this process can write into any directory";
    {
        test::LogCapture log;
        gm.coins = 9;
        gm.SaveGame();
        EXPECT_EQ(log.Errors().size(), 1u);
        gm.coins = 10;
        gm.SaveGame();
        EXPECT_EQ(log.Errors().size(), 2u) << "one line per failed save";
        for (const std::string& line : log.Errors())
            EXPECT_NE(line.find("could not save the game"), std::string::npos);
    }
    EXPECT_EQ(gm.coins, 10);
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 0) << "the file keeps the last record that was saved";

    readOnly.Release();
    test::LogCapture log;
    gm.coins = 11;
    gm.SaveGame();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 11);
}

TEST_F(GameManagerTest, ASaveIntoAMissingDirectoryFailsUntilTheDirectoryIsBack) {
    Singleton& gm = Boot();
    h.Step();
    h.GetEngine().SendApplicationPause(true);  // flushes the first launch's record
    std::filesystem::remove_all(h.DataDir());
    {
        test::LogCapture log;
        gm.coins = 3;
        gm.SaveGame();
        EXPECT_EQ(log.Errors().size(), 1u);
        h.GetEngine().SendApplicationPause(true);  // nothing was saved since, so there is nothing to flush
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    std::filesystem::create_directory(h.DataDir());
    test::LogCapture log;
    gm.SaveGame();
    h.GetEngine().SendApplicationPause(true);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 3);
}

TEST_F(GameManagerTest, ASaveNeverWritesIntoTheFileItReplaces) {
    Singleton& gm = Boot();
    h.Step();
    // A crash in the middle of a save can only damage what a save writes into; the file named
    // gamesave.save while the save runs must come out of it whole.
    for (int coins = 1; coins <= 3; ++coins) {
        SCOPED_TRACE(coins);
        int live = ::open(SaveFile().c_str(), O_RDONLY);
        ASSERT_GE(live, 0);
        const std::string before = test::ReadBytes(SaveFile());
        gm.coins = coins;
        gm.SaveGame();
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
        gm.pickedBricks = 12;
        gm.take = 4;
        gm.connected = true;
        gm.SaveGame();
        file = test::ReadBytes(h.DataDir() / SaveFormat::FILE_NAME);
    }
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
    EXPECT_EQ(gm.bricksOwned.size(), 12u);
    EXPECT_EQ(gm.pickedBricks, 0);
    EXPECT_EQ(gm.take, 0);
    EXPECT_FALSE(gm.connected);
}

}  // namespace
}  // namespace qb
