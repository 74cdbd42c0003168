#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "physics_fixture.h"

namespace qb::test {
namespace {

// The runner's own pace: forward 1 and down 1.25, both times the walk speed 3.
constexpr Vec3 RUN{0, -3.75f, 3};
constexpr float SKIN = 0.08f;
// Where the feet of a controller standing on a surface end up: the skin above it, plus the
// small stand-off each sweep keeps.
constexpr float STAND_TOLERANCE = 0.003f;

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPhysicsTestComponents(); }

    void Load(const std::vector<std::string>& objects) {
        h.LoadSceneJson(Scene(objects));
        runner = &h.Find("Runner");
    }
    Vec3 Feet() const { return runner->GetTransform().Position(); }
    Walker& Walk() const { return *runner->GetComponent<Walker>(); }
    Recorder& Seen() const { return *runner->GetComponent<Recorder>(); }
    CharacterController& Controller() const { return *runner->GetComponent<CharacterController>(); }

    Harness h;
    GameObject* runner = nullptr;
};

TEST_F(ControllerTest, WalksAlongAFloorOfBoxesAndOverTheSeamBetweenThem) {
    // The second box sits exactly level, a hair higher or a hair lower, as laid-out pieces do.
    for (float seam : {0.0f, 0.01f, -0.01f}) {
        SCOPED_TRACE(seam);
        Harness local;
        local.LoadSceneJson(
            Scene({Box("FloorA", {0, -0.5f, 2.5f}, {4, 1, 5}),
                   Box("FloorB", {0, -0.5f + seam, 7.5f}, {4, 1, 5}), Runner({0, 0.3f, 1}, RUN)}));
        GameObject& r = local.Find("Runner");
        local.Step(15);  // lands
        ASSERT_NEAR(r.GetTransform().Position().y, SKIN, STAND_TOLERANCE);
        float lastZ = r.GetTransform().Position().z;
        for (int frame = 0; frame < 120; ++frame) {
            local.Step();
            Vec3 feet = r.GetTransform().Position();
            float floorTop = feet.z > 5.3f ? seam : (feet.z < 4.7f ? 0.0f : std::min(0.0f, seam));
            ASSERT_NEAR(feet.z - lastZ, 3.0f / 60, 1e-4f) << "no snag at frame " << frame << ", z " << feet.z;
            ASSERT_GE(feet.y, floorTop + SKIN - 1e-4f) << "no dip at z " << feet.z;
            ASSERT_LE(feet.y, std::max(0.0f, seam) + SKIN + STAND_TOLERANCE) << "no hop at z " << feet.z;
            ASSERT_TRUE(r.GetComponent<CharacterController>()->IsGrounded()) << "at z " << feet.z;
            ASSERT_FALSE(HasFlags(r.GetComponent<Walker>()->lastFlags, CollisionFlags::Sides))
                << "at z " << feet.z;
            lastZ = feet.z;
        }
        EXPECT_GT(lastZ, 7.0f);
        EXPECT_NEAR(r.GetTransform().Position().y, seam + SKIN, STAND_TOLERANCE);
        EXPECT_TRUE(r.GetComponent<Recorder>()->Touched("FloorA"));
        EXPECT_TRUE(r.GetComponent<Recorder>()->Touched("FloorB"));
    }
}

TEST_F(ControllerTest, StopsAtAWallAndReportsItInsideTheMove) {
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Box("Wall", {0, 1.5f, 4.5f}, {10, 3, 1}),
          Runner({0, 0.3f, 1}, RUN)});
    h.Step(120);
    // The capsule's front (radius 0.5) keeps the skin to the wall's face at z = 4.
    EXPECT_NEAR(Feet().z, 4 - 0.5f - SKIN, STAND_TOLERANCE);
    EXPECT_NEAR(Feet().y, SKIN, STAND_TOLERANCE);
    EXPECT_TRUE(HasFlags(Walk().lastFlags, CollisionFlags::Sides | CollisionFlags::Below));
    EXPECT_TRUE(Controller().IsGrounded());
    // The handler ran before Move returned: the walker saw its count right after the call.
    EXPECT_GE(Walk().hitsSeenInMove, 2) << "floor and wall, both within the move";

    Seen().hitData.clear();
    h.Step();
    const ControllerHit* wall = nullptr;
    for (const ControllerHit& hit : Seen().hitData)
        if (hit.GetGameObject().Name() == "Wall") wall = &hit;
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->controller, &Controller());
    EXPECT_NEAR(wall->normal.z, -1, 1e-3f);
    EXPECT_NEAR(wall->point.z, 4, 1e-3f);
    EXPECT_NEAR(wall->moveDirection.Length(), 1, 1e-5f);
    EXPECT_GT(wall->moveDirection.z, 0);
}

TEST_F(ControllerTest, SlidesAlongAWallItMeetsAtAnAngle) {
    Load({Box("Floor", {0, -0.5f, 5}, {20, 1, 20}), Box("Wall", {0, 1.5f, 4.5f}, {20, 3, 1}),
          Runner({0, 0.3f, 1}, {2, -3.75f, 3})});
    h.Step(90);  // at the wall by now
    Vec3 before = Feet();
    h.Step(30);
    Vec3 after = Feet();
    EXPECT_NEAR(after.z, 4 - 0.5f - SKIN, STAND_TOLERANCE) << "does not creep into the wall";
    EXPECT_NEAR(after.x - before.x, 2 * 0.5f, 0.01f) << "keeps the sideways part of its motion";
}

TEST_F(ControllerTest, ClimbsStepsUpToItsStepOffsetButNotHigher) {
    struct Case {
        float height;
        bool climbs;
    };
    for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.35f, false}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.height);
        Harness local;
        local.LoadSceneJson(
            Scene({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}),
                   Box("Step", {0, c.height / 2, 6}, {10, c.height, 6}), Runner({0, 0.3f, 1}, RUN)}));
        GameObject& r = local.Find("Runner");
        local.Step(150);
        Vec3 feet = r.GetTransform().Position();
        if (c.climbs) {
            EXPECT_GT(feet.z, 5.0f);
            EXPECT_NEAR(feet.y, c.height + SKIN, STAND_TOLERANCE);
            EXPECT_TRUE(r.GetComponent<CharacterController>()->IsGrounded());
        } else {
            // Stopped where its rounded bottom meets the step's edge, still on the floor.
            float reach = std::sqrt(0.58f * 0.58f - std::pow(0.58f - c.height, 2.0f));
            EXPECT_NEAR(feet.z, 3 - reach, 0.01f);
            EXPECT_NEAR(feet.y, SKIN, STAND_TOLERANCE);
            EXPECT_TRUE(HasFlags(r.GetComponent<Walker>()->lastFlags, CollisionFlags::Sides));
            // Standing still against it: no creeping, no bouncing.
            float z = feet.z;
            local.Step(10);
            EXPECT_NEAR(r.GetTransform().Position().z, z, 1e-4f);
        }
        EXPECT_TRUE(r.GetComponent<Recorder>()->Touched("Step"));
    }
}

TEST_F(ControllerTest, WalksUpSlopesWithinItsLimitAndIsStoppedBySteeperOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{20, true}, Case{40, true}, Case{50, false}, Case{65, false}}) {
        SCOPED_TRACE(c.degrees);
        // A thick slab tilted about x so that its top rises along +z from the floor at z = 3.
        Quat tilt = Quat::Euler(-c.degrees, 0, 0);
        Vec3 center = Vec3{0, 0, 3} - tilt * Vec3{0, 0.5f, -6};
        Harness local;
        local.LoadSceneJson(
            Scene({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}),
                   Box("Ramp", center, {10, 1, 12}, "", {-c.degrees, 0, 0}), Runner({0, 0.3f, 1}, RUN)}));
        GameObject& r = local.Find("Runner");
        local.Step(100);  // 5 units of forward motion
        Vec3 feet = r.GetTransform().Position();
        if (c.climbs) {
            EXPECT_GT(feet.z, 4.5f);
            EXPECT_GT(feet.y, 0.4f) << "it went up the slope";
        } else {
            EXPECT_LT(feet.z, 3.0f);
            EXPECT_LT(feet.y, 0.1f) << "the step offset did not lift it onto the slope";
        }
        EXPECT_TRUE(r.GetComponent<Recorder>()->Touched("Ramp"));
    }
}

TEST_F(ControllerTest, WritingTheTransformMovesTheController) {
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Box("Wall", {0, 1.5f, 4.5f}, {10, 3, 1}),
          Runner({0, 0.3f, 1}, RUN)});
    h.Step(120);
    ASSERT_LT(Feet().z, 4.0f);
    // Set the position past the wall directly, as the ladder rise does.
    runner->GetTransform().SetPosition({0, 0.5f, 6});
    h.Step(30);
    EXPECT_GT(Feet().z, 6.0f + 1.0f) << "walks on from where it was put";
    EXPECT_NEAR(Feet().y, SKIN, STAND_TOLERANCE);
}

TEST_F(ControllerTest, ANudgeUpMovesExactlyThatFar) {
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Runner({0, 0.3f, 1}, RUN)});
    h.Step(20);
    Walk().walking = false;
    Vec3 before = Feet();
    CollisionFlags flags = Controller().Move({0, 0.0125f, 0});
    EXPECT_NEAR(Feet().y - before.y, 0.0125f, 1e-5f);
    EXPECT_EQ(Feet().z, before.z);
    EXPECT_FALSE(HasFlags(flags, CollisionFlags::Above));
}

TEST_F(ControllerTest, ADisabledControllerNeitherMovesNorCollides) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Harness local;
        local.LoadSceneJson(
            Scene({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Runner({0, 0.08f, 1}, {}),
                   Box("Crate", {0, 3, 2}, {0.4f, 0.4f, 0.4f}, R"(, {"type": "Rigidbody"})")}));
        GameObject& r = local.Find("Runner");
        auto* cc = r.GetComponent<CharacterController>();
        cc->SetEnabled(enabled);
        Vec3 before = r.GetTransform().Position();
        CollisionFlags flags = cc->Move({0, 0, 1});
        local.Step(120);
        float crateY = local.Find("Crate").GetTransform().Position().y;
        if (enabled) {
            EXPECT_NEAR(r.GetTransform().Position().z, before.z + 1, 1e-4f);
            EXPECT_GT(crateY, 2.0f) << "the crate lies on the capsule";
        } else {
            EXPECT_EQ(flags, CollisionFlags::None);
            EXPECT_EQ(r.GetTransform().Position(), before);
            EXPECT_NEAR(crateY, 0.2f, 0.01f) << "the crate fell through to the floor";
        }
    }
}

TEST_F(ControllerTest, IgnoresTheCollidersItCarries) {
    // A brick below the runner pokes out in front of the capsule; a loose one lies ahead.
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}),
          R"({"name": "Runner", "position": [0, 0.3, 1], "components": [
               {"type": "CharacterController", "center": [0, 1, 0]},
               {"type": "TestWalker", "velocity": [0, -3.75, 3]}, {"type": "TestRecorder"}],
             "children": [{"name": "Stack", "children": [)" +
              Box("Carried", {0, 1, 0.6f}, {0.6f, 0.3f, 0.6f}) + R"(]}]})",
          Box("Loose", {0, 1.1f, 5}, {0.6f, 0.3f, 0.6f})});
    h.Step(40);
    EXPECT_GT(Feet().z, 2.5f) << "walked freely";
    EXPECT_FALSE(Seen().Touched("Carried"));
    h.Step(60);
    EXPECT_TRUE(Seen().Touched("Loose"));
    EXPECT_LT(Feet().z, 5.0f - 0.3f - 0.5f) << "the loose brick blocks the capsule";
}

TEST_F(ControllerTest, RecoversFromAPieceLaidIntoIt) {
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Runner({0, 0.3f, 1}, {0, -3.75f, 0})});
    h.Step(20);
    ASSERT_NEAR(Feet().y, SKIN, STAND_TOLERANCE);
    // A piece appears around the capsule's feet, its top 0.25 above the floor.
    GameObject& piece = h.GetEngine().CreateObject("Piece");
    piece.GetTransform().SetPosition({0, 0.125f, 1});
    piece.AddComponent<BoxCollider>().size = {2, 0.25f, 2};
    h.Step(3);
    EXPECT_NEAR(Feet().y, 0.25f + SKIN, STAND_TOLERANCE) << "pushed out and standing on it";
    EXPECT_TRUE(Controller().IsGrounded());
    EXPECT_TRUE(Seen().Touched("Piece"));
}

TEST_F(ControllerTest, ReportsEachTouchedColliderOncePerMove) {
    Load({Box("Floor", {0, -0.5f, 5}, {20, 1, 20}), Box("WallAhead", {0, 1.5f, 4.5f}, {20, 3, 1}),
          Box("WallRight", {2.5f, 1.5f, 2}, {1, 3, 10}), Runner({0, 0.3f, 1}, {3, -3.75f, 3})});
    h.Step(120);
    // In the corner: the capsule keeps the skin to both walls.
    EXPECT_NEAR(Feet().z, 4 - 0.5f - SKIN, STAND_TOLERANCE);
    EXPECT_NEAR(Feet().x, 2 - 0.5f - SKIN, STAND_TOLERANCE);
    Seen().hits.clear();
    h.Step();
    std::multiset<std::string> seen(Seen().hits.begin(), Seen().hits.end());
    EXPECT_EQ(seen, (std::multiset<std::string>{"Floor", "WallAhead", "WallRight"}));
}

// Like the runner's obstacle handler: a touched "Obstacle" switches the controller off at once.
struct ObstacleStop : Component {
    bool disabledWhenMoveReturned = false;
    int movesAfter = 0;
    void OnControllerColliderHit(const ControllerHit& hit) override {
        if (hit.GetGameObject().Name().find("Obstacle") != std::string::npos)
            hit.controller->SetEnabled(false);
    }
    void Update() override {
        auto* cc = GetComponent<CharacterController>();
        if (!cc->IsEnabled()) return;
        cc->Move(Vec3{0, -3.75f, 3} * Time::DeltaTime());
        disabledWhenMoveReturned = !cc->IsEnabled();
        // A second move in the same frame, as the stair nudge is: it must do nothing now.
        Vec3 before = GetTransform().Position();
        cc->Move({0, 0.0125f, 0});
        if (GetTransform().Position() != before) ++movesAfter;
    }
};

TEST_F(ControllerTest, AHandlerThatSwitchesTheControllerOffIsFeltWithinTheSameFrame) {
    ComponentRegistry::Global().Register<ObstacleStop>("TestObstacleStop");
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Box("Obstacle", {0, 1, 4.5f}, {10, 2, 1}),
          R"({"name": "Runner", "position": [0, 0.3, 1], "components": [
               {"type": "CharacterController", "center": [0, 1, 0]}, {"type": "TestObstacleStop"}]})"});
    ObstacleStop& stop = *runner->GetComponent<ObstacleStop>();
    ASSERT_TRUE(h.StepUntil([&] { return !Controller().IsEnabled(); }, 200));
    EXPECT_TRUE(stop.disabledWhenMoveReturned);
    Vec3 at = Feet();
    EXPECT_NEAR(at.z, 4 - 0.5f - SKIN, STAND_TOLERANCE);
    h.Step(10);
    EXPECT_EQ(Feet(), at);
    // Switched off, the capsule has left the world: nothing meets it any more.
    EXPECT_EQ(PhysicsWorld::Of(h.GetEngine()).ObjectCount(), 2);
}

TEST_F(ControllerTest, ItsOwnBodyFallsOnceTheControllerIsSwitchedOffBetweenSteps) {
    // Frames shorter than the fixed step: several moves come between two steps, and each holds the
    // controller's own body back until the next. Switched off then, the controller lets it go.
    for (bool between : {false, true}) {
        SCOPED_TRACE(between ? "between steps" : "right after a step");
        Harness local;
        local.LoadSceneJson(Scene({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), R"({"name": "Runner",
            "position": [0, 3, 1], "components": [
              {"type": "CharacterController", "center": [0, 1, 0]},
              {"type": "Rigidbody", "isKinematic": true},
              {"type": "BoxCollider", "center": [0, 1, 0], "size": [0.5, 0.5, 0.5]},
              {"type": "TestWalker", "velocity": [0, 0, 3]}]})"}));
        GameObject& r = local.Find("Runner");
        local.Driver().SetFrameTime(between ? 1.0f / 240 : Time::fixedDeltaTime);
        local.Step(9);
        r.GetComponent<CharacterController>()->SetEnabled(false);
        r.GetComponent<Rigidbody>()->isKinematic = false;
        local.Driver().SetFrameTime(1.0f / 60);
        local.Step(30);
        EXPECT_LT(r.GetTransform().Position().y, 2.0f) << "it fell under gravity";
    }
}

TEST_F(ControllerTest, StandsOnAKinematicPieceAndGoesDownWhenItDrops) {
    Load({Box("Piece", {0, -0.1f, 1}, {2, 0.2f, 2},
              R"(, {"type": "Rigidbody", "isKinematic": true, "useGravity": false})"),
          Runner({0, 0.1f, 1}, {0, -3.75f, 0})});
    h.Step(60);
    EXPECT_NEAR(Feet().y, SKIN, STAND_TOLERANCE);
    EXPECT_TRUE(Controller().IsGrounded());
    Rigidbody& piece = *h.Find("Piece").GetComponent<Rigidbody>();
    piece.isKinematic = false;
    piece.useGravity = true;
    h.Step(90);
    EXPECT_LT(Feet().y, -3.0f) << "it sank after the piece, which fell away below it";
    EXPECT_LT(h.Find("Piece").GetTransform().Position().y, Feet().y);
}

TEST_F(ControllerTest, ScaledObjectsScaleTheCapsule) {
    // Twice the scale: radius 1, height 4, centre two units up.
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Box("Wall", {0, 2, 4.5f}, {10, 4, 1}),
          R"({"name": "Runner", "position": [0, 0.3, 0], "scale": [2, 2, 2], "components": [
               {"type": "CharacterController", "center": [0, 1, 0]},
               {"type": "TestWalker", "velocity": [0, -3.75, 3]}, {"type": "TestRecorder"}]})"});
    h.Step(120);
    EXPECT_NEAR(Feet().z, 4 - 1 - SKIN, STAND_TOLERANCE);
    EXPECT_NEAR(Feet().y, SKIN, STAND_TOLERANCE);
}

TEST_F(ControllerTest, EditsAndMovesOfOthersApplyAtTheNextMove) {
    // No step between the moves: each move brings in what changed since the last.
    Load(
        {Box("Floor", {0, -0.5f, 5}, {10, 1, 20}),
         R"({"name": "Wall", "position": [0, 1.5, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 3, 1]}]})",
         Runner({0, 0.3f, 1}, RUN)});
    h.Step(20);
    Walk().walking = false;
    CharacterController& cc = Controller();
    BoxCollider& wall = *h.Find("Wall").GetComponent<BoxCollider>();
    wall.isTrigger = false;
    cc.Move({0, 0, 2});
    EXPECT_NEAR(Feet().z, 2.5f - 0.5f - SKIN, STAND_TOLERANCE) << "the wall is solid now";
    const float z = Feet().z;
    wall.center = {0, 0, 2};  // its face now at z 4.5
    cc.Move({0, 0, 1});
    EXPECT_NEAR(Feet().z, z + 1, STAND_TOLERANCE) << "moved away by its centre";
    wall.size = {10, 3, 5};
    h.Find("Wall").GetTransform().SetPosition({0, 1.5f, 6});  // its face now at z 8 - 2.5
    cc.Move({0, 0, 4});
    EXPECT_NEAR(Feet().z, 5.5f - 0.5f - SKIN, STAND_TOLERANCE) << "and moved by its transform";
}

TEST_F(ControllerTest, WhatOneControllerCarriesBlocksAnother) {
    // A carries a box out to its side, in B's lane; B comes the other way along that lane.
    Load(
        {Box("Floor", {0, -0.5f, 5}, {20, 1, 30}), Runner({0, 0.3f, 1}, {}),
         R"({"name": "Other", "position": [3, 0.3, 12], "components": [{"type": "CharacterController", "center": [0, 1, 0]}]})"});
    h.Step(20);
    Walk().walking = false;
    GameObject& box = h.GetEngine().CreateObject("Carried", &runner->GetTransform());
    box.GetTransform().SetLocalPosition({3, 1, 0});
    box.AddComponent<BoxCollider>().size = {1, 1, 0.4f};
    CharacterController& b = *h.Find("Other").GetComponent<CharacterController>();
    // A's moves, one after another with no step between, take the box to z 4.
    for (int i = 0; i < 3; ++i) Controller().Move({0, 0, 1});
    ASSERT_NEAR(box.GetTransform().Position().z, 4, 1e-3f);
    b.Move({0, -0.5f, -10});
    EXPECT_NEAR(h.Find("Other").GetTransform().Position().z, 4.2f + 0.5f + SKIN, STAND_TOLERANCE)
        << "stopped by the box where A has carried it";
}

}  // namespace
}  // namespace qb::test
