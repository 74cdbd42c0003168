#include <gtest/gtest.h>

#include "hud/hud_fixture.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"

namespace qb {
namespace {

using test::HudTest;

TEST_F(HudTest, TheStartSequenceWritesTheLevelAndRegistersWhatIsActive) {
    HUD& hud = OpenLevel(9);
    EXPECT_EQ(HUD::Instance(), &hud);
    EXPECT_EQ(Gm().hud.Get(), &hud);
    EXPECT_EQ(hud.state, HudState::Menu);
    EXPECT_EQ(Label("Start/LevelName").text, "LEVEL 9");
    EXPECT_EQ(Label("Start/CurrentLevelText").text, "9");
    EXPECT_EQ(Label("Start/NextLevelText").text, "10");
    EXPECT_EQ(Label("Start/Money/MoneyText").text, "0  ");

    for (const char* name : {"TapToPlayButton", "FloorButton", "StairButton", "LadderButton",
                             "NextLevelButton", "TryAgainButton", "RepeatButton", "CloseButton", "Sounds",
                             "Vibrations", "CharPick", "Repeat", "GetDiamonds50Button", "BuyButton"})
        EXPECT_TRUE(hud.buttonDict.count(name)) << name;
    for (const char* name : {"TapToPlayText", "MoneyText", "Level1Text", "Level5Text", "BricksPicked",
                             "Message", "TutorialText", "Place"})
        EXPECT_TRUE(hud.textDict.count(name)) << name;
    EXPECT_FALSE(hud.textDict.count("BonusText"))
        << "the level-finished panel is off when the HUD is created";

    // What the start leaves off, and on.
    for (const char* off : {"RepeatButton", "CloseButton", "Bar", "Build", "LevelFinished", "GameOver",
                            "Pick", "Message", "TutorialText", "Start/Place"})
        EXPECT_EQ(Active(off), nullptr) << off;
    EXPECT_NE(Active("ProgressEnv"), nullptr);
    EXPECT_NE(Active("Start/TapToPlay/TapToPlayButton"), nullptr);
}

TEST_F(HudTest, EveryWiredButtonTapsButThePickScreensOwnDoNot) {
    HUD& hud = OpenLevel(9);
    hud.buttonDict.at("FloorButton")->onClick.Invoke();
    EXPECT_EQ(Heard(), std::vector<std::string>{"Sounds/Tap"}) << "a button outside the table only taps";
    EXPECT_EQ(hud.state, HudState::Menu);
    hud.buttonDict.at("GetDiamonds50Button")->onClick.Invoke();
    hud.buttonDict.at("BuyButton")->onClick.Invoke();
    EXPECT_EQ(Heard().size(), 1u);
}

TEST_F(HudTest, TheRepeatButtonReopensTheLevelThroughTheGameManagerAlone) {
    HUD& hud = OpenLevel(4);
    hud.OnTapToPlayPressed();
    // Raised as a marker: the way out of a game over clears this flag, whereas the repeat button
    // must leave it alone.
    Gm().showInterstitial = true;
    h.Services().TakeCalls();
    test::TapElement(h, "HUD/RepeatButton");
    h.Step();
    ASSERT_NE(HUD::Instance(), nullptr);
    EXPECT_NE(HUD::Instance(), &hud) << "a new level scene with a new HUD";
    EXPECT_EQ(Gm().currentLevel, 4);
    EXPECT_TRUE(Gm().showInterstitial) << "the HUD changed no field of the game manager first";
    // Starting the level had cleared gamePaused, so the true value here comes from reopening it.
    EXPECT_TRUE(Gm().gamePaused);
}

// One screen and system to start the game with, and whether the HUD should then choose its tablet
// layout.
struct TabletCase {
    int width, height;
    const char* system;
    bool tablet;
};

TEST(HudTablet, TheLayoutFollowsTheScreenShapeAndSystem) {
    const TabletCase cases[] = {
        {1536, 2048, "Android OS 13", true},
        {1080, 1920, "Android OS 13", false},
        {1000, 1400, "Android OS 13", true},
        {1536, 2048, "Windows 10  (10.0.0) 64bit", false},
    };
    for (const TabletCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.system);
        test::HudGame game({.operatingSystem = c.system, .screenWidth = c.width, .screenHeight = c.height});
        HUD& hud = game.OpenLevel(2);
        EXPECT_EQ(hud.tablet, c.tablet);
        GameObject& build = *hud.build;
        EXPECT_EQ(build.GetTransform().LocalScale().x, c.tablet ? 0.9f : 1.0f);
        EXPECT_EQ(build.GetComponent<RectTransform>()->anchoredPosition,
                  (c.tablet ? Vec2{0, 50} : Vec2{0, 0}));
        EXPECT_EQ(game.h.Find("HUD/ProgressEnv").GetComponent<RectTransform>()->anchoredPosition,
                  (c.tablet ? Vec2{0, -50} : Vec2{0, 0}));
        EXPECT_EQ(game.h.Find("HUD/Start/TapToPlayBg").GetTransform().LocalScale().x, c.tablet ? 0.8f : 1.0f);
        EXPECT_EQ(Camera::Main()->fieldOfView, c.tablet ? 60.0f : 70.0f);
    }
}

TEST_F(HudTest, TapToPlayStartsTheLevelOnce) {
    HUD& hud = OpenLevel(9);
    h.Services().TakeCalls();
    test::TapElement(h, "HUD/Start/TapToPlay/TapToPlayButton");
    EXPECT_EQ(hud.state, HudState::IG);
    EXPECT_FALSE(Gm().gamePaused);
    EXPECT_EQ(Active("Start/TapToPlay"), nullptr);
    EXPECT_EQ(Active("Start/MenuButtons"), nullptr);
    EXPECT_EQ(Active("ProgressEnv"), nullptr);
    EXPECT_NE(Active("Build"), nullptr);
    EXPECT_TRUE(hud.build->GetComponent<ClipPlayer>()->IsPlaying("ShowBuild"));
    EXPECT_NE(Active("Bar"), nullptr);
    EXPECT_NE(Active("RepeatButton"), nullptr);
    EXPECT_EQ(h.Services().TakeCalls(),
              (std::vector<std::string>{"gameanalytics.Progression(Start, Level9)",
                                        "analytics.LogEvent(level_start, level_id=9)"}));
    hud.OnTapToPlayPressed();
    EXPECT_EQ(hud.state, HudState::IG);
    EXPECT_TRUE(h.Services().TakeCalls().empty()) << "a second tap while running does nothing";
}

// The level and what the player has done so far, followed by the three flags expected after
// leaving the finished screen.
struct LeaveCase {
    int level;
    bool rated, lastSkinOwned;
    bool ratePopUp, showInterstitial, rewardPopUp;
};

TEST_F(HudTest, LeavingTheFinishedScreenSetsTheOpeningFlags) {
    const LeaveCase cases[] = {
        {8, false, false, true, false, false},  // the review is due: no ads, no pop-up
        {8, false, true, true, false, false},
        {38, false, false, true, false, false},  // scene 8 again
        {8, true, false, false, true, true},     // rated: the ad step and the pop-up
        {5, false, false, false, true, true},
        {5, false, true, false, true, false},  // every brick skin owned: no pop-up
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        HUD& hud = OpenLevel(c.level);
        Gm().rated = c.rated;
        Gm().bricksOwned.assign(11, false);
        Gm().bricksOwned[8] = c.lastSkinOwned;
        hud.OnTapToPlayPressed();
        hud.LevelFinished();
        hud.OnTapToPlayPressed();
        EXPECT_EQ(Gm().ratePopUp, c.ratePopUp);
        EXPECT_EQ(Gm().showInterstitial, c.showInterstitial);
        EXPECT_EQ(Gm().rewardPopUp, c.rewardPopUp);
        h.Step(2);
        EXPECT_EQ(Gm().currentLevel, c.level + 1);
        ASSERT_NE(HUD::Instance(), nullptr);
        EXPECT_NE(HUD::Instance(), &hud) << "the next level opened";
        Gm().ratePopUp = false;
    }
}

TEST_F(HudTest, AfterAGameOverTheSameLevelOpensWithoutAdsOrPopUp) {
    HUD& hud = OpenLevel(6);
    Gm().showInterstitial = Gm().rewardPopUp = true;
    hud.OnTapToPlayPressed();
    hud.GameOver();
    test::TapElement(h, "HUD/GameOver/TryAgainButton");
    h.Step();
    EXPECT_FALSE(Gm().showInterstitial);
    EXPECT_FALSE(Gm().rewardPopUp);
    EXPECT_EQ(Gm().currentLevel, 6);
    ASSERT_NE(HUD::Instance(), nullptr);
    EXPECT_NE(HUD::Instance(), &hud);
    EXPECT_EQ(HUD::Instance()->state, HudState::Menu);
}

TEST_F(HudTest, TheFirstLevelShowsItsTutorialTitleForNineSeconds) {
    HUD& hud = OpenLevel(1);
    const double tap = Time::Now();
    hud.OnTapToPlayPressed();
    auto title = [&] { return Active("TutorialText"); };
    auto playing = [&](const char* clip) {
        return title() && title()->GetComponent<ClipPlayer>()->IsPlaying(clip);
    };
    // Checked a little over one frame before and after each step.
    StepTo(tap + 0.23);
    EXPECT_EQ(title(), nullptr);
    StepTo(tap + 0.27);
    EXPECT_TRUE(playing("ShowText"));
    StepTo(tap + 8.23);
    EXPECT_FALSE(playing("HideText"));
    StepTo(tap + 8.27);
    EXPECT_TRUE(playing("HideText"));
    StepTo(tap + 9.23);
    EXPECT_NE(title(), nullptr);
    StepTo(tap + 9.27);
    EXPECT_EQ(title(), nullptr) << "off 9.25 s after the tap";
}

TEST_F(HudTest, TheTutorialTitleGoneDuringItsWaitsEndsTheSequenceQuietly) {
    // One case per wait the title can vanish in: before it shows, while it shows, while it hides.
    for (double goneAt : {0.1, 4.0, 8.5}) {
        HUD& hud = OpenLevel(1);
        const double tap = Time::Now();
        hud.OnTapToPlayPressed();
        StepTo(tap + goneAt);
        GameObject* title = Below(hud, "TutorialText");
        ASSERT_NE(title, nullptr) << goneAt;
        h.GetEngine().Destroy(*title);
        StepTo(tap + 9.5);
        EXPECT_EQ(Below(hud, "TutorialText"), nullptr) << goneAt;
        EXPECT_EQ(hud.state, HudState::IG) << goneAt;
    }
}

TEST_F(HudTest, TutorialsFollowTheLevelNumberNotTheScene) {
    // Level 38 counts as scene 8 in the cases above, a step of 30, which puts 31 on scene 1. Its
    // title would be visible one second after the tap if the tutorial went by scene.
    HUD& at31 = OpenLevel(31);
    at31.OnTapToPlayPressed();
    at31.StartTutorial();
    WaitSeconds(1);
    EXPECT_EQ(Active("TutorialText"), nullptr);
    EXPECT_FALSE(h.Find("HUD/Build/FloorButton").GetComponent<ClipPlayer>()->IsPlaying());

    const std::pair<int, const char*> hints[] = {{1, "FloorButton"}, {2, "LadderButton"}, {3, "StairButton"}};
    for (auto [level, button] : hints) {
        HUD& hud = OpenLevel(level);
        hud.OnTapToPlayPressed();
        hud.StartTutorial();
        // All three buttons are checked, so a hint playing on a wrong button fails as well as a
        // missing one. No step lies between StartTutorial and the check, so the half-second hint
        // cannot have ended.
        for (const char* b : {"FloorButton", "LadderButton", "StairButton"})
            EXPECT_EQ(h.Find(std::string("HUD/Build/") + b).GetComponent<ClipPlayer>()->IsPlaying(),
                      std::string(b) == button)
                << "level " << level << " " << b;
    }
}

TEST_F(HudTest, BuildButtonsShowPressedAndReleasedImages) {
    HUD& hud = OpenLevel(2);
    hud.OnTapToPlayPressed();
    auto shown = [&] {
        return std::vector<std::string>{SpriteOf(hud, "Build/FloorButton"),
                                        SpriteOf(hud, "Build/StairButton"),
                                        SpriteOf(hud, "Build/LadderButton")};
    };
    hud.FloorPressed();
    hud.FloorPressed();
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"UI/FloorButtonPressed", "UI/StairButton", "UI/LadderButton"}));
    hud.StairPressed();
    hud.LadderPressed();
    EXPECT_EQ(shown(), (std::vector<std::string>{"UI/FloorButtonPressed", "UI/StairButtonPressed",
                                                 "UI/LadderButtonPressed"}));
    hud.ReInitBuildButtons();
    hud.ReInitBuildButtons();
    EXPECT_EQ(shown(), (std::vector<std::string>{"UI/FloorButton", "UI/StairButton", "UI/LadderButton"}));
}

TEST_F(HudTest, CloseReturnsToTheStartScreen) {
    HUD& hud = OpenLevel(3);
    // Builds the look of an open pick screen by hand: the panel and its close button on, the start
    // screen's parts and the progress display off. One tap on close has to reverse all five.
    hud.pick->SetActive(true);
    hud.buttonDict.at("CloseButton")->GetGameObject().SetActive(true);
    hud.buttonDict.at("TapToPlayButton")->GetGameObject().SetActive(false);
    h.Find("HUD/Start/PickButtons").SetActive(false);
    hud.progressEnv->SetActive(false);
    test::TapElement(h, "HUD/CloseButton");
    EXPECT_EQ(Active("Pick"), nullptr);
    EXPECT_EQ(Active("CloseButton"), nullptr);
    EXPECT_NE(Active("Start/TapToPlay/TapToPlayButton"), nullptr);
    EXPECT_NE(Active("Start/PickButtons"), nullptr);
    EXPECT_NE(Active("ProgressEnv"), nullptr);
}

}  // namespace
}  // namespace qb
