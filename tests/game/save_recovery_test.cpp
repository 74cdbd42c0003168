// Loading a save file that does not read as it should: kept, recovered from the previous record, read
// from a newer build, or holding values the game cannot reach.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include "game/game_manager_fixture.h"
#include "hud/hud.h"
#include "platform/device/file_store.h"
#include "platform/ui/text.h"

namespace qb {
namespace {

using test::ExpectFirstLaunchState;
using test::GameManagerTest;

// All 11 characters are owned, where a first launch owns just the first, so a list that was lost
// or replaced on the way is noticed.
Save Progress(int level, int coins) {
    Save s;
    s.currentLevel = level;
    s.coins = coins;
    s.charsOwned = std::vector<bool>(11, true);
    return s;
}

/// Every file of one data directory into another, as a relaunch on the same device finds them.
void CopyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Names are kept, and a file of the same name in the target is overwritten.
    for (const auto& entry : std::filesystem::directory_iterator(from))
        test::WriteBytes(to / entry.path().filename(), test::ReadBytes(entry.path()));
}

class SaveRecoveryFile : public GameManagerTest {
protected:
    // The name a save writes its temporary file under is also where the loader looks for the
    // previous record when the save file does not read.
    std::filesystem::path PreviousFile() const { return h.DataDir() / "gamesave.save.tmp"; }
    std::filesystem::path Aside(const char* name) const { return h.DataDir() / name; }
};

// The bytes on disk are a good record and just the opening fails, so the file may be readable
// again later. It has to be kept whole as .unreadable, apart from damaged files, while the game
// starts afresh. Moving it needs no open, so it works with the fault in force.
TEST(SaveRecovery, AFileTheGameMayNotOpenIsKeptAsideNotTreatedAsDamage) {
    // Injected: a root process opens any file whatever its permissions.
    for (int err : {EACCES, EPERM, EIO}) {
        SCOPED_TRACE(std::strerror(err));
        const std::string good = EncodeSave(Progress(23, 310));
        test::TempDir device;  // the data directory between the two launches
        {
            test::Harness h;
            const std::filesystem::path file = h.DataDir() / SaveFormat::FILE_NAME;
            test::WriteBytes(file, good);
            InjectedOpenFailure denied(file, err);
            test::LogCapture log;
            h.LoadScene("Boot");
            h.Step();
            ExpectFirstLaunchState(*Singleton::Instance());
            EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Level1");
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find("gamesave.save cannot be opened"), std::string::npos)
                << log.Errors()[0];
            EXPECT_NE(log.Errors()[0].find("gamesave.save.unreadable"), std::string::npos) << log.Errors()[0];
            EXPECT_FALSE(std::filesystem::exists(h.DataDir() / "gamesave.save.corrupt")) << "it is no damage";
            EXPECT_EQ(test::ReadBytes(h.DataDir() / "gamesave.save.unreadable"), good);
            EXPECT_EQ(test::ReadRecord(file), test::FirstLaunchRecord());
            // Copied before the block ends, because the next launch gets a harness with a data
            // directory of its own.
            CopyFiles(h.DataDir(), device.Path());
        }
        // Out of reach again at the next launch, and no previous record to fall back on: the file kept
        // the first time stays as it was.
        test::Harness h;
        CopyFiles(device.Path(), h.DataDir());
        const std::filesystem::path file = h.DataDir() / SaveFormat::FILE_NAME;
        InjectedOpenFailure denied(file, err);
        // With the temporary path denied too, there is no previous record to load. The save file,
        // now the first launch's record, must be moved aside as well, and since .unreadable
        // already holds the good record it becomes .unreadable.1.
        InjectedOpenFailure previousDenied(FileStore::TempPath(file), err);
        h.LoadScene("Boot");
        EXPECT_EQ(test::ReadBytes(h.DataDir() / "gamesave.save.unreadable"), good);
        EXPECT_EQ(test::ReadRecord(h.DataDir() / "gamesave.save.unreadable.1"), test::FirstLaunchRecord());
    }
}

// The taken names leave a gap at 2. The third file has to fill it, which shows that the first
// unused number is taken and not the highest plus one; each name is checked so that an overwritten
// file would show.
TEST_F(SaveRecoveryFile, MovedAsideFilesNeverReplaceOneAnother) {
    test::WriteBytes(Aside("gamesave.save.corrupt"), "first");
    test::WriteBytes(Aside("gamesave.save.corrupt.1"), "second");
    test::WriteBytes(Aside("gamesave.save.corrupt.3"), "fourth");
    test::WriteBytes(SaveFile(), "third");
    test::LogCapture log;
    Boot();
    EXPECT_EQ(test::ReadBytes(Aside("gamesave.save.corrupt")), "first");
    EXPECT_EQ(test::ReadBytes(Aside("gamesave.save.corrupt.1")), "second");
    EXPECT_EQ(test::ReadBytes(Aside("gamesave.save.corrupt.2")), "third");
    EXPECT_EQ(test::ReadBytes(Aside("gamesave.save.corrupt.3")), "fourth");
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("gamesave.save.corrupt.2"), std::string::npos) << log.Errors()[0];
}

// The spoiled file holds level 9 with 80 coins or is a directory, and the previous record holds
// level 8 with 77, so the values loaded tell which of the two was used. The fallback still counts
// as one error.
TEST(SaveRecovery, ASaveFileThatDoesNotReadFallsBackOnThePreviousRecord) {
    const Save previous = Progress(8, 77);
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        bool denied;
        const char* aside;
    } cases[] = {
        {"damaged",
         [](const auto& file) { test::WriteBytes(file, EncodeSave(Progress(9, 80)).substr(0, 60)); }, false,
         "gamesave.save.corrupt"},
        {"a directory", [](const auto& file) { std::filesystem::create_directory(file); }, false,
         "gamesave.save.corrupt"},
        {"not to be opened", [](const auto& file) { test::WriteBytes(file, EncodeSave(Progress(9, 80))); },
         true, "gamesave.save.unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Harness h;
        const std::filesystem::path file = h.DataDir() / SaveFormat::FILE_NAME;
        test::WriteBytes(FileStore::TempPath(file), EncodeSave(previous));
        c.spoil(file);
        // Optional, so that just the case that asks for it has the fault. It lasts to the end of
        // the case and so also covers the save made below.
        std::optional<InjectedOpenFailure> denied;
        if (c.denied) denied.emplace(file, EACCES);
        test::LogCapture log;
        h.LoadScene("Boot");
        h.Step();
        Singleton& gm = *Singleton::Instance();
        EXPECT_EQ(gm.currentLevel, 8);
        EXPECT_EQ(gm.coins, 77);
        EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Level8");
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("previous record"), std::string::npos) << log.Errors()[0];
        EXPECT_TRUE(std::filesystem::exists(h.DataDir() / c.aside)) << "the file that did not read is kept";
        // The previous record is the save file again, so a relaunch before any save still finds it.
        EXPECT_EQ(test::ReadRecord(file), previous);
        gm.coins = 78;
        gm.SaveGame();
        EXPECT_EQ(test::ReadRecord(file).coins, 78);
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

// Two files fail to read here, yet the start may log one error for both.
TEST_F(SaveRecoveryFile, APreviousRecordThatDoesNotReadEitherStartsAfresh) {
    test::WriteBytes(SaveFile(), "damaged");
    test::WriteBytes(PreviousFile(), "damaged as well");
    test::LogCapture log;
    ExpectFirstLaunchState(Boot());
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(test::ReadRecord(SaveFile()), test::FirstLaunchRecord());
}

TEST_F(SaveRecoveryFile, ARecordOfANewerBuildLoadsTheFieldsThisBuildKnowsAndStaysUntilTheNextSave) {
    Save progress = Progress(23, 310);
    progress.currentCharacter = 4;
    // The unknown field follows the known ones and the seal comes after it, so the checksum covers
    // it and the record is valid, just newer.
    const std::string newer = test::SaveFields(progress, 7).String("league", "gold").Sealed();
    test::WriteBytes(SaveFile(), newer);
    test::LogCapture log;
    Singleton& gm = Boot();
    h.Step();
    EXPECT_EQ(gm.currentLevel, 23);
    EXPECT_EQ(gm.coins, 310);
    EXPECT_EQ(gm.currentCharacter, 4);
    EXPECT_TRUE(log.Errors().empty());
    // Loading must not write the record back: the next save drops "league", so until then the
    // newer build would still find its field.
    EXPECT_EQ(test::ReadBytes(SaveFile()), newer);
    EXPECT_FALSE(std::filesystem::exists(CorruptFile()));
    gm.coins = 311;
    gm.SaveGame();
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 311);
    EXPECT_EQ(test::ReadBytes(SaveFile()).find("league"), std::string::npos) << "this build's own record";
}

TEST(SaveRecovery, ValuesOutOfBoundsAreClampedWithOneLineAndTheRestStays) {
    struct Case {
        const char* name;
        int32_t level, coins, character;
        int expectedLevel, expectedCoins, expectedCharacter;
        const char* scene;
        // The badge shows the loaded level plus one: 12 gives "13", and the highest level,
        // 1000000000, gives "1000000001", which still fits a 32-bit integer.
        const char* nextLevelText;
    } cases[] = {
        {"level 0", 0, 50, 2, 1, 50, 2, "Level1", "2"},
        {"negative level", -7, 50, 2, 1, 50, 2, "Level1", "2"},
        {"level at the integer limit", INT_MAX, 50, 2, SaveLimits::MAX_LEVEL, 50, 2, "Level10", "1000000001"},
        {"negative coins", 12, -3, 2, 12, 0, 2, "Level12", "13"},
        {"character beyond the catalogue", 12, 50, 9, 12, 50, 8, "Level12", "13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Harness h;
        Save stored = Progress(c.level, c.coins);
        stored.currentCharacter = c.character;
        stored.rated = true;
        // EncodeSave stores values as they are, so the bad ones reach the file behind a valid
        // checksum and the load has to clamp them.
        test::WriteBytes(h.DataDir() / SaveFormat::FILE_NAME, EncodeSave(stored));
        test::LogCapture log;
        h.LoadScene("Boot");
        h.Step(3);
        Singleton& gm = *Singleton::Instance();
        EXPECT_EQ(gm.currentLevel, c.expectedLevel);
        EXPECT_EQ(gm.coins, c.expectedCoins);
        EXPECT_EQ(gm.currentCharacter, c.expectedCharacter);
        EXPECT_TRUE(gm.rated);
        EXPECT_EQ(gm.charsOwned, std::vector<bool>(11, true));
        EXPECT_EQ(h.GetEngine().ActiveSceneName(), c.scene) << "the game leaves the boot scene";
        ASSERT_TRUE(HUD::Instance());
        Transform* next = HUD::Instance()->GetGameObject().GetTransform().FindAny(
            "ProgressBar/NextLevelBadge/NextLevelText");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->GetGameObject().GetComponent<Text>()->text, c.nextLevelText);
        EXPECT_TRUE(log.Errors().empty());
        size_t said = 0;
        // The comparison adds 1 for a line that matches and 0 for one that does not.
        for (const std::string& line : log.Lines()) said += line.find("cannot reach") != std::string::npos;
        EXPECT_EQ(said, 1u);
    }
}

// While the damaged file cannot be moved, nothing may replace it, or its bytes would be lost. The
// game plays on with a first launch's state and the move is tried again at the next save.
TEST_F(SaveRecoveryFile, ADamagedFileInAReadOnlyDirectoryGivesOneLineAndIsMovedOnceItCanBe) {
    test::WriteBytes(SaveFile(), "damaged");
    test::ReadOnlyDirectory readOnly(h.DataDir());
    if (!readOnly.Effective()) GTEST_SKIP() << "this process can write into any directory";
    // Optional, so that emplace can later swap in a new capture and the error from the boot is not
    // counted against the save.
    std::optional<test::LogCapture> log(std::in_place);
    Singleton& gm = Boot();
    h.Step();
    ExpectFirstLaunchState(gm);
    EXPECT_EQ(log->Errors().size(), 1u) << "one line for the one file";
    EXPECT_EQ(test::ReadBytes(SaveFile()), "damaged");

    // Lifted by hand, since the object lives to the end of the test and the save below needs a
    // directory it can write to.
    readOnly.Release();
    log.emplace();
    gm.coins = 4;
    // No frame is stepped after this, so the move and the write both have to happen within this
    // one call.
    gm.SaveGame();
    EXPECT_TRUE(log->Errors().empty());
    EXPECT_EQ(test::ReadBytes(CorruptFile()), "damaged") << "moved aside before the first save replaced it";
    EXPECT_EQ(test::ReadRecord(SaveFile()).coins, 4);
}

}  // namespace
}  // namespace qb
