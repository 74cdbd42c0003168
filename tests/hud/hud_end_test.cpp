#include <gtest/gtest.h>

#include "hud/hud_fixture.h"

namespace qb {
namespace {

using test::HudTest;

TEST_F(HudTest, FinishingALevelLogsRaisesAndSavesOnce) {
    HUD& hud = OpenLevel(7);
    hud.OnTapToPlayPressed();
    h.Services().TakeCalls();
    hud.LevelFinished();
    EXPECT_EQ(hud.state, HudState::Finish);
    EXPECT_EQ(hud.textDict.at("TapToPlayText")->text, "NEXT LEVEL");
    EXPECT_EQ(Active("Start/Money"), nullptr);
    EXPECT_EQ(h.Services().TakeCalls(),
              (std::vector<std::string>{"gameanalytics.Progression(Complete, Level7)",
                                        "analytics.LogEvent(level_end, level_id=7)"}));
    EXPECT_EQ(Gm().currentLevel, 8);
    EXPECT_EQ(Stored().currentLevel, 8) << "saved before the panel shows: a relaunch opens level 8";

    hud.OnSkipPressed();
    hud.LevelFinished();
    EXPECT_TRUE(h.Services().TakeCalls().empty());
    EXPECT_EQ(Gm().currentLevel, 8);
}

TEST_F(HudTest, TheFinishedPanelComesAfterThreeQuartersOfASecond) {
    HUD& hud = OpenLevel(3);
    hud.OnTapToPlayPressed();
    const double t0 = Time::Now();
    hud.LevelFinished();
    EXPECT_EQ(Active("Build"), nullptr);
    // 0.73 and 0.77 bracket a delay of 0.75 s, with room on both sides because the clock moves in
    // whole frames.
    StepTo(t0 + 0.73);
    EXPECT_EQ(Active("LevelFinished"), nullptr);
    StepTo(t0 + 0.77);
    ASSERT_NE(Active("LevelFinished"), nullptr);
    EXPECT_TRUE(h.Find("HUD/LevelFinished").GetComponent<ClipPlayer>()->IsPlaying());
    // A tap-to-play button brought back meanwhile is switched off at 2.09 s.
    Below(hud, "Start/TapToPlay")->SetActive(true);
    // Parent and button are both switched on: Active finds nothing below a parent that is off, so
    // the null at 2.11 s could otherwise come from the parent.
    hud.buttonDict.at("TapToPlayButton")->GetGameObject().SetActive(true);
    StepTo(t0 + 2.07);
    EXPECT_NE(Active("Start/TapToPlay/TapToPlayButton"), nullptr);
    StepTo(t0 + 2.11);
    EXPECT_EQ(Active("Start/TapToPlay/TapToPlayButton"), nullptr);
}

TEST_F(HudTest, AGameOverShowsItsPanelAndBringsBackTapToPlay) {
    HUD& hud = OpenLevel(7);
    hud.OnTapToPlayPressed();
    h.Services().TakeCalls();
    const double t0 = Time::Now();
    hud.GameOver();
    // The scene shows the button's parent with the panel, so the button's own flag decides.
    Below(hud, "Start/TapToPlay")->SetActive(true);
    EXPECT_EQ(hud.state, HudState::GameOver);
    ASSERT_NE(Active("GameOver"), nullptr);
    EXPECT_TRUE(h.Find("HUD/GameOver").GetComponent<ClipPlayer>()->IsPlaying());
    EXPECT_EQ(Active("Build"), nullptr);
    EXPECT_EQ(h.Services().TakeCalls(),
              (std::vector<std::string>{"gameanalytics.Progression(Fail, Level7)",
                                        "analytics.LogEvent(level_fail, level_id=7)"}));
    EXPECT_EQ(Gm().currentLevel, 7);
    EXPECT_EQ(Stored().currentLevel, 1) << "a game over saves nothing";

    StepTo(t0 + 1.32);
    EXPECT_EQ(Active("Start/TapToPlay/TapToPlayButton"), nullptr);
    StepTo(t0 + 1.36);
    ASSERT_NE(Active("Start/TapToPlay/TapToPlayButton"), nullptr);
    test::TapElement(h, "HUD/Start/TapToPlay/TapToPlayButton");
    h.Step();
    ASSERT_NE(HUD::Instance(), nullptr);
    EXPECT_NE(HUD::Instance(), &hud) << "the same level opens again";
    EXPECT_EQ(Gm().currentLevel, 7);
}

TEST_F(HudTest, RepeatPausesAndReopensASecondLater) {
    HUD& hud = OpenLevel(5);
    hud.OnTapToPlayPressed();
    hud.levelFinished->SetActive(true);  // "Repeat" sits on the level-finished panel
    hud.OnRepeatPressed();
    EXPECT_TRUE(h.Find("HUD/LevelFinished/Repeat").GetComponent<ClipPlayer>()->IsPlaying("Pop"));
    EXPECT_TRUE(Gm().gamePaused);
    WaitSeconds(0.9);
    EXPECT_EQ(HUD::Instance(), &hud);
    // 0.9 + 0.2 = 1.1 s, just past the one-second delay. Game time keeps running although
    // gamePaused is set.
    WaitSeconds(0.2);
    ASSERT_NE(HUD::Instance(), nullptr);
    EXPECT_NE(HUD::Instance(), &hud);
    EXPECT_EQ(Gm().currentLevel, 5);
}

TEST_F(HudTest, TheBonusOfferIsFiftyCoinsAStep) {
    HUD& hud = OpenLevel(5);
    hud.levelFinished->SetActive(true);
    h.Step();
    Bonus* bonus = Bonus::Instance();
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->bonus, 2);
    bonus->SetBonus(3);
    EXPECT_EQ(bonus->bonus, 3);
    // Three steps of 50 make 150.
    EXPECT_EQ(Label("LevelFinished/BonusText").text, "GET 150");
    bonus->StartAnimation();
    EXPECT_TRUE(h.Find("HUD/LevelFinished").GetComponent<ClipPlayer>()->IsPlaying());
    bonus->StopAnimation();
    EXPECT_FALSE(h.Find("HUD/LevelFinished").GetComponent<ClipPlayer>()->IsPlaying());
}

}  // namespace
}  // namespace qb
