// The game manager: creation, the first frame, level openings and the state it keeps.
#include "game/singleton.h"

#include <gtest/gtest.h>

#include "game/game_manager_fixture.h"
#include "game/settings.h"
#include "platform/sdk/services.h"
#include "support/png_info.h"
#include "support/working_directory.h"

namespace qb {
namespace {

using test::GameManagerTest;
using Calls = std::vector<std::string>;

// Builds an ownership list with the given indices set, so Owned({3, 8}, 9) has nine entries of
// which 3 and 8 are true. The default 11 is the length the game pads its lists to. Each index must
// be below length, since the access is unchecked.
std::vector<bool> Owned(std::initializer_list<int> indices, size_t length = 11) {
    std::vector<bool> list(length, false);
    for (int i : indices) list[static_cast<size_t>(i)] = true;
    return list;
}

// There are thirty level scenes and the level number wraps around them: level 95 gives (95 - 1) %
// 30 + 1 = 5. The saved number itself stays 95; currentLevelReal holds the wrapped one.
TEST(GameManager, OpensTheSceneOfTheSavedLevel) {
    struct Case {
        int level;
        const char* scene;
    };
    for (Case c : {Case{1, "Level1"},
                   {7, "Level7"},
                   {30, "Level30"},
                   {31, "Level1"},
                   {37, "Level7"},
                   {60, "Level30"},
                   {61, "Level1"},
                   {95, "Level5"}}) {
        SCOPED_TRACE(c.level);
        test::Harness fresh;
        Save record;
        record.currentLevel = c.level;
        test::WriteBytes(fresh.DataDir() / SaveFormat::FILE_NAME, EncodeSave(record));
        fresh.LoadScene("Boot");
        Singleton* manager = Singleton::Instance();
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->gamePaused);
        // Skips the five letters of "Level" to get the number of the scene. It is already set
        // while the scene change itself still waits for the next frame.
        EXPECT_EQ(manager->currentLevelReal, std::stoi(c.scene + 5));
        fresh.Step();
        EXPECT_EQ(fresh.GetEngine().ActiveSceneName(), c.scene);
        EXPECT_EQ(Singleton::Instance(), manager) << "the game manager survives the level load";
        EXPECT_EQ(manager->currentLevel, c.level);
        EXPECT_NE(fresh.GetEngine().Find("GameManager"), nullptr);
    }
}

TEST_F(GameManagerTest, AFirstLaunchWritesARecordWithoutLists) {
    // Guards the premise: with a save file already there this would not be a first launch.
    ASSERT_FALSE(std::filesystem::exists(SaveFile()));
    Singleton& gm = Boot();
    EXPECT_EQ(test::ReadRecord(SaveFile()), test::FirstLaunchRecord());
    EXPECT_EQ(gm.currentLevel, 1);
    EXPECT_EQ(gm.coins, 0);
    // The record on disk has no lists, yet in memory each has eleven entries with the first one
    // owned.
    for (const auto* list : {&gm.charsOwned, &gm.colorsOwned, &gm.bricksOwned}) EXPECT_EQ(*list, Owned({0}));
}

TEST(GameManager, TheSecondLaunchFindsWhatTheFirstHadInMemory) {
    std::string file;
    std::vector<std::vector<bool>> firstLists;
    {
        // The first game lives in its own block so that it is gone before the second harness
        // starts. Its lists and file bytes are copied out beforehand, because both the manager and
        // the data directory belong to that run.
        test::Harness first;
        first.LoadScene("Boot");
        Singleton& gm = *Singleton::Instance();
        firstLists = {gm.charsOwned, gm.colorsOwned, gm.bricksOwned};
        file = test::ReadBytes(first.DataDir() / SaveFormat::FILE_NAME);
    }
    EXPECT_EQ(Singleton::Instance(), nullptr) << "the game manager goes with its engine";
    test::Harness second;
    test::WriteBytes(second.DataDir() / SaveFormat::FILE_NAME, file);
    second.LoadScene("Boot");
    Singleton& gm = *Singleton::Instance();
    EXPECT_EQ((std::vector<std::vector<bool>>{gm.charsOwned, gm.colorsOwned, gm.bricksOwned}), firstLists);
    EXPECT_EQ(gm.currentLevel, 1);
    EXPECT_EQ(test::ReadBytes(second.DataDir() / SaveFormat::FILE_NAME), file) << "loading does not save";
}

// Loading sets the first entry and pads short lists with false, but does not cut long ones: nine
// entries with 3 and 8 owned become eleven with 0, 3 and 8, while twelve entries stay twelve. A
// list missing from the record is treated like an empty one.
TEST(GameManager, OwnedListsArePaddedToElevenWithTheFirstItemOwned) {
    struct Case {
        const char* name;
        std::optional<std::vector<bool>> stored;
        std::vector<bool> loaded;
    } cases[] = {
        {"absent", std::nullopt, Owned({0})},
        {"empty", std::vector<bool>{}, Owned({0})},
        {"nine entries, the first not owned", Owned({3, 8}, 9), Owned({0, 3, 8})},
        {"ten entries", Owned({9}, 10), Owned({0, 9})},
        {"eleven entries", Owned({0, 10}, 11), Owned({0, 10})},
        {"twelve entries stay twelve", Owned({11}, 12), Owned({0, 11}, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Harness fresh;
        Save record;
        // The same stored value goes into all three lists, since the padding rule is shared by
        // them.
        record.charsOwned = record.colorsOwned = record.bricksOwned = c.stored;
        test::WriteBytes(fresh.DataDir() / SaveFormat::FILE_NAME, EncodeSave(record));
        fresh.LoadScene("Boot");  // before the first frame, so brick unlocks have not run yet
        Singleton& gm = *Singleton::Instance();
        EXPECT_EQ(gm.charsOwned, c.loaded);
        EXPECT_EQ(gm.colorsOwned, c.loaded);
        EXPECT_EQ(gm.bricksOwned, c.loaded);
    }
}

// The stored list has no say over entries 0 to 8; they are recomputed from the level. With all
// eleven stored at level 39, entries 5 to 8 are cleared, 0 to 4 stay, and 9 and 10 pass through.
// Level 250 gives no more than level 100, as the catalogue ends at entry 8.
TEST(GameManager, BrickSkinsAreOwnedByLevelAloneAtTheFirstFrame) {
    struct Case {
        int level;
        std::vector<bool> stored;
        std::vector<bool> owned;
    } cases[] = {
        {1, Owned({}), Owned({0})},
        {5, Owned({}), Owned({0, 1})},
        {39, Owned({}), Owned({0, 1, 2, 3, 4})},
        {100, Owned({}), Owned({0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {250, Owned({}), Owned({0, 1, 2, 3, 4, 5, 6, 7, 8})},
        // Owned skins above the level are taken away; entries past the catalogue are left alone.
        {39, Owned({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Owned({0, 1, 2, 3, 4, 9, 10})},
        {4, Owned({8}), Owned({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        test::Harness fresh;
        Save record;
        record.currentLevel = c.level;
        record.bricksOwned = c.stored;
        const std::filesystem::path file = fresh.DataDir() / SaveFormat::FILE_NAME;
        test::WriteBytes(file, EncodeSave(record));
        fresh.LoadScene("Boot");
        // The unlocking happens in the first frame, not while loading, so without this step the
        // padded stored list would be compared.
        fresh.Step();
        EXPECT_EQ(Singleton::Instance()->bricksOwned, c.owned);
        EXPECT_EQ(test::ReadRecord(file).bricksOwned, c.stored) << "unlocking does not save";
    }
}

TEST_F(GameManagerTest, TryUnlockBrickRecomputesWhenTheLevelChanges) {
    Singleton& gm = Boot();
    // Lets the first frame do its own unlocking, so the lists below come from the direct calls.
    h.Step();
    gm.currentLevel = 20;
    gm.TryUnlockBrick();
    EXPECT_EQ(gm.bricksOwned, Owned({0, 1, 2, 3}));
    // Going back from level 20 to 10 takes entry 3 away again: the call recomputes and does not
    // just add.
    gm.currentLevel = 10;
    gm.TryUnlockBrick();
    EXPECT_EQ(gm.bricksOwned, Owned({0, 1, 2}));
}

TEST_F(GameManagerTest, StartsTheServicesInOrderAfterTheFirstLevelOpening) {
    Save record;
    // Appears below as ads.SetConsent(true): the agreement stored in the record is passed on
    // before the advertising service is initialised.
    record.agreed = true;
    StoreSave(record);
    Singleton& gm = Boot();
    // TakeCalls empties the record of calls as it returns it, so each comparison covers just what
    // happened since the previous one.
    EXPECT_EQ(h.Services().TakeCalls(),
              (Calls{"ads.LoadBanner", "analytics.LogEvent(banner_show, state=attempt)"}))
        << "the first opening requests the banner before the advertising service is started";

    // Raised by hand so that the check after the step can tell that the start-up lowers it.
    gm.showInterstitial = true;
    h.Step();
    const std::string key = BuildSettings::Load().adAppKey;
    // An empty key would match itself in the comparisons below, so its length is checked first.
    ASSERT_EQ(key.size(), 8u);
    EXPECT_EQ(Singleton::AD_APP_KEY, key);
    EXPECT_EQ(h.Services().TakeCalls(),
              (Calls{"ads.SetConsent(true)", "ads.Init(" + key + ")", "ads.LoadInterstitial",
                     "ads.LoadBanner", "analytics.LogEvent(banner_show, state=attempt)",
                     "gameanalytics.Initialize", "analytics.CheckAndFixDependencies",
                     "web.Get(" + BuildSettings::Load().connectivityCheck + ")", "social.Init"}))
        << "then the connectivity check, and the level scene's Analytics starts the social service";
    EXPECT_FALSE(gm.showInterstitial);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    h.Step(3);
    EXPECT_EQ(h.Services().TakeCalls(), Calls{}) << "the start-up runs once";
}

TEST(GameManager, TheAnalyticsDependencyCheckEitherCreatesTheAppOrLogsOneError) {
    struct Case {
        bool available;
        const char* reason;
        Calls calls;
        size_t errors;
    } cases[] = {
        {true, "", {"analytics.CreateDefaultApp"}, 0},
        {false, "a library is missing", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        test::Harness fresh;
        fresh.LoadScene("Boot");
        fresh.Step();
        // The first frame merely asks for the check and leaves it open; the test plays the service
        // and answers it, once for each outcome.
        ASSERT_TRUE(fresh.Services().Analytics().DependencyCheckPending());
        // Drops the calls of the launch, so the comparison sees what the answer alone causes.
        fresh.Services().TakeCalls();
        test::LogCapture log;
        fresh.Services().Analytics().CompleteDependencyCheck({c.available, c.reason});
        EXPECT_EQ(fresh.Services().TakeCalls(), c.calls);
        ASSERT_EQ(log.Errors().size(), c.errors);
        // The logged error has to carry the reason given by the service. With the library
        // available there is no line to look at.
        for (const std::string& line : log.Errors()) EXPECT_NE(line.find(c.reason), std::string::npos);
    }
}

// A due review takes precedence: with both flags set no advertising call is made, not even for the
// banner. Without it, a due interstitial is shown if ready, and the banner is requested in each
// case. Every path ends in loading the level.
TEST(GameManager, OpenLevelRunsTheReviewStepOrTheAdStepThenLoadsTheLevel) {
    // Read inside a harness of its own, which is gone again before the cases create theirs.
    const BuildSettings settings = [] {
        test::Harness h;
        return BuildSettings::Load();
    }();
    const Calls banner = {"ads.LoadBanner", "analytics.LogEvent(banner_show, state=attempt)"};
    struct Case {
        const char* name;
        bool ratePopUp, showInterstitial, ready, reviewSupported;
        Calls calls;
        // The counter is set to 3 before each opening, and showing an interstitial is what resets
        // it to 0; one that was due but not ready leaves it at 3.
        int retryAfter;
    } cases[] = {
        {"review due",
         true,
         true,
         true,
         true,
         {"review.IsSupported", "review.SetAppId(Android, " + settings.androidAppId + ", googleplay)",
          "review.SetAppId(iOS, " + settings.appleAppId + ", default)",
          "review.SetAppId(macOS, " + settings.appleAppId + ", default)", "review.RetrieveAppId",
          "review.RequestReview"},
         3},
        {"review due without review support", true, true, true, false, {"review.IsSupported"}, 3},
        {"no interstitial due", false, false, true, true, banner, 3},
        {"interstitial due, none ready",
         false,
         true,
         false,
         true,
         {"ads.IsInterstitialReady", banner[0], banner[1]},
         3},
        {"interstitial due and ready",
         false,
         true,
         true,
         true,
         {"ads.IsInterstitialReady", "ads.ShowInterstitial", "analytics.LogEvent(fs_show, state=attempt)",
          banner[0], banner[1]},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Harness fresh;
        fresh.LoadScene("Boot");
        fresh.Step();
        Singleton& gm = *Singleton::Instance();
        const std::string fileBefore = test::ReadBytes(fresh.DataDir() / SaveFormat::FILE_NAME);
        // Level 42 wraps to (42 - 1) % 30 + 1 = 12, hence currentLevelReal 12 and the scene
        // Level12 below.
        gm.currentLevel = 42;
        // These start values differ from what the opening should leave behind, so a reset that did
        // not happen would show.
        gm.gamePaused = false;
        gm.pickedBricks = 7;
        gm.adInterRetryAttempt = 3;
        gm.ratePopUp = c.ratePopUp;
        gm.showInterstitial = c.showInterstitial;
        fresh.Services().Ads().interstitialReady = c.ready;
        fresh.Services().StoreReview().supported = c.reviewSupported;
        // Forgets the launch's calls, which include a banner request of their own.
        fresh.Services().TakeCalls();

        gm.OpenLevel();
        EXPECT_EQ(fresh.Services().TakeCalls(), c.calls);
        EXPECT_TRUE(gm.gamePaused);
        EXPECT_EQ(gm.pickedBricks, 0);
        EXPECT_EQ(gm.currentLevelReal, 12);
        EXPECT_EQ(gm.adInterRetryAttempt, c.retryAfter);
        EXPECT_EQ(gm.showInterstitial, c.showInterstitial)
            << "showing an interstitial does not clear the flag";
        fresh.Step();
        EXPECT_EQ(fresh.GetEngine().ActiveSceneName(), "Level12");
        EXPECT_EQ(gm.currentLevel, 42);
        EXPECT_EQ(test::ReadBytes(fresh.DataDir() / SaveFormat::FILE_NAME), fileBefore)
            << "opening does not save";
    }
}

TEST_F(GameManagerTest, ASecondGameManagerRemovesItselfAndChangesNothing) {
    Singleton& gm = Boot();
    h.Step();
    // Changed in memory but not saved, so a second manager that loaded the file into the shared
    // state would bring the old values back and be noticed.
    gm.currentLevel = 5;
    gm.coins = 42;
    gm.charsOwned[3] = true;
    const std::vector<bool> chars = gm.charsOwned;
    h.Services().TakeCalls();
    const std::string file = test::ReadBytes(SaveFile());

    h.LoadScene("Boot");  // brings a second game manager
    h.Step(2);
    EXPECT_EQ(Singleton::Instance(), &gm);
    EXPECT_EQ(gm.currentLevel, 5);
    EXPECT_EQ(gm.coins, 42);
    EXPECT_EQ(gm.charsOwned, chars);
    int managers = 0;
    // The surviving manager's object is among the engine's root objects next to those of the new
    // scene. Each root that has the component adds one, so a copy that stayed would make two.
    for (GameObject* root : h.GetEngine().RootObjects())
        managers += root->GetComponent<Singleton>() != nullptr;
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(h.Services().TakeCalls(), Calls{}) << "the copy neither opens a level nor starts services";
    EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Boot");
    EXPECT_EQ(test::ReadBytes(SaveFile()), file);
}

TEST_F(GameManagerTest, ThePauseStateReachesTheAdvertisingService) {
    Boot();
    h.Step();
    h.Services().TakeCalls();
    h.GetEngine().SendApplicationPause(true);
    h.GetEngine().SendApplicationPause(false);
    EXPECT_EQ(h.Services().TakeCalls(),
              (Calls{"ads.SetPaused(true)", "ads.SetPaused(false)", "social.IsInitialized"}))
        << "a resume also asks the social service whether it may be told";
}

// A 32-bit process renders at 0.55 of the screen on either system, rounded down: 1170 x 2532
// becomes 643 x 1392. A 64-bit one on Android uses 0.9, so 1080 x 1920 becomes 972 x 1728, and on
// Windows it changes nothing.
TEST(GameManager, TheRenderingResolutionIsLoweredByProcessAndSystem) {
    struct Case {
        const char* os;
        bool is64Bit;
        int width, height;
        std::vector<Resolution> changes;
    } cases[] = {
        {"Android OS 13", false, 1170, 2532, {{643, 1392, true}}},
        {"Android OS 13", true, 1080, 1920, {{972, 1728, true}}},
        {"Windows 11", true, 1080, 1920, {}},
        {"Windows 11", false, 1170, 2532, {{643, 1392, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + (c.is64Bit ? " 64-bit" : " 32-bit"));
        test::Harness h({c.os, c.is64Bit, c.width, c.height});
        h.LoadScene("Boot");
        h.Step();
        Singleton& gm = *Singleton::Instance();
        // width and height keep the size of the screen, not the lowered rendering size.
        EXPECT_EQ(gm.width, c.width);
        EXPECT_EQ(gm.height, c.height);
        EXPECT_EQ(h.GetEngine().GetDevice().ResolutionChanges(), c.changes);
    }
}

TEST(GameManager, TheSpaceKeyCapturesTheScreenNamedByLevelAndCount) {
    // The captures land in the working directory, so the test moves to an empty temporary one,
    // where counting the entries at the end is meaningful. Being declared first, it outlives the
    // harness.
    test::ScopedWorkingDirectory cwd;
    test::Harness h({"Android OS 13", true, 40, 60});
    Save record;
    record.currentLevel = 3;
    test::WriteBytes(h.DataDir() / SaveFormat::FILE_NAME, EncodeSave(record));
    h.LoadScene("Boot");
    h.Step();
    Singleton& gm = *Singleton::Instance();
    auto press = [&] {
        h.TapKey("space");
        h.Step(2);
    };
    press();
    press();
    press();
    // The count belongs to the manager, which survives the level change, so it runs on instead of
    // starting again: after scr3-2 comes scr4-3.
    gm.currentLevel = 4;
    gm.OpenLevel();
    h.Step();
    press();
    for (const char* name : {"scr3-0.png", "scr3-1.png", "scr3-2.png", "scr4-3.png"}) {
        SCOPED_TRACE(name);
        // The capture has the size the game renders at: the screen lowered to 0.9 of 40 x 60.
        EXPECT_EQ(test::PngSize(cwd.Path() / name), (std::pair{36, 54}));
    }
    EXPECT_EQ(gm.take, 4);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd.Path()), {}), 4) << "one file per press";
}

}  // namespace
}  // namespace qb
