// What a player sees and hears at the moments the runner's rules leave to the scenes: a knock-back
// (shake, punch, flash, a burst of brick flecks), a death (the punch, then the drop, and the cry),
// a fall off the course (the fall sound), and the counters' bumps. Played in the real level scenes,
// through their clips, clip events and the template's cues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/built_level.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/anim/animator.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "runner/main_character.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

class FeedbackCuesTest : public ::testing::Test {
protected:
    test::Harness h;

    MainCharacter& Play(int level) {
        EXPECT_TRUE(test::OpenBuiltLevel(h, level));
        h.Step(2);
        test::TapElement(h, "TapToPlayButton");
        return *MainCharacter::Instance();
    }
    /// The clips the sources were told to play, in order, from the `from`-th event on.
    std::vector<std::string> Played(size_t from = 0) {
        std::vector<std::string> out;
        const auto& events = AudioSystem::Of(h.GetEngine()).Recorder()->Events();
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].kind == AudioEvent::Kind::Play) out.push_back(events[i].clip);
        return out;
    }
    size_t Heard() { return AudioSystem::Of(h.GetEngine()).Recorder()->Events().size(); }
    static bool Has(const std::vector<std::string>& clips, const std::string& clip) {
        return std::find(clips.begin(), clips.end(), clip) != clips.end();
    }
    /// Puts the runner 1.2 before the first obstacle of the course, which it then runs into.
    void RunIntoObstacle(MainCharacter& runner) {
        Transform* bar = nullptr;
        for (Transform* t : h.Find("Course").GetTransform().Children())
            if (t->GetGameObject().Name().rfind("Obstacle", 0) == 0 && !bar) bar = t;
        ASSERT_NE(bar, nullptr);
        const Vec3 o = bar->Position();
        Vec3 at = runner.GetTransform().Position();
        runner.GetTransform().SetPosition({o.x, at.y, o.z - 1.2f});
    }
};

TEST_F(FeedbackCuesTest, AKnockBackShakesTheCameraPunchesFlashesAndThrowsFlecks) {
    MainCharacter& runner = Play(6);
    ASSERT_TRUE(h.StepUntil([&] { return runner.picked >= 12; }, 600)) << "the first run's bricks";
    const size_t before = Heard();
    RunIntoObstacle(runner);
    ASSERT_TRUE(h.StepUntil([&] { return runner.hit; }, 120));
    h.Step(1);
    ASSERT_FALSE(runner.dead);
    EXPECT_TRUE(Has(Played(before), "Sounds/punch"));

    ClipPlayer& camera = *h.Find("CameraRig/Main Camera").GetComponent<ClipPlayer>();
    EXPECT_EQ(camera.PlayingClip(), "CameraShake");
    float moved = 0;
    for (int i = 0; i < 10; ++i) {
        h.Step(1);
        moved = std::max(moved, Distance(h.Find("CameraRig/Main Camera").GetTransform().LocalPosition(),
                                         Vec3{0, 0.4f, 1.1f}));
    }
    EXPECT_GT(moved, 0.05f) << "the camera shakes";

    ParticleSystem* flecks = h.Find("Runner/Character/HitCue/Burst").GetComponent<ParticleSystem>();
    ASSERT_NE(flecks, nullptr);
    EXPECT_GE(flecks->ParticleCount(), 20) << "the knocked-off bricks fly as a burst of flecks";
    const auto* looks = h.Find("Runner/Character").GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(looks, nullptr);
    EXPECT_EQ(ResourceTraits<MaterialPtr>::PathOf(looks->Materials().at(0)), "Material/0.2/Wrong")
        << "the hit flash";

    h.Step(30);
    EXPECT_LT(Distance(h.Find("CameraRig/Main Camera").GetTransform().LocalPosition(), Vec3{0, 0.4f, 1.1f}),
              1e-3f)
        << "the shake ends where the camera stood";
}

TEST_F(FeedbackCuesTest, ADeathPunchesThenDropsAndTheRunnerCries) {
    MainCharacter& runner = Play(6);
    h.Step(10);
    ASSERT_LT(runner.picked, 10);
    const size_t before = Heard();
    RunIntoObstacle(runner);
    ASSERT_TRUE(h.StepUntil([&] { return runner.dead; }, 120));
    h.Step(30);
    const std::vector<std::string> played = Played(before);
    const auto punch = std::find(played.begin(), played.end(), "Sounds/punch");
    const auto drop = std::find(played.begin(), played.end(), "Sounds/drop");
    ASSERT_NE(punch, played.end());
    ASSERT_NE(drop, played.end());
    EXPECT_LT(punch, drop) << "the drop follows the punch instead of being cut by it";
    EXPECT_EQ(h.Find("Runner/Character").GetComponent<Animator>()->GetInteger("state"), 4) << "the cry";
}

TEST_F(FeedbackCuesTest, AFallIntoAGapSoundsOnceAndADropDoesNot) {
    {
        MainCharacter& runner = Play(12);  // drops 1 to lower ground before its first gap
        h.Step(180);
        ASSERT_FALSE(runner.dead);
        EXPECT_FALSE(Has(Played(), "Sounds/fall")) << "dropping to lower ground is no fall";
    }
    MainCharacter& runner = Play(1);  // nothing built: the runner falls into the first gap
    const size_t before = Heard();
    float start = runner.GetTransform().Position().y;
    ASSERT_TRUE(h.StepUntil([&] { return Has(Played(before), "Sounds/fall"); }, 900));
    EXPECT_LT(runner.GetTransform().Position().y, start - 0.5f)
        << "it sounds only once the runner is falling";
    h.Step(120);
    const auto played = Played(before);
    EXPECT_EQ(std::count(played.begin(), played.end(), "Sounds/fall"), 1);
}

TEST_F(FeedbackCuesTest, TheCoinAndBrickCountersBumpWhenTheyChange) {
    MainCharacter& runner = Play(1);
    Singleton& gm = *Singleton::Instance();
    const int coins = gm.coins;
    Transform& money = h.Find("HUD/Money").GetTransform();
    ClipPlayer& bricks = *h.Find("BricksPicked").GetComponent<ClipPlayer>();
    bool brickBump = false;
    ASSERT_TRUE(h.StepUntil(
        [&] {
            brickBump = brickBump || bricks.IsPlaying("BrickPickedStart");
            return runner.picked >= 2;
        },
        600));
    EXPECT_TRUE(brickBump) << "the brick counter bumps as bricks are picked";
    EXPECT_EQ(gm.coins, coins);
    EXPECT_NE(h.Find("HUD/Money").GetComponent<ClipPlayer>()->PlayingClip(), "CoinBump");
    // Straight into the first coin, which lies off the middle.
    const Vec3 coin = h.Find("Course/diamond0").GetTransform().Position();
    runner.GetTransform().SetPosition({coin.x, runner.GetTransform().Position().y, coin.z - 0.4f});
    ASSERT_TRUE(h.StepUntil([&] { return gm.coins > coins; }, 120));
    EXPECT_EQ(h.Find("HUD/Money").GetComponent<ClipPlayer>()->PlayingClip(), "CoinBump");
    float grown = 0;
    for (int i = 0; i < 12; ++i) {
        h.Step(1);
        grown = std::max(grown, money.LocalScale().x);
    }
    EXPECT_GT(grown, 1.08f) << "the coin counter bumps";
    h.Step(60);  // past the second coin's bump too
    EXPECT_FLOAT_EQ(money.LocalScale().x, 1);
}

}  // namespace
}  // namespace qb
