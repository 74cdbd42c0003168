// The thirty built levels as a player meets them: a careless player loses soon, a knock-back with
// bricks to spare is survived at any frame rate, and level 1's tutorial title is gone by its finish.
#include <gtest/gtest.h>

#include "bot/session.h"
#include "bot/trials.h"
#include "game/register.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/ui/text.h"
#include "runner/main_character.h"
#include "support/harness.h"

namespace qb {
namespace {

/// The game booted on the built resources, with the bot and a session to play its levels.
struct BuiltGame {
    explicit BuiltGame(float frameTime = 1.0f / 60) {
        RegisterGameComponents();
        h.Driver().SetFrameTime(frameTime);
        h.LoadScene("Boot");
        h.Step();
        bot.SetTapEndScreens(false);
    }
    test::Harness h;
    Autoplay bot{h.GetEngine(), h.Input()};
    BotSession session{h.GetEngine(), h.Driver(), bot};
};

class CarelessPlayer : public ::testing::TestWithParam<int> {};

// Whoever never builds, or holds one button all run where the course asks for more than one kind,
// sees the game-over screen within the time the course takes at running speed and 2 s more.
TEST_P(CarelessPlayer, LosesSoonInTheGameOverScreen) {
    const int n = GetParam();
    BuiltGame game;
    const std::optional<Plan> plan = LoadPlan(game.h.GetEngine().ResourceRoots(), n);
    ASSERT_TRUE(plan);
    for (const LevelTrial::Careless& c : PlayCareless(game.session, game.bot, n, *plan)) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(c.report.outcome) << "timed out";
        EXPECT_EQ(c.report.outcome->kind, LevelOutcome::Kind::Died) << c.report.outcome->Describe();
        EXPECT_LE(c.report.outcome->seconds, c.limit);
        EXPECT_EQ(HUD::Instance()->state, HudState::GameOver);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltLevels, CarelessPlayer, ::testing::Range(1, 31),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

class KnockBackOnLevel6 : public ::testing::TestWithParam<int> {};

// Level 6's obstacle met without a stair with 20 bricks, at 60, 30 and 20 frames a second: nine fall
// and the runner runs on past it.
TEST_P(KnockBackOnLevel6, TheRunnerGoesOnPastTheObstacleWithTheRest) {
    BuiltGame game(1.0f / static_cast<float>(GetParam()));
    Singleton& gm = *Singleton::Instance();
    gm.currentLevel = 6;
    gm.OpenLevel();
    game.h.Step();  // the load happens in this frame
    ASSERT_TRUE(game.session.WaitForLevel(10));
    MainCharacter& runner = *MainCharacter::Instance();
    ASSERT_EQ(game.h.GetEngine().ActiveSceneName(), "Level6");
    const Vec3 obstacle = game.h.Find("Course/Obstacle0").GetTransform().Position();
    runner.GetTransform().SetPosition({obstacle.x, obstacle.y - 0.2f, obstacle.z - 3});
    for (int i = 0; i < 20; ++i) runner.AddBrick();
    const int pickedBefore = gm.pickedBricks;
    game.bot.SetBuilding(false);
    ASSERT_TRUE(game.h.StepUntil(
        [&] {
            game.bot.BeforeFrame();
            return runner.dead || runner.GetTransform().Position().z > obstacle.z + 1;
        },
        GetParam() * 10));
    EXPECT_FALSE(runner.dead);
    // Nine fell; what lay between the runner and the obstacle was picked up on the way.
    EXPECT_EQ(runner.picked, 20 - 9 + gm.pickedBricks - pickedBefore);
}

INSTANTIATE_TEST_SUITE_P(BuiltLevels, KnockBackOnLevel6, ::testing::Values(60, 30, 20),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

TEST(BuiltLevels, Level1sTutorialTitleIsGoneBeforeTheFinishLine) {
    BuiltGame game;
    Singleton& gm = *Singleton::Instance();
    gm.currentLevel = 1;
    gm.OpenLevel();
    game.h.Step();  // the load happens in this frame
    ASSERT_TRUE(game.session.WaitForLevel(10));
    game.bot.Reset(LoadPlan(game.h.GetEngine().ResourceRoots(), 1));
    ASSERT_EQ(game.h.GetEngine().ActiveSceneName(), "Level1");
    MainCharacter& runner = *MainCharacter::Instance();
    GameObject* title = nullptr;
    for (GameObject* root : game.h.GetEngine().RootObjects())
        for (Text* text : root->GetComponentsInChildren<Text>(true))
            if (text->GetGameObject().Name() == "TutorialText") title = &text->GetGameObject();
    ASSERT_NE(title, nullptr);
    bool shown = false;
    ASSERT_TRUE(game.h.StepUntil(
        [&] {
            game.bot.BeforeFrame();
            shown |= title->ActiveInHierarchy();
            return runner.finish || runner.dead;
        },
        60 * 30));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(runner.dead);
    EXPECT_FALSE(title->ActiveInHierarchy());
}

}  // namespace
}  // namespace qb
