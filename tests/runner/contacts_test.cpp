// The runner meeting its course: pick-ups, coins, markers, zones, turns, obstacle hits and death.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/save.h"
#include "game/save_files.h"
#include "platform/anim/clip_player.h"
#include "platform/core/time.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "runner/runner_fixture.h"

namespace qb::test {
namespace {

// Waits come in pairs around a deadline, a few frames short of it and then just over it. For a
// delay of 1 s, RunFor(1 - 2 * FRAME) must find nothing changed, and RunFor(3 * FRAME) then ends
// one frame past it.
constexpr float FRAME = 1.0f / 60;

using nlohmann::json;

json Trigger(const std::string& name, Vec3 at, Vec3 size = {3, 1, 0.2f}) {
    return CourseBox(name, at, size, true);
}

json Sparkle(const std::string& name, bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components",
             {{{"type", "ParticleSystem"}, {"playOnAwake", false}, {"loop", true}, {"duration", 1}}}}};
}

/// A pick-up or coin as levels have them: a trigger box, a mesh and a sparkle below it.
json Collectable(const std::string& name, Vec3 at, bool ownMesh) {
    json o = Trigger(name, at, {3, 1, 0.3f});
    json mesh = {{"type", "MeshRenderer"}, {"mesh", "Cube"}};
    // The mesh sits either on the object itself or on a child, and the tests look it up to match:
    // GetComponentInChildren for the brick, GetComponent for the diamonds.
    if (ownMesh)
        o["components"].push_back(mesh);
    else
        o["children"].push_back({{"name", "Mesh"}, {"components", {mesh}}});
    o["children"].push_back(Sparkle("Sparkle"));
    return o;
}

/// Open ground around the start, a finish line far ahead carrying confetti, and `extra`.
json Course(std::initializer_list<json> extra) {
    // The ground is 80 long and centred on the origin, so it ends at z = 40, well short of this
    // line. A test about finishing places a nearer line of its own.
    json finish = Trigger("FinishLine", {0, 0.5f, 200});
    // Two active systems and one inactive one, so a test can tell whether the show leaves the
    // inactive one alone.
    finish["children"] = {Sparkle("Confetti0"), Sparkle("Confetti1"), Sparkle("Off", false)};
    json course = {CourseBox("Ground", {0, -0.5f, 0}, {80, 1, 80}), finish};
    for (const json& e : extra) course.push_back(e);
    return course;
}

class ContactsGame : public RunnerGame {
public:
    explicit ContactsGame(std::initializer_list<json> extra = {}, HarnessOptions options = {})
        : RunnerGame(Course(extra), options) {}

    /// Plays the level with the runner's own parts found, as its set-up finds them.
    MainCharacter& Start(int level = 2) {
        // Each part is filled in only if Play left it empty, so a part already set is kept. The
        // runner must have a parent object and at least two materials, because both are used here
        // without a check.
        MainCharacter& r = Play(level);
        if (!r.controller) r.controller = r.GetComponent<CharacterController>();
        if (!r.rigidBody) r.rigidBody = r.GetComponent<Rigidbody>();
        if (!r.parent) r.parent = &r.GetTransform().Parent()->GetGameObject();
        if (!r.characterMaterial) r.characterMaterial = Looks().Materials().at(1);
        return r;
    }

    /// One frame of running: the runner's own frame update moves it.
    void RunFrame() { h.Step(); }
    void RunFor(double seconds) {
        // The small slack absorbs rounding in the summed frame times. Without it the clock could
        // stand a hair below the target after the last due frame, and one frame too many would
        // run.
        double until = Time::Now() + seconds - 1e-6;
        while (Time::Now() < until) RunFrame();
    }
    // The condition is tested before each frame and once more after the last, so one that already
    // holds costs no frame. The default of 600 frames is 10 s at 60 frames a second. A time-out
    // returns false, which is why callers wrap this in ASSERT_TRUE.
    bool RunUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            RunFrame();
        }
        return done();
    }

    SkinnedMeshRenderer& Looks() { return *Character().GetComponentInChildren<SkinnedMeshRenderer>(); }
    GameObject& Placed(const std::string& name) { return h.Find("Course/" + name); }
    std::vector<ParticleSystem*> Confetti() {
        // The argument true takes in inactive children as well, so the course's own finish line
        // yields three systems, with the inactive one last.
        return Runner().finishLine->GetComponentsInChildren<ParticleSystem>(true);
    }
    int Count(const std::string& clip) {
        int n = 0;
        for (const std::string& c : Heard()) n += c == clip;
        return n;
    }
    // Reads the file again on every call, so it shows what has really been written and not what
    // the game holds in memory.
    Save Stored() { return ReadRecord(h.DataDir() / SaveFormat::FILE_NAME); }
};

// --- What a trigger's name starts ------------------------------------------------------------------

struct NameCase {
    std::string name;
    // Used only in the failure message; the verdict comes from holds.
    std::string expect;
    std::function<bool(ContactsGame&)> holds;
};

class TriggerName : public ::testing::TestWithParam<NameCase> {};

// The trigger stands 1 ahead of the start, and one second of running takes the runner through it.
// Whatever the name starts, the runner must survive.
TEST_P(TriggerName, OnlyTheFirstMatchActs) {
    ContactsGame g({Trigger(GetParam().name, {0, 0.5f, 1})});
    MainCharacter& r = g.Start();
    g.RunFor(1);
    EXPECT_TRUE(GetParam().holds(g)) << GetParam().name << ": expected " << GetParam().expect;
    EXPECT_FALSE(r.dead);
}

// Checks the traces the handled names leave on the runner and the coin count. Gravity of -1.25 is
// the plain running value, which a turn changes to -0.6 and a high-gravity zone to -20.
bool Untouched(ContactsGame& g) {
    MainCharacter& r = g.Runner();
    return r.picked == 0 && g.Gm().coins == 0 && !r.finish && !r.afterOne && !r.rotating && !r.highGravity &&
           r.gravity == -1.25f && r.canBuild;
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, TriggerName,
    ::testing::Values(
        NameCase{"PickUp X3", "a brick, no zone",
                 [](ContactsGame& g) {
                     return g.Runner().picked == 1 && g.Gm().pickedBricks == 1 && !g.Runner().reachedX;
                 }},
        NameCase{"PickUp diamond", "a brick, no coin",
                 [](ContactsGame& g) { return g.Runner().picked == 1 && g.Gm().coins == 0; }},
        NameCase{"diamond", "a coin",
                 [](ContactsGame& g) { return g.Gm().coins == 1 && g.Runner().picked == 0; }},
        NameCase{"Diamond", "nothing", Untouched}, NameCase{"pickup", "nothing", Untouched},
        NameCase{"Tutorial FinishLine", "the tutorial only",
                 [](ContactsGame& g) { return !g.Runner().finish; }},
        NameCase{"FinishLine Rot x-90", "the finish line only",
                 [](ContactsGame& g) { return g.Runner().finish && !g.Runner().rotating; }},
        NameCase{"X3 AfterOne", "the zone, not the marker",
                 [](ContactsGame& g) { return !g.Runner().afterOne; }},
        NameCase{"x3 AfterOne", "the marker: a lower-case x is no zone",
                 [](ContactsGame& g) { return g.Runner().afterOne; }},
        NameCase{"AfterOne Rot x90", "the marker only",
                 [](ContactsGame& g) { return g.Runner().afterOne && !g.Runner().rotating; }},
        NameCase{"Rot HighGravity", "the turn only",
                 [](ContactsGame& g) {
                     return g.Runner().rotating && g.Runner().gravity == -0.6f && !g.Runner().highGravity;
                 }},
        NameCase{"HighGravity Confetti", "the zone only",
                 [](ContactsGame& g) { return g.Runner().highGravity && !g.Confetti()[0]->IsPlaying(); }},
        NameCase{"rot x-90", "nothing", Untouched}, NameCase{"Bush", "nothing", Untouched}));

// --- Pick-ups and coins --------------------------------------------------------------------------

class PickUpOn : public ::testing::TestWithParam<bool> {};

TEST_P(PickUpOn, AddsABrickHidesItAndSparklesOnlyOn64Bit) {
    const bool is64 = GetParam();
    // The mesh is on a child here, so hiding the brick has to reach below the object that carries
    // the trigger.
    ContactsGame g({Collectable("BrickPickUp", {0, 0.5f, 1}, false)}, HarnessOptions{.is64Bit = is64});
    MainCharacter& r = g.Start();
    GameObject& pick = g.Placed("BrickPickUp");
    ASSERT_TRUE(g.RunUntil([&] { return r.picked > 0; }));

    EXPECT_EQ(r.picked, 1);
    EXPECT_EQ(g.Gm().pickedBricks, 1);
    EXPECT_TRUE(r.bricks.at(0)->ActiveSelf());
    EXPECT_EQ(g.Count("Sounds/collect1"), 1);
    // With its collider off the brick cannot be met a second time, while the object itself stays
    // active for another second so that the sparkle can be seen.
    EXPECT_FALSE(pick.GetComponent<BoxCollider>()->IsEnabled());
    EXPECT_FALSE(pick.GetComponentInChildren<MeshRenderer>()->IsEnabled());
    EXPECT_EQ(pick.GetComponentInChildren<ParticleSystem>()->IsPlaying(), is64);

    // Two frames short of a second the object is still active, and one frame past it the object is
    // off. It is switched off and not destroyed, so the reference held here stays usable.
    g.RunFor(1 - 2 * FRAME);
    EXPECT_TRUE(pick.ActiveSelf());
    g.RunFor(3 * FRAME);
    EXPECT_FALSE(pick.ActiveSelf());
    EXPECT_FALSE(pick.IsDestroyed());
    EXPECT_EQ(r.picked, 1);
}

INSTANTIATE_TEST_SUITE_P(Contacts, PickUpOn, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Bits64" : "Bits32"; });

TEST(Coins, EveryCoinIsSavedAtOnceAndItsDiamondGoesASecondLater) {
    ContactsGame g(
        {Collectable("diamond (1)", {0, 0.5f, 1}, true), Collectable("diamond (2)", {0, 0.5f, 2}, true)});
    g.Start();
    const int before = g.Stored().coins;
    GameObject& first = g.Placed("diamond (1)");

    ASSERT_TRUE(g.RunUntil([&] { return g.Gm().coins == before + 1; }));
    EXPECT_EQ(g.Stored().coins, before + 1);
    EXPECT_FALSE(first.GetComponent<MeshRenderer>()->IsEnabled());
    EXPECT_FALSE(first.GetComponent<BoxCollider>()->IsEnabled());
    EXPECT_TRUE(first.GetComponentInChildren<ParticleSystem>()->IsPlaying());
    EXPECT_EQ(g.Count("Sounds/coin"), 1);
    EXPECT_EQ(HUD::Instance()->textDict.at("MoneyText")->text, HUD::CoinText(before + 1));

    ASSERT_TRUE(g.RunUntil([&] { return g.Gm().coins == before + 2; }));
    EXPECT_EQ(g.Stored().coins, before + 2);
    EXPECT_EQ(g.Count("Sounds/coin"), 2);
    g.RunFor(1);
    EXPECT_FALSE(first.ActiveSelf());
}

// --- Finish line, confetti, zones ---------------------------------------------------------------------

TEST(FinishLine, OnlyTheFirstCrossingHidesProgressAndShowsTheBuildPanel) {
    ContactsGame g({Trigger("FinishLine A", {0, 0.5f, 1}), Trigger("FinishLine B", {0, 0.5f, 2})});
    MainCharacter& r = g.Start();
    ClipPlayer& panel = *HUD::Instance()->build->GetComponent<ClipPlayer>();
    ASSERT_TRUE(g.RunUntil([&] { return r.finish; }));
    EXPECT_EQ(panel.PlayingClip(), "BuildAnimation");

    // The clip is stopped by hand so that a second crossing that started it again would show up as
    // playing.
    panel.Stop();
    // Just past the second line, well within the clip's length.
    ASSERT_TRUE(g.RunUntil([&] { return g.Position().z > 1.8f; }));
    EXPECT_FALSE(panel.IsPlaying());
    EXPECT_TRUE(r.finish);
}

TEST(Confetti, AMarkerStartsTheFinishLineConfettiAndAStopMarkerStopsIt) {
    ContactsGame g({Trigger("Confetti", {0, 0.5f, 2}), Trigger("Confetti Stop", {0, 0.5f, 4})});
    g.Start();
    auto confetti = g.Confetti();
    ASSERT_EQ(confetti.size(), 3u);
    // After 0.3 s the marker at z = 2 is still ahead, so this shows that the confetti does not
    // start with the level.
    g.RunFor(0.3);
    EXPECT_FALSE(confetti[0]->IsPlaying());

    ASSERT_TRUE(g.RunUntil([&] { return confetti[0]->IsPlaying(); }));
    EXPECT_TRUE(confetti[1]->IsPlaying());
    EXPECT_FALSE(confetti[2]->IsPlaying());  // inactive: not part of the show

    ASSERT_TRUE(g.RunUntil([&] { return !confetti[0]->IsPlaying(); }));
    EXPECT_FALSE(confetti[1]->IsPlaying());
    // The position ties the stop to the second marker at z = 4 and rules out an earlier end.
    EXPECT_GT(g.Position().z, 3.5f);
}

TEST(HighGravity, TheZoneEndsBuildingAndPullsHard) {
    ContactsGame g({Trigger("HighGravity", {0, 0.5f, 1})});
    MainCharacter& r = g.Start();
    // Set by hand, since otherwise the check that the zone clears it would pass without the zone
    // doing anything.
    r.startedBuilding = true;
    ASSERT_TRUE(g.RunUntil([&] { return r.highGravity; }));
    EXPECT_FALSE(r.startedBuilding);
    EXPECT_FALSE(r.canBuild);
    EXPECT_EQ(r.gravity, -20.0f);
}

// --- Turns -------------------------------------------------------------------------------------------

class Turns : public ::testing::Test, public ContactsGame {
public:
    // Left at z = 4 (the marker a little off the runner's line), back to +z at x = -5.
    Turns()
        : ContactsGame(
              {Trigger("Rot x-90", {0.5f, 0.5f, 4}), Trigger("Rot x0", {-5, 0.5f, 4.5f}, {0.2f, 1, 3})}) {}

    /// Runs through the turn, every frame's step checked: a swing about a far pivot is a jump.
    void RunChecked(double seconds) {
        // The limit of 0.1 a frame equals 6 units a second at 60 frames a second. A failed
        // ASSERT_LT leaves only this helper, so the calling test still goes on to its next line.
        double until = Time::Now() + seconds - 1e-6;
        while (Time::Now() < until) {
            Vec3 before = Position();
            RunFrame();
            ASSERT_LT(Distance(before, Position()), 0.1f) << "jumped at " << Time::Now();
        }
    }
};

// The turn is followed through its whole life: the state at the marker, a moment still inside the
// turn, and the state after it. The rig is fetched first because its parent changes on the way.
TEST_F(Turns, ALeftTurnPivotsOnTheRunnerAndHandsTheCameraOverAfter102Seconds) {
    MainCharacter& r = Start();
    GameObject& rig = *r.cam;
    ASSERT_TRUE(RunUntil([&] { return r.rotating; }));
    const Vec3 turnedAt = Position();
    EXPECT_FALSE(r.canBuild);
    EXPECT_EQ(r.gravity, -0.6f);
    EXPECT_EQ(r.parent->GetComponent<ClipPlayer>()->PlayingClip(), "Rot x-90");
    EXPECT_FLOAT_EQ(r.parent->GetComponent<ClipPlayer>()->Speed("Rot x-90"), 1.275f);
    // The reference point mixes two sources: x from the marker, z from the runner. The marker
    // stands at x = 0.5, off the runner's line, so that the two can be told apart.
    const Vec3 ref = r.cameraRefPoint->GetTransform().Position();
    EXPECT_NEAR(ref.x, 0.5f, 0.1f);  // the marker's x at heading 0
    EXPECT_NEAR(ref.y, 0, 1e-4f);
    EXPECT_NEAR(ref.z, turnedAt.z, 0.1f);
    // During the turn the camera rig hangs on the reference point, and that on the runner's
    // parent, so the clip on the parent swings all three. Afterwards the rig is free again and the
    // reference point goes back under the runner.
    EXPECT_EQ(rig.GetTransform().Parent(), &r.cameraRefPoint->GetTransform());
    EXPECT_EQ(r.cameraRefPoint->GetTransform().Parent(), &r.parent->GetTransform());

    // After 1.0 s the turn is still on and phase keeps its old value. Three more frames make 1.05
    // s, past the 1.02 s limit, and only then does phase become -90.
    RunChecked(1.0);
    EXPECT_TRUE(r.rotating);
    EXPECT_EQ(r.phase, 0);
    RunChecked(3 * FRAME);
    EXPECT_FALSE(r.rotating);
    EXPECT_TRUE(r.canBuild);
    EXPECT_EQ(r.phase, -90);
    EXPECT_EQ(rig.GetTransform().Parent(), nullptr);
    EXPECT_EQ(r.cameraRefPoint->GetTransform().Parent(), &Character().GetTransform());
    EXPECT_EQ(r.gravity, -0.6f);  // until something else sets it

    const Vec3 f = Character().GetTransform().Forward();
    EXPECT_NEAR(f.x, -1, 1e-4f);
    EXPECT_NEAR(f.z, 0, 1e-4f);
    const Vec3 now = Position();
    EXPECT_NEAR(now.z, turnedAt.z, 0.1f);  // the arc walked while turning
    // The runner keeps moving while it turns, so it ends more than 2.5 further left and not on the
    // spot where it met the marker.
    EXPECT_LT(now.x, turnedAt.x - 2.5f);
}

TEST_F(Turns, TurningBackToZeroRunsAlongZFromWhereTheRunnerTurned) {
    MainCharacter& r = Start();
    ASSERT_TRUE(RunUntil([&] { return r.phase == -90 && Position().x < -4.5f; }, 900));
    ASSERT_TRUE(RunUntil([&] { return r.rotating; }));
    const Vec3 turnedAt = Position();
    EXPECT_NEAR(r.cameraRefPoint->GetTransform().Position().z, 4.5f, 1e-4f);  // the marker's z off heading 0
    EXPECT_NEAR(r.cameraRefPoint->GetTransform().Position().x, turnedAt.x, 0.1f);

    RunChecked(1.0);
    EXPECT_EQ(r.phase, -90);
    RunChecked(3 * FRAME);
    EXPECT_EQ(r.phase, 0);
    EXPECT_FALSE(r.rotating);
    RunChecked(0.5);
    const Vec3 f = Character().GetTransform().Forward();
    EXPECT_NEAR(f.z, 1, 1e-4f);
    EXPECT_NEAR(Position().x, turnedAt.x, 0.1f);  // the arc walked while turning
    EXPECT_GT(Position().z, turnedAt.z + 2.5f);
}

// A name with "Rot" but no angle sets the turning state and nothing ends it: 3 s is far beyond the
// 1.02 s of a normal turn. The camera rig is not handed over either, and phase stays 0.
TEST(Turn, WithoutAnAngleStaysTurningForGood) {
    ContactsGame g({Trigger("Rot", {0, 0.5f, 1})});
    MainCharacter& r = g.Start();
    ASSERT_TRUE(g.RunUntil([&] { return r.rotating; }));
    g.RunFor(3);
    EXPECT_TRUE(r.rotating);
    EXPECT_FALSE(r.canBuild);
    EXPECT_EQ(r.phase, 0);
    EXPECT_EQ(r.cam->GetTransform().Parent(), nullptr);
}

// --- Obstacles ----------------------------------------------------------------------------------------

class Obstacles : public ::testing::Test, public ContactsGame {
public:
    Obstacles() : ContactsGame({CourseBox("Obstacle", {0, 0.5f, 1.5f}, {3, 1, 0.3f})}) {}

    MainCharacter& StartWith(int bricks) {
        MainCharacter& r = Start();
        for (int i = 0; i < bricks; ++i) r.AddBrick();
        return r;
    }
    bool GameOverShown() {
        return HUD::Instance()->state == HudState::GameOver && HUD::Instance()->gameOver->ActiveInHierarchy();
    }
};

TEST_F(Obstacles, TenOrMoreBricksKnockTheRunnerUpAndBackForThreeQuartersOfASecond) {
    MainCharacter& r = StartWith(12);
    // A copy of the list, because the hit shortens the runner's own. The copy still reaches the
    // fallen bricks: of 12, indexes 0 to 2 stay and 3 to 11 fall.
    std::vector<Ref<GameObject>> carried = r.bricks;
    ASSERT_TRUE(RunUntil([&] { return r.hit; }));
    const Vec3 hitAt = Position();
    EXPECT_FALSE(r.dead);
    EXPECT_FALSE(r.canBuild);
    EXPECT_EQ(r.picked, 3);
    EXPECT_EQ(r.bricks.size(), 3u);
    EXPECT_EQ(carried[3]->GetTransform().Parent(), nullptr);  // the lowest of the nine that fell
    EXPECT_TRUE(carried[2]->GetTransform().IsChildOf(Character().GetTransform()));
    // While knocked back the runner swaps its character controller for the box collider, and the
    // end of the hit swaps them back and makes the body kinematic again.
    EXPECT_FALSE(r.controller->IsEnabled());
    EXPECT_TRUE(r.GetComponent<BoxCollider>()->IsEnabled());
    EXPECT_EQ(Looks().Materials()[0], r.wrongMaterial);
    EXPECT_EQ(Looks().Materials()[1], r.wrongMaterial);

    RunFor(0.3);
    EXPECT_GT(Position().y, hitAt.y + 0.1f);
    EXPECT_LT(Position().z, hitAt.z - 0.1f);
    // Together with the 0.3 s above this stops two frames short of 0.75 s, with the hit still on.
    // The next three frames pass the limit, and everything is restored.
    RunFor(0.75 - 0.3 - 2 * FRAME);
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(Looks().Materials()[0], r.wrongMaterial);
    RunFor(3 * FRAME);
    EXPECT_FALSE(r.hit);
    EXPECT_TRUE(r.canBuild);
    EXPECT_TRUE(r.controller->IsEnabled());
    EXPECT_FALSE(r.GetComponent<BoxCollider>()->IsEnabled());
    EXPECT_TRUE(r.rigidBody->isKinematic);
    EXPECT_EQ(Looks().Materials()[0], r.characterMaterial);
    EXPECT_EQ(Looks().Materials()[1], r.characterMaterial);
    EXPECT_FALSE(GameOverShown());
}

TEST_F(Obstacles, NineOrFewerBricksAllFallAndTheRunnerDies) {
    MainCharacter& r = StartWith(5);
    std::vector<Ref<GameObject>> carried = r.bricks;
    ASSERT_TRUE(RunUntil([&] { return r.hit; }));
    EXPECT_TRUE(r.dead);
    EXPECT_EQ(r.picked, 0);
    EXPECT_TRUE(r.bricks.empty());
    EXPECT_EQ(carried[0]->GetTransform().Parent(), nullptr);  // the base brick too
    EXPECT_FALSE(carried[0]->GetComponent<Rigidbody>()->isKinematic);
    h.Step();
    EXPECT_TRUE(GameOverShown());
    EXPECT_EQ(HUD::Instance()->state, HudState::GameOver);
}

TEST_F(Obstacles, NoBrickIsDeath) {
    MainCharacter& r = StartWith(0);
    ASSERT_TRUE(RunUntil([&] { return r.hit; }));
    EXPECT_TRUE(r.dead);
    h.Step();
    EXPECT_TRUE(GameOverShown());
}

// Death does not cancel the timer of the knock-back. The controller, body and materials come back
// after 0.75 s as for a runner who survives, but dead stays set and the game-over panel stays up.
TEST_F(Obstacles, AFatalHitStillEndsItsKnockBackWhileTheRunnerStaysDead) {
    MainCharacter& r = StartWith(3);
    ASSERT_TRUE(RunUntil([&] { return r.hit; }));
    ASSERT_TRUE(r.dead);
    EXPECT_EQ(Looks().Materials()[0], r.wrongMaterial);
    RunFor(0.75 - 2 * FRAME);
    EXPECT_TRUE(r.hit);
    EXPECT_FALSE(r.controller->IsEnabled());
    RunFor(3 * FRAME);
    EXPECT_FALSE(r.hit);
    EXPECT_TRUE(r.controller->IsEnabled());
    EXPECT_TRUE(r.rigidBody->isKinematic);
    EXPECT_EQ(Looks().Materials()[0], r.characterMaterial);
    EXPECT_TRUE(r.dead);
    EXPECT_TRUE(GameOverShown());
}

// The runner cannot steer round an obstacle: once it has cost bricks, it gives way.
TEST_F(Obstacles, AfterItsKnockBackTheRunnerGoesOnPastTheObstacleWithTheRest) {
    MainCharacter& r = StartWith(12);
    ASSERT_TRUE(RunUntil([&] { return r.hit; }));
    EXPECT_FALSE(Placed("Obstacle").GetComponent<BoxCollider>()->IsEnabled());
    ASSERT_TRUE(RunUntil([&] { return Position().z > 1.5f + 0.15f + 0.5f || r.dead; }, 240));
    EXPECT_FALSE(r.dead);
    EXPECT_EQ(r.picked, 3);
    EXPECT_FALSE(GameOverShown());
}

TEST_F(Obstacles, DeathActsOnce) {
    MainCharacter& r = StartWith(0);
    ASSERT_TRUE(RunUntil([&] { return r.dead; }));
    RunFor(0.2);
    HUD::Instance()->state = HudState::Menu;  // a second death would set GameOver again
    r.Dead();
    EXPECT_EQ(HUD::Instance()->state, HudState::Menu);
}

// The phone buzzes shortly on a knock-back and longer at the game over it brings, never with
// vibration switched off.
TEST_F(Obstacles, AHitBuzzesShortlyAndAGameOverLongerUnlessVibrationIsOff) {
    struct Case {
        int bricks;
        bool off;
        std::vector<int> buzzes;
    };
    const Case cases[] = {{12, false, {Singleton::HIT_VIBRATION_MS}},
                          {3, false, {Singleton::HIT_VIBRATION_MS, Singleton::GAME_OVER_VIBRATION_MS}},
                          {12, true, {}},
                          {3, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bricks) + (c.off ? " bricks, vibration off" : " bricks"));
        const size_t before = h.GetEngine().GetDevice().Vibrations().size();
        MainCharacter& r = StartWith(c.bricks);
        Singleton::Instance()->disableVib = c.off;
        ASSERT_TRUE(RunUntil([&] { return r.hit; }));
        RunFor(0.2);
        const std::vector<int>& all = h.GetEngine().GetDevice().Vibrations();
        EXPECT_EQ(std::vector<int>(all.begin() + static_cast<long>(before), all.end()), c.buzzes);
    }
}

// A run that can no longer reach the finish ends at once in the game-over screen, whatever the runner
// carries: fallen into a dead zone, or held against a wall it did not climb.
TEST(DeadEnds, ADeadZoneEndsTheRunWithBricksCarried) {
    ContactsGame g({Trigger("DeadZone3", {0, 0.5f, 1})});
    MainCharacter& r = g.Start();
    for (int i = 0; i < 20; ++i) r.AddBrick();
    ASSERT_TRUE(g.RunUntil([&] { return r.dead; }, 60));
    g.h.Step();
    EXPECT_EQ(HUD::Instance()->state, HudState::GameOver);
}

TEST(DeadEnds, AWallTheRunnerDidNotClimbStopsItForGoodAfterHalfASecond) {
    ContactsGame g({CourseBox("Wall", {0, 0.5f, 1.5f}, {3, 1, 0.3f})});
    MainCharacter& r = g.Start();
    for (int i = 0; i < 20; ++i) r.AddBrick();
    ASSERT_TRUE(g.RunUntil([&] { return g.Position().z > 1.0f; }, 60));
    // Pressed against the wall from here: nothing ends the run before the stall has lasted.
    ASSERT_TRUE(g.RunUntil([&] { return g.Position().z > 1.5f - 0.15f - 0.28f; }, 60));
    const double pressed = Time::Now();
    ASSERT_TRUE(g.RunUntil([&] { return r.dead; }, 120));
    const double stalled = Time::Now() - pressed;
    EXPECT_GE(stalled, MainCharacter::STALL_SECONDS - 2 * FRAME);
    EXPECT_LE(stalled, MainCharacter::STALL_SECONDS + 4 * FRAME);
    g.h.Step();
    EXPECT_EQ(HUD::Instance()->state, HudState::GameOver);
}

// The push of a knock-back by heading: straight back at 0, the same +x at either side heading.
struct PushCase {
    // The heading in degrees, followed by the expected direction of the push as a unit vector on
    // the ground.
    int phase;
    float x, z;
};
class KnockBack : public ::testing::TestWithParam<PushCase> {};

TEST_P(KnockBack, PushesByHeading) {
    ContactsGame g;
    MainCharacter& r = g.Start();
    // The heading is set directly and Hit is called by hand, so neither a turn nor an obstacle is
    // involved. With 12 bricks the runner survives the hit.
    r.phase = GetParam().phase;
    for (int i = 0; i < 12; ++i) r.AddBrick();
    const Vec3 from = g.Position();
    r.Hit();
    g.h.Step(2);  // one fixed step at least
    const Vec3 v = r.rigidBody->velocity;
    EXPECT_GT(v.y, 2);
    // 70 N for one 0.02 s step on 1 kg, less the drag of that step.
    EXPECT_NEAR(v.x, GetParam().x * 1.4f, 0.05f);
    EXPECT_NEAR(v.z, GetParam().z * 1.4f, 0.05f);
    g.RunFor(0.3);
    EXPECT_GT(g.Position().y, from.y + 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Contacts, KnockBack,
                         ::testing::Values(PushCase{0, 0, -1}, PushCase{90, 1, 0}, PushCase{-90, 1, 0}),
                         [](const auto& info) {
                             // Test names may not hold a minus sign, so -90 becomes
                             // "HeadingMinus90".
                             return "Heading" + std::string(info.param.phase < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(info.param.phase));
                         });

}  // namespace
}  // namespace qb::test
