#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace qb::test {
namespace {

constexpr float G = 9.81f;
// Fifty steps make one second, so DT is 0.02, and the expected values below rest on a force F
// changing the velocity of a mass m by F × DT / m in one step.
constexpr float DT = Time::fixedDeltaTime;

class RigidbodyTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPhysicsTestComponents(); }

    void Load(const std::vector<std::string>& objects) {
        h.LoadSceneJson(Scene(objects));
        counter = &h.GetEngine().AddSystem(std::make_unique<StepCounter>());
    }
    /// Runs frames until `n` more fixed steps have happened.
    void Steps(int n) {
        int until = counter->steps + n;
        // A step takes 1.2 frames on average, so 4 × n + 4 frames are ample; the limit makes the
        // test fail instead of hanging when no steps come. A failure here leaves only this helper,
        // and the calling test goes on.
        ASSERT_TRUE(h.StepUntil([&] { return counter->steps >= until; }, 4 * n + 4));
    }
    Rigidbody& Body(const std::string& name) { return *h.Find(name).GetComponent<Rigidbody>(); }
    Vec3 Pos(const std::string& name) { return h.Find(name).GetTransform().Position(); }

    Harness h;
    StepCounter* counter = nullptr;
};

const std::string GROUND = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});

TEST_F(RigidbodyTest, AFallingBoxComesToRestOnTheGround) {
    for (Vec3 tilt : {Vec3{0, 0, 0}, Vec3{25, 10, 35}}) {
        SCOPED_TRACE(::testing::Message() << "tilt " << tilt);
        Harness local;
        local.LoadSceneJson(
            Scene({GROUND, Box("Crate", {0, 3, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody"})", tilt)}));
        GameObject& crate = local.Find("Crate");
        Rigidbody& rb = *crate.GetComponent<Rigidbody>();
        local.Step(60 * 6);
        // It lies on a face: its centre half a unit up, one of its axes vertical.
        Transform& t = crate.GetTransform();
        EXPECT_NEAR(t.Position().y, 0.5f, 0.01f);
        float upright = std::max({std::fabs(t.Up().y), std::fabs(t.Right().y), std::fabs(t.Forward().y)});
        EXPECT_NEAR(upright, 1, 1e-3f);
        EXPECT_TRUE(rb.IsSleeping());
        EXPECT_EQ(rb.velocity, Vec3{});
        Vec3 rest = t.Position();
        local.Step(60);
        EXPECT_EQ(t.Position(), rest) << "at rest it stays exactly put";
    }
}

TEST_F(RigidbodyTest, AnOrdinaryForceActsOverOneFixedStep) {
    struct Case {
        float mass;
        bool gravity;
        Vec3 force;
    };
    const Case cases[] = {{1, true, {0, 140, -70}}, {2, false, {0, 140, -70}}, {0.5f, true, {70, 140, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mass " << c.mass << " gravity " << c.gravity);
        Harness local;
        char more[128];
        std::snprintf(more, sizeof more, R"(, {"type": "Rigidbody", "mass": %g, "useGravity": %s})", c.mass,
                      c.gravity ? "true" : "false");
        local.LoadSceneJson(Scene({Box("Body", {0, 10, 0}, {1, 1, 1}, more)}));
        auto& steps = local.GetEngine().AddSystem(std::make_unique<StepCounter>());
        Rigidbody& rb = *local.Find("Body").GetComponent<Rigidbody>();
        rb.AddForce(c.force);
        ASSERT_TRUE(local.StepUntil([&] { return steps.steps >= 1; }, 4));
        float g = c.gravity ? -G * DT : 0;
        Vec3 expected = c.force * (DT / c.mass) + Vec3{0, g, 0};
        EXPECT_NEAR(rb.velocity.Get().x, expected.x, 1e-4f);
        EXPECT_NEAR(rb.velocity.Get().y, expected.y, 1e-4f);
        EXPECT_NEAR(rb.velocity.Get().z, expected.z, 1e-4f);
        // The force is spent: the next step only adds gravity.
        ASSERT_TRUE(local.StepUntil([&] { return steps.steps >= 2; }, 4));
        EXPECT_NEAR(rb.velocity.Get().y, expected.y + g, 1e-4f);
        EXPECT_NEAR(rb.velocity.Get().z, expected.z, 1e-4f);
    }
}

TEST_F(RigidbodyTest, AForceOnAKinematicBodyIsIgnored) {
    Load({Box("Body", {0, 10, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody", "isKinematic": true})")});
    Body("Body").AddForce({0, 1000, 0});
    Steps(3);
    EXPECT_EQ(Pos("Body"), (Vec3{0, 10, 0}));
    // Made dynamic later, the old force has not been kept for it.
    Body("Body").isKinematic = false;
    // Without gravity, any motion would have to come from the old force, which at mass 1 would
    // mean 20 units per second.
    Body("Body").useGravity = false;
    Steps(3);
    EXPECT_EQ(Pos("Body"), (Vec3{0, 10, 0}));
}

// The runner's knock-back: controller off, body made dynamic and pushed, 0.75 s later back again.
struct Knocker : Component {
    Vec3 force{0, 140, -70};
    int atFrame = 30;
    bool hit = false;
    void Update() override {
        if (Time::FrameCount() != atFrame) return;
        auto* cc = GetComponent<CharacterController>();
        auto* rb = GetComponent<Rigidbody>();
        hit = true;
        // Walker::Update calls Move on the controller every frame while walking is set, so it is
        // stopped before the controller is switched off.
        GetComponent<Walker>()->walking = false;
        cc->SetEnabled(false);
        // The body has to be dynamic by the next fixed step, because a force on a kinematic body
        // is dropped.
        rb->isKinematic = false;
        rb->AddForce(force);
        // The callback keeps plain pointers to this component and its neighbours, so the object
        // must still exist when the 0.75 s are over. It undoes the changes above, and clearing hit
        // tells the test that the flight has ended.
        Invoke(
            [this, cc, rb] {
                hit = false;
                cc->SetEnabled(true);
                rb->isKinematic = true;
                GetComponent<Walker>()->walking = true;
            },
            0.75f);
    }
};

TEST_F(RigidbodyTest, TheKnockedBackRunnerLandsOnItsOwnColliderAndRunsOn) {
    ComponentRegistry::Global().Register<Knocker>("TestKnocker");
    Load({GROUND, R"({"name": "Runner", "position": [0, 0.1, -5], "components": [
            {"type": "CharacterController", "center": [0, 1, 0]},
            {"type": "Rigidbody", "isKinematic": true, "freezeRotation": true},
            {"type": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 1]},
            {"type": "TestWalker", "velocity": [0, -3.75, 3]}, {"type": "TestKnocker"}]})"});
    Knocker& k = *h.Find("Runner").GetComponent<Knocker>();
    Rigidbody& rb = Body("Runner");
    ASSERT_TRUE(h.StepUntil([&] { return k.hit; }, 100));
    const Vec3 start = Pos("Runner");
    Steps(1);
    EXPECT_NEAR(rb.velocity.Get().y, 140 * DT - G * DT, 1e-3f);
    EXPECT_NEAR(rb.velocity.Get().z, -70 * DT, 1e-3f);

    float highest = start.y;
    while (k.hit) {
        h.Step();
        highest = std::max(highest, Pos("Runner").y);
    }
    EXPECT_GT(highest, start.y + 0.2f) << "pushed up";
    EXPECT_LT(Pos("Runner").z, start.z - 0.3f) << "and back";
    EXPECT_NEAR(Pos("Runner").y, 0, 0.02f) << "landed on its own box, whose bottom is at its feet";
    EXPECT_NEAR(h.Find("Runner").GetTransform().Up().y, 1, 1e-4f) << "still upright";

    // Controller back on: it runs on at its pace, the skin above the ground.
    h.Step(10);
    float z = Pos("Runner").z;
    h.Step(30);
    EXPECT_NEAR(Pos("Runner").z - z, 30 * 3.0f / 60, 0.01f);
    EXPECT_NEAR(Pos("Runner").y, 0.08f, 0.003f);
    EXPECT_EQ(rb.velocity, Vec3{}) << "kinematic again";
}

// Moves its object by `velocity` every frame.
struct Mover : Component {
    Vec3 velocity;
    static void Reflect(TypeBuilder<Mover>& t) { t.Field("velocity", &Mover::velocity); }
    // Writes the transform and leaves the body alone, so physics has to work out the motion of a
    // kinematic body from the poses it is given.
    void Update() override { GetTransform().Translate(velocity * Time::DeltaTime()); }
};

TEST_F(RigidbodyTest, AKinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    ComponentRegistry::Global().Register<Mover>("TestMover");
    Load(
        {GROUND,
         Box("Paddle", {-3, 0.5f, 0}, {0.5f, 1, 3},
             R"(, {"type": "Rigidbody", "isKinematic": true}, {"type": "TestMover", "velocity": [2, 0, 0]})"),
         Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody"})")});
    h.Step(120);
    EXPECT_NEAR(Pos("Paddle").x, -3 + 2 * 2.0f, 1e-3f) << "not held back by what it pushes";
    EXPECT_NEAR(Pos("Paddle").y, 0.5f, 1e-6f) << "nor by the ground it stands in";
    EXPECT_GT(Pos("Crate").x, Pos("Paddle").x + 0.25f + 0.5f - 0.05f) << "the crate was pushed ahead of it";
}

TEST_F(RigidbodyTest, ACrateRidesOnAMovingKinematicPlatform) {
    ComponentRegistry::Global().Register<Mover>("TestMover");
    // Only a platform that moves with a velocity, not by jumps, carries what lies on it.
    Load(
        {Box("Platform", {0, 0, 0}, {4, 0.2f, 4},
             R"(, {"type": "Rigidbody", "isKinematic": true}, {"type": "TestMover", "velocity": [1, 0, 0]})"),
         Box("Crate", {0, 0.6f, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody"})")});
    h.Step(90);
    EXPECT_NEAR(Pos("Platform").x, 1.5f, 1e-3f);
    EXPECT_GT(Pos("Crate").x, 1.2f) << "carried most of the way";
    EXPECT_NEAR(Body("Crate").velocity.Get().x, 1, 0.25f) << "moving with the platform";
    EXPECT_NEAR(Pos("Crate").y, 0.6f, 0.01f);
}

TEST_F(RigidbodyTest, AFrozenBodyNeverTurns) {
    for (bool frozen : {true, false}) {
        SCOPED_TRACE(frozen);
        Harness local;
        std::string more =
            std::string(R"(, {"type": "Rigidbody", "freezeRotation": )") + (frozen ? "true" : "false") + "}";
        local.LoadSceneJson(Scene({GROUND, Box("Crate", {0, 2, 0}, {1, 1, 1}, more, {30, 0, 20})}));
        Transform& t = local.Find("Crate").GetTransform();
        const Quat start = t.Rotation();
        local.Step(60 * 4);
        if (frozen) {
            EXPECT_LT(Angle(t.Rotation(), start), 1e-3f);
            EXPECT_GT(t.Position().y, 0.55f) << "it stands on an edge, held up by its frozen tilt";
        } else {
            EXPECT_GT(Angle(t.Rotation(), start), 10.0f) << "it tipped onto a face";
            EXPECT_NEAR(t.Position().y, 0.5f, 0.01f);
        }
    }
}

TEST_F(RigidbodyTest, ABodyIsMadeOfTheCollidersBelowItWithoutABodyOfTheirOwn) {
    struct Case {
        const char* leg;
        // Height of the body's centre at rest: 0.5 by itself, or 1 + 0.5 when it stands on a leg
        // one unit below.
        float bodyRestY;
    };
    // A leg without a body is part of the parent: the parent rests on it, one unit higher.
    // A leg with a body of its own is not: each lands by itself.
    const Case cases[] = {
        {R"({"name": "Leg", "position": [0, -1, 0], "components": [{"type": "BoxCollider"}]})", 1.5f},
        {R"({"name": "Leg", "position": [3, -1, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]})",
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        Harness local;
        local.LoadSceneJson(Scene({GROUND, R"({"name": "Body", "position": [0, 3, 0], "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "freezeRotation": true}], "children": [)" +
                                               std::string(c.leg) + "]}"}));
        local.Step(60 * 4);
        EXPECT_NEAR(local.Find("Body").GetTransform().Position().y, c.bodyRestY, 0.01f);
        // In the second case the body drops by 2.5, and the leg, starting at y = 2, by 1.5. A leg
        // carried along by its parent's transform would end at -0.5, so this also shows that a
        // child with a body keeps a world pose of its own.
        EXPECT_NEAR(local.Find("Body/Leg").GetTransform().Position().y, 0.5f, 0.01f);
    }
}

TEST_F(RigidbodyTest, AReleasedBrickFliesAheadAndLiesWhereItFalls) {
    Load({GROUND, Box("Brick", {0, 2, 0}, {0.5f, 0.2f, 0.3f},
                      R"(, {"type": "Rigidbody", "isKinematic": true, "useGravity": false})")});
    h.Step(30);
    EXPECT_EQ(Pos("Brick"), (Vec3{0, 2, 0})) << "held while kinematic";
    Rigidbody& rb = Body("Brick");
    rb.isKinematic = false;
    rb.useGravity = true;
    // The force gives 25 × 0.02 = 0.5 units per second along z. Falling from 2 to 0.1 takes about
    // 0.62 s, which carries the brick about 0.3 before it lands.
    rb.AddForce({0, 0, 25});
    h.Step(60 * 5);
    EXPECT_NEAR(Pos("Brick").y, 0.1f, 0.01f) << "lies flat on the ground";
    EXPECT_GT(Pos("Brick").z, 0.2f) << "pushed along +z";
    EXPECT_TRUE(rb.IsSleeping());
    Vec3 rest = Pos("Brick");
    h.Step(60);
    EXPECT_EQ(Pos("Brick"), rest);
}

TEST_F(RigidbodyTest, APieceHangsUntilItIsGivenGravityThenFallsAway) {
    Load({Box("Piece", {0, 1, 0}, {1, 0.2f, 1},
              R"(, {"type": "Rigidbody", "isKinematic": true, "useGravity": false})")});
    h.Step(21);  // 0.35 s
    EXPECT_EQ(Pos("Piece"), (Vec3{0, 1, 0}));
    Body("Piece").useGravity = true;
    Body("Piece").isKinematic = false;
    h.Step(60);
    // One second of free fall, less the part of a step before it started.
    EXPECT_NEAR(Pos("Piece").y, 1 - 0.5f * G * 1.0f * 1.0f, 0.15f);
    EXPECT_LT(Body("Piece").velocity.Get().y, -9);
}

TEST_F(RigidbodyTest, VelocityAndDragFromTheSceneFile) {
    for (float drag : {0.0f, 1.0f, 5.0f}) {
        SCOPED_TRACE(drag);
        Harness local;
        char more[160];
        std::snprintf(more, sizeof more,
                      R"(, {"type": "Rigidbody", "useGravity": false, "velocity": [0, 0, 5], "drag": %g})",
                      drag);
        local.LoadSceneJson(Scene({Box("Puck", {0, 0, 0}, {1, 1, 1}, more)}));
        auto& steps = local.GetEngine().AddSystem(std::make_unique<StepCounter>());
        ASSERT_TRUE(local.StepUntil([&] { return steps.steps >= 50; }, 100));
        Rigidbody& rb = *local.Find("Puck").GetComponent<Rigidbody>();
        // Each step keeps 1 / (1 + drag × dt) of the velocity.
        float expected = 5 * std::pow(1 / (1 + drag * DT), 50.0f);
        EXPECT_NEAR(rb.velocity.Get().z, expected, expected * 1e-3f + 1e-5f);
        if (drag == 0) {
            EXPECT_NEAR(local.Find("Puck").GetTransform().Position().z, 5, 1e-3f);
        }
    }
}

TEST_F(RigidbodyTest, WritingAVelocityTakesEffectAtTheNextStep) {
    Load({Box("Puck", {0, 0, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody", "useGravity": false})")});
    Steps(2);
    Body("Puck").velocity = {3, 0, 0};
    Steps(10);
    EXPECT_NEAR(Pos("Puck").x, 3 * 10 * DT, 1e-4f);
}

TEST_F(RigidbodyTest, ObjectsLeaveTheWorldAndWhatRestedOnThemFalls) {
    enum class Leave { Deactivate, Destroy, DisableCollider };
    for (Leave how : {Leave::Deactivate, Leave::Destroy, Leave::DisableCollider}) {
        SCOPED_TRACE(static_cast<int>(how));
        Harness local;
        local.LoadSceneJson(Scene({GROUND, Box("Shelf", {0, 2, 0}, {3, 0.2f, 3}),
                                   Box("Crate", {0, 2.6f, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody"})")}));
        local.Step(60 * 4);
        Rigidbody& rb = *local.Find("Crate").GetComponent<Rigidbody>();
        // The crate has to be asleep before the shelf goes, because the point is that losing its
        // support wakes it.
        ASSERT_TRUE(rb.IsSleeping());
        ASSERT_NEAR(local.Find("Crate").GetTransform().Position().y, 2.6f, 0.01f);
        PhysicsWorld& world = PhysicsWorld::Of(local.GetEngine());
        int objects = world.ObjectCount();
        GameObject& shelf = local.Find("Shelf");
        if (how == Leave::Deactivate) shelf.SetActive(false);
        if (how == Leave::Destroy) Destroy(shelf);
        if (how == Leave::DisableCollider) shelf.GetComponent<BoxCollider>()->SetEnabled(false);
        local.Step();
        EXPECT_EQ(world.ObjectCount(), objects - 1);
        local.Step(60 * 3);
        EXPECT_NEAR(local.Find("Crate").GetTransform().Position().y, 0.5f, 0.01f) << "fell to the ground";
    }
}

TEST_F(RigidbodyTest, ACopyIsABodyOfItsOwn) {
    Load({GROUND, Box("Crate", {0, 3, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody", "mass": 3})")});
    GameObject& copy = Instantiate(h.Find("Crate"));
    // Moved 4 units aside, the copy cannot land on the original, so both end with their centres at
    // 0.5.
    copy.GetTransform().SetPosition({4, 6, 0});
    EXPECT_EQ(copy.GetComponent<Rigidbody>()->mass, 3);
    h.Step(60 * 4);
    EXPECT_NEAR(Pos("Crate").y, 0.5f, 0.01f);
    EXPECT_NEAR(Pos("Crate").x, 0, 0.01f);
    EXPECT_NEAR(copy.GetTransform().Position().y, 0.5f, 0.01f);
    EXPECT_NEAR(copy.GetTransform().Position().x, 4, 0.01f);
}

// A follower of poses beside physics, as a renderer is: compares the change count in its Update.
struct PoseWatcher : Component {
    Ref<GameObject> target;
    uint64_t seen = 0;
    int framesMoved = 0;
    static void Reflect(TypeBuilder<PoseWatcher>& t) { t.Field("target", &PoseWatcher::target); }
    void Update() override {
        uint64_t now = target->GetTransform().ChangeCount();
        // The comparison adds 1 or 0, so a frame counts once however many changes it holds.
        framesMoved += now != seen;
        seen = now;
    }
};

TEST_F(RigidbodyTest, PhysicsAndAnotherFollowerBothSeeADynamicBodyMove) {
    ComponentRegistry::Global().Register<PoseWatcher>("TestPoseWatcher");
    Load({GROUND, Box("Crate", {0, 3, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody"})"),
          R"({"name": "Watcher", "components": [{"type": "TestPoseWatcher", "target": "Crate"}]})"});
    PoseWatcher& watcher = *h.Find("Watcher").GetComponent<PoseWatcher>();
    h.Step(30);
    // Thirty frames last 0.5 s, the time of 25 fixed steps, which is where the limit comes from.
    EXPECT_GE(watcher.framesMoved, 25) << "the fall is written where every follower sees it";
    h.Step(60 * 4);
    ASSERT_TRUE(Body("Crate").IsSleeping()) << "the world's own writes did not count as the game moving it";
    const int moved = watcher.framesMoved;
    h.Step(30);
    EXPECT_EQ(watcher.framesMoved, moved) << "at rest nothing is written";

    // Moved by the game: physics takes it from there, and the watcher sees both.
    h.Find("Crate").GetTransform().SetPosition({0, 2, 0});
    Steps(1);
    EXPECT_FALSE(Body("Crate").IsSleeping());
    Steps(20);
    EXPECT_LT(Pos("Crate").y, 1.9f) << "falling again";
    EXPECT_GE(watcher.framesMoved, moved + 20) << "a frame for each step at least";
}

}  // namespace
}  // namespace qb::test
