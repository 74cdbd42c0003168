// Behind the finish line: the multiplier a zone's name gives, when running out of bricks ends the level,
// and the finish sequence that hands over to the level-end screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/save.h"
#include "platform/anim/clip_player.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "runner/runner_fixture.h"

namespace qb {

// The way the course's trigger handler enters a zone.
struct MultiplierZoneProbe {
    // Calls the zone code directly, so a test can enter any zone by name without a trigger box in
    // the course or a run up to it.
    static void Enter(MainCharacter& runner, const std::string& name) { runner.MultiplierZone(name); }
};

namespace test {
namespace {

TEST(MultiplierOf, TheLargestNumberUpToFiftyWrittenInTheName) {
    struct Case {
        const char* name;
        int x;
    } cases[] = {{"X10", 10}, {"X5", 5},   {"X100", 10},  {"X2", 2},     {"X3", 3},  {"X", 0},
                 {"XTen", 0}, {"X50", 50}, {"X51", 5},    {"X0", 0},     {"X99", 9}, {"X 20 zone", 20},
                 {"X1", 1},   {"X49", 49}, {"X3X40", 40}, {"Zone7X", 7}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(MainCharacter::MultiplierOf(c.name), c.x) << c.name;
}

std::string_view RotClip(MainCharacter& runner) {
    return runner.rotObject->GetComponent<ClipPlayer>()->PlayingClip();
}

Save Saved(Harness& h) {
    std::ifstream in(h.DataDir() / SaveFormat::FILE_NAME, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Save record;
    std::string why;
    // A file that cannot be decoded fails the test with the reason, but the function still returns
    // the record, so the caller's own comparisons run too.
    EXPECT_TRUE(DecodeSave(bytes.str(), record, why)) << why;
    return record;
}

class FinishTest : public RunnerTest {
protected:
    void SetUp() override {
        runner = &Play();
        // A count other than zero shows that a zone adds to the coins and does not replace them.
        // The finish flag is set as if the line had been crossed.
        Gm().coins = 100;
        runner->finish = true;
    }

    MainCharacter* runner = nullptr;
};

TEST(Finish, AZoneAddsItsNumberToTheCoinsBeforeTheSaveAndTurnsTheCamera) {
    struct Case {
        const char* zone;
        int coins;
        const char* clip;
    } cases[] = {{"X2", 2, "CameraRotateHalf"},
                 {"X3", 3, "CameraRotate"},
                 {"X", 0, "CameraRotateHalf"},
                 {"X10", 10, "CameraRotate"},
                 {"X100", 10, "CameraRotate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        RunnerGame game;
        MainCharacter& r = game.Play(4);
        game.Gm().coins = 100;
        r.finish = r.afterOne = true;
        MultiplierZoneProbe::Enter(r, c.zone);

        EXPECT_EQ(game.Gm().coins, 100 + c.coins);
        EXPECT_EQ(Saved(game.h).coins, 100 + c.coins);
        EXPECT_EQ(game.Gm().currentLevel, 5);
        EXPECT_EQ(HUD::Instance()->state, HudState::Finish);
        EXPECT_EQ(HUD::Instance()->textDict.at("MoneyText")->text, HUD::CoinText(100 + c.coins));
        EXPECT_EQ(RotClip(r), c.clip);
        EXPECT_TRUE(r.reachedX);
        EXPECT_FALSE(r.canBuild);
    }
}

TEST_F(FinishTest, ASecondZoneAfterTheResultChangesNothing) {
    MultiplierZoneProbe::Enter(*runner, "X2");
    h.Step(3);
    const int level = Gm().currentLevel;
    // If this zone still counted, the coins would reach 112 and the clip would change to
    // "CameraRotate".
    MultiplierZoneProbe::Enter(*runner, "X10");
    EXPECT_EQ(Gm().coins, 102);
    EXPECT_EQ(Gm().currentLevel, level);
    EXPECT_EQ(RotClip(*runner), "CameraRotateHalf");
}

TEST(Finish, RunningOutOfBricksEndsTheLevelOnlyBeforeAfterOne) {
    struct Case {
        bool finish, afterOne;
        int picked;
        bool ends;
    } cases[] = {{true, false, 0, true},
                 {true, true, 0, false},
                 {true, false, 3, false},
                 {false, false, 0, false},
                 {false, true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "finish " << c.finish << " afterOne " << c.afterOne << " picked " << c.picked);
        RunnerGame game;
        MainCharacter& r = game.Play(3);
        game.Gm().coins = 40;
        r.finish = c.finish;
        r.afterOne = c.afterOne;
        r.picked = c.picked;
        r.TryEndGame();
        EXPECT_EQ(r.reachedX, c.ends);
        EXPECT_EQ(r.canBuild, !c.ends);
        EXPECT_EQ(game.Gm().currentLevel, c.ends ? 4 : 3);
        EXPECT_EQ(HUD::Instance()->state, c.ends ? HudState::Finish : HudState::IG);
        EXPECT_EQ(game.Gm().coins, 40);
        EXPECT_EQ(RotClip(r), c.ends ? "CameraRotate" : "");
    }
}

// Both conditions are needed for the half turn: a multiplier of 0 or 2, and a scene number other
// than 0. A multiplier of 2 on scene 0 therefore gets the full turn, as does 1 on scene 1.
TEST(Finish, TheHalfTurnIsForNoughtOrTwoOnAKnownScene) {
    struct Case {
        int x, sceneNumber;
        const char* clip;
    } cases[] = {{0, 1, "CameraRotateHalf"}, {2, 1, "CameraRotateHalf"}, {2, 30, "CameraRotateHalf"},
                 {0, 0, "CameraRotate"},     {2, 0, "CameraRotate"},     {1, 1, "CameraRotate"},
                 {3, 5, "CameraRotate"},     {50, 12, "CameraRotate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "X " << c.x << " scene " << c.sceneNumber);
        RunnerGame game;
        MainCharacter& r = game.Play();
        game.Gm().currentLevelReal = c.sceneNumber;
        r.LevelFinished(c.x);
        EXPECT_EQ(RotClip(r), c.clip);
    }
}

TEST_F(FinishTest, TheRigHangsOnTheRotatingObjectAndTheCameraPlaysItsFinishClip) {
    Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    Transform* rig = main->GetTransform().Parent();
    ASSERT_NE(rig, nullptr);
    // World positions are noted before the result, because the change of parents must not move
    // anything.
    const Vec3 rigAt = rig->Position();
    const Vec3 rotAt = runner->rotObject->GetTransform().Position();

    runner->LevelFinished(1);

    Transform& rot = runner->rotObject->GetTransform();
    EXPECT_EQ(rot.Parent(), nullptr);
    EXPECT_EQ(main->GetTransform().Parent(), rig);
    // The camera stays under its rig and the rig moves under the rotating object, so the turn of
    // that object and the camera's own clip add up.
    EXPECT_EQ(rig->Parent(), &rot);
    // Both keep where they were in the world.
    EXPECT_NEAR(Distance(rot.Position(), rotAt), 0, 1e-4f);
    EXPECT_NEAR(Distance(rig->Position(), rigAt), 0, 1e-4f);
    EXPECT_EQ(main->GetGameObject().GetComponent<ClipPlayer>()->PlayingClip(), "FinishCam");
}

TEST_F(FinishTest, OneFrameAfterTheResultTheGameIsPausedAndCelebrates) {
    ParticleSystem& effect = *runner->particle->GetComponent<ParticleSystem>();
    runner->LevelFinished(1);
    // Directly after the call nothing is paused and no effect plays. Both come with the next
    // frame, together with the change of the animator state from 1 to 3.
    EXPECT_FALSE(Gm().gamePaused);
    EXPECT_FALSE(effect.IsPlaying());
    EXPECT_EQ(runner->animators[0]->GetInteger("state"), 1);

    const float z = Position().z;
    h.Step();
    EXPECT_TRUE(Gm().gamePaused);
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_EQ(runner->animators[0]->GetInteger("state"), 3);
    const std::vector<std::string> heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "Sounds/Firework"), heard.end());
    // The frame of the result still ran forward; the paused ones after it do not.
    EXPECT_GT(Position().z, z);
    const float stopped = Position().z;
    h.Step(30);
    // An exact comparison is right here, since a paused runner must not move at all in these 30
    // frames.
    EXPECT_EQ(Position().z, stopped);
}

}  // namespace
}  // namespace test
}  // namespace qb
