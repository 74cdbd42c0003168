#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace qb::test {
namespace {

constexpr Vec3 RUN{0, -3.75f, 3};
const std::string FLOOR = Box("Floor", {0, -0.5f, 10}, {10, 1, 40});

/// A trigger box with a recorder of its own.
std::string Trigger(const std::string& name, Vec3 position, Vec3 size, const std::string& extra = "",
                    Vec3 rotation = {}) {
    return R"({"name": ")" + name + R"(", "position": )" + Vec(position) + R"(, "rotation": )" +
           Vec(rotation) + R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": )" +
           Vec(size) + extra + R"(}, {"type": "TestRecorder"}]})";
}

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPhysicsTestComponents(); }
    void Load(const std::vector<std::string>& objects) { h.LoadSceneJson(Scene(objects)); }
    Recorder& Seen(const std::string& name) { return *h.Find(name).GetComponent<Recorder>(); }

    Harness h;
};

TEST_F(TriggerTest, PassingThroughTriggersGivesOneEntryPerPairToBothObjects) {
    Load({FLOOR, Runner({0, 0.1f, 0}, RUN), Trigger("PickUp", {0, 0.5f, 3}, {1, 1, 1}),
          Trigger("diamond", {0, 1.5f, 6}, {0.5f, 0.5f, 0.5f}),
          Trigger("FinishLine", {0, 1, 9}, {10, 2, 0.2f})});
    h.Step(60 * 4);  // 12 units: through all three and well past them
    ASSERT_GT(h.Find("Runner").GetTransform().Position().z, 10.0f);
    Recorder& runner = Seen("Runner");
    EXPECT_EQ(runner.entered, (std::vector<std::string>{"PickUp", "diamond", "FinishLine"}));
    EXPECT_EQ(runner.enteredColliders[0], h.Find("PickUp").GetComponent<BoxCollider>());
    for (const char* name : {"PickUp", "diamond", "FinishLine"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Seen(name).entered, (std::vector<std::string>{"Runner"}));
        EXPECT_EQ(Seen(name).enteredColliders[0], h.Find("Runner").GetComponent<CharacterController>())
            << "the controller's capsule is the other collider";
    }
}

TEST_F(TriggerTest, ADisabledTriggerStaysSilentAndEnablingItWhileOverlappingIsANewEntry) {
    Load({FLOOR, Runner({0, 0.1f, 0}, {0, -3.75f, 0}),
          Trigger("Zone", {0, 1, 0}, {3, 3, 3}, R"(, "enabled": false)")});
    GameObject& zoneObject = h.Find("Zone");
    BoxCollider& zone = *zoneObject.GetComponent<BoxCollider>();
    Recorder& zoneSeen = *zoneObject.GetComponent<Recorder>();
    h.Step(30);
    EXPECT_TRUE(Seen("Runner").entered.empty()) << "a disabled trigger reports nothing";
    EXPECT_TRUE(zoneSeen.entered.empty());

    zone.SetEnabled(true);
    h.Step(30);
    EXPECT_EQ(Seen("Runner").Count("Zone"), 1);
    EXPECT_EQ(zoneSeen.Count("Runner"), 1);

    zone.SetEnabled(false);
    h.Step(5);
    zone.SetEnabled(true);
    h.Step(5);
    EXPECT_EQ(Seen("Runner").Count("Zone"), 2) << "enabled again while overlapping: a new entry";

    zoneObject.SetActive(false);
    h.Step(5);
    zoneObject.SetActive(true);
    h.Step(5);
    EXPECT_EQ(Seen("Runner").Count("Zone"), 3) << "so is an object activated again";
    EXPECT_EQ(zoneSeen.Count("Runner"), 3);
}

TEST_F(TriggerTest, ATriggerReportsOnlyWhatABodyOrAControllerCarries) {
    struct Case {
        const char* what;
        std::string other;
        int entries;
    };
    const Case cases[] = {
        {"static box", Box("Other", {0, 1, 0}, {1, 1, 1}), 0},
        {"static trigger", Trigger("Other", {0, 1, 0}, {1, 1, 1}), 0},
        {"kinematic body",
         Box("Other", {0, 1, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody", "isKinematic": true})"), 1},
        {"dynamic body", Box("Other", {0, 3, 0}, {1, 1, 1}, R"(, {"type": "Rigidbody"})"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness local;
        local.LoadSceneJson(Scene(
            {Box("Floor", {0, -0.5f, 0}, {10, 1, 10}), Trigger("Zone", {0, 1, 0}, {2, 2, 2}), c.other}));
        local.Step(120);  // the dynamic one falls through the zone onto the floor and rests there
        EXPECT_EQ(local.Find("Zone").GetComponent<Recorder>()->Count("Other"), c.entries);
    }
}

TEST_F(TriggerTest, OverlappingBoundingBoxesAloneAreNoEntry) {
    // A cube turned 45 degrees about y reaches only 0.5 along its diagonals, where its bounding box
    // reaches 1.0. The runner waits on that diagonal with its capsule inside the bounding box but
    // 0.4 short of the cube.
    Load({FLOOR, Runner({-0.99f, 0.1f, -0.99f}, {0, -3.75f, 0}),
          Trigger("Gem", {0, 1, 0}, {1, 1, 1}, "", {0, 45, 0})});
    h.Step(30);
    EXPECT_TRUE(Seen("Runner").entered.empty());
    EXPECT_TRUE(Seen("Gem").entered.empty());
    // A centimetre short: near enough for Bullet to keep a contact point, but no overlap.
    const float nearMiss = (1.0f + 0.01f) / std::sqrt(2.0f);
    h.Find("Runner").GetTransform().SetPosition({-nearMiss, 0.081f, -nearMiss});
    h.Step(5);
    EXPECT_TRUE(Seen("Runner").entered.empty());
    // Half a unit closer, and they overlap.
    h.Find("Runner").GetTransform().SetPosition({-0.6f, 0.081f, -0.6f});
    h.Step(5);
    EXPECT_EQ(Seen("Runner").entered, (std::vector<std::string>{"Gem"}));
}

TEST_F(TriggerTest, TheTouchingPartOfABodyIsTheColliderReported) {
    // A falling body whose leg, a collider below it without a body of its own, passes the zone.
    Load(
        {Box("Floor", {0, -0.5f, 0}, {10, 1, 10}), Trigger("Zone", {2, 1.5f, 0}, {1, 1, 1}),
         R"({"name": "Body", "position": [0, 4, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}],
              "children": [{"name": "Leg", "position": [2, 0, 0], "components": [{"type": "BoxCollider"}]}]})"});
    h.Step(120);
    EXPECT_EQ(Seen("Zone").entered, (std::vector<std::string>{"Leg"}));
}

TEST_F(TriggerTest, ATriggerRidingOnABodyMeetsStaticsButNotItsOwnBody) {
    Load(
        {Box("Floor", {0, -0.5f, 0}, {10, 1, 10}), Box("Post", {0, 1.5f, 0}, {0.2f, 0.2f, 0.2f}),
         R"({"name": "Body", "position": [0, 4, 0], "components": [{"type": "BoxCollider", "size": [1, 0.2, 1]},
                {"type": "Rigidbody"}],
              "children": [)" +
             Trigger("Sensor", {0, -0.5f, 0}, {1, 1, 1}) + "]}"});
    h.Step(120);
    EXPECT_EQ(Seen("Sensor").entered, (std::vector<std::string>{"Post"}))
        << "not the body's own box, nor twice";
}

TEST_F(TriggerTest, ATriggerTheRunnerCarriesIgnoresTheRunnersOwnCapsule) {
    struct Case {
        const char* where;
        std::string runner;
    };
    const std::string walker =
        R"({"type": "TestWalker", "velocity": [0, -3.75, 3]}, {"type": "TestRecorder"})";
    const Case cases[] = {
        {"on the runner",
         R"({"name": "Runner", "position": [0, 0.1, 0], "components": [
            {"type": "CharacterController", "center": [0, 1, 0]}, )" +
             walker +
             R"(, {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2, 2, 2]}]})"},
        {"below the runner", R"({"name": "Runner", "position": [0, 0.1, 0], "components": [
            {"type": "CharacterController", "center": [0, 1, 0]}, )" +
                                 walker + R"(], "children": [)" + Trigger("Magnet", {0, 1, 0.5f}, {2, 2, 2}) +
                                 "]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Harness local;
        local.LoadSceneJson(
            Scene({FLOOR, c.runner, Box("Crate", {0, 0.5f, 6}, {1, 1, 1}, R"(, {"type": "Rigidbody"})")}));
        local.Step(60);
        Recorder& seen = *local.Find("Runner").GetComponent<Recorder>();
        EXPECT_EQ(seen.Count("Runner") + seen.Count("Magnet"), 0);
        // It still reports others: the crate ahead, a body, comes into it.
        local.Step(60);
        EXPECT_GE(local.Find("Runner").GetComponent<Recorder>()->Count("Crate") +
                      (local.GetEngine().Find("Magnet")
                           ? local.Find("Magnet").GetComponent<Recorder>()->Count("Crate")
                           : 0),
                  1);
    }
}

TEST_F(TriggerTest, ACarriedBrickIsOutOfBulletUntilItIsKnockedOffAndThenMeetsWhatItFallsOn) {
    // A runner carrying a brick (a kinematic body with a trigger) through a gate.
    const std::string runner = R"({"name": "Runner", "position": [0, 0.1, 0], "components": [
        {"type": "CharacterController", "center": [0, 1, 0]},
        {"type": "TestWalker", "velocity": [0, -3.75, 3]}, {"type": "TestRecorder"}], "children": [
        {"name": "Brick", "position": [0, 1.2, -0.3], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "TestRecorder"},
            {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.2, 0.3]}]}]})";
    struct Case {
        const char* order;
        bool original;
        int carriedObjects;  // floor, gate, capsule, and the brick's trigger in the original order
    };
    for (const Case& c : {Case{"lean", false, 3}, Case{"original", true, 4}}) {
        SCOPED_TRACE(c.order);
        Harness local;
        if (c.original) PhysicsWorld::Of(local.GetEngine()).KeepOriginalOrder();
        // A sensor on a kinematic body that nobody carries stays in Bullet and meets the runner.
        const std::string sensor = R"({"name": "Sensor", "position": [0, 1, 1], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "TestRecorder"},
            {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 0.2]}]})";
        local.LoadSceneJson(Scene({FLOOR, Trigger("Gate", {0, 1.3f, 2}, {4, 0.4f, 0.2f}), sensor, runner}));
        local.Step(60);
        PhysicsWorld& world = PhysicsWorld::Of(local.GetEngine());
        EXPECT_EQ(world.ObjectCount(), c.carriedObjects + 1);
        EXPECT_EQ(local.Find("Sensor").GetComponent<Recorder>()->Count("Runner"), 1);
        EXPECT_EQ(local.Find("Runner").GetComponent<Recorder>()->Count("Gate"), 1)
            << "the runner still meets it";
        EXPECT_EQ(local.Find("Gate").GetComponent<Recorder>()->Count("Brick"), c.original ? 1 : 0)
            << "what a carried brick passes hears of it in the original order only";
        // Knocked off: loose, it is back in Bullet where it is, falls and meets the floor.
        GameObject& brick = local.Find("Runner/Brick");
        brick.GetTransform().SetParent(nullptr);
        brick.GetComponent<Rigidbody>()->isKinematic = false;
        local.Step(90);
        EXPECT_EQ(world.ObjectCount(), 6) << "its body and its trigger";
        EXPECT_LT(brick.GetTransform().Position().y, 0.5f) << "it fell";
        EXPECT_EQ(brick.GetComponent<Recorder>()->Count("Floor"), 1);
    }
}

TEST_F(TriggerTest, ACarriedTriggerPutDownWithoutAnEditIsBackInBulletAndMovesWithWhatHoldsIt) {
    // The brick hangs below a stack the runner carries, well behind the runner's capsule.
    Load({FLOOR, R"({"name": "Runner", "position": [0, 0.1, 0], "components": [
        {"type": "CharacterController", "center": [0, 1, 0]},
        {"type": "TestWalker", "velocity": [0, -3.75, 3]}, {"type": "TestRecorder"}], "children": [
        {"name": "Stack", "children": [{"name": "Brick", "position": [0, 1.2, -1.5], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "TestRecorder"},
            {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.2, 0.3]}]}]}]})"});
    h.Step(30);
    PhysicsWorld& world = PhysicsWorld::Of(h.GetEngine());
    const int carrying = world.ObjectCount();
    // The stack is set down: the brick is still a kinematic trigger, only nobody carries it now.
    GameObject& stack = h.Find("Runner/Stack");
    stack.GetTransform().SetParent(nullptr);
    h.Step();
    EXPECT_EQ(world.ObjectCount(), carrying + 1) << "its trigger is back";
    // Moved ahead with its stack, it is where the runner comes.
    stack.GetTransform().SetPosition(stack.GetTransform().Position() + Vec3{0, 0, 4});
    h.Step(90);
    EXPECT_EQ(h.Find("Brick").GetComponent<Recorder>()->Count("Runner"), 1);
}

TEST_F(TriggerTest, AHandlerThatSwitchesATriggerOffSilencesItsOtherPairsOfTheStep) {
    // The runner carries a solid box as well as its capsule: both enter the pick-up in one step.
    Load(
        {FLOOR,
         Runner(
             {0, 0.1f, 0}, RUN,
             R"(, {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 1]})"),
         Trigger("PickUp", {0, 0.5f, 3}, {1, 1, 1})});
    Seen("Runner").disableOtherOnEnter = true;
    h.Step(90);
    EXPECT_EQ(Seen("Runner").Count("PickUp"), 1);
    EXPECT_FALSE(h.Find("PickUp").GetComponent<BoxCollider>()->IsEnabled());
}

TEST_F(TriggerTest, EntriesArriveAfterTheStepAndBeforeTheFramesUpdates) {
    // The runner is put into the zone between frames; the next frame's step finds it and its
    // handler has run by the time that frame's updates do.
    struct Watch : Component {
        int enteredFrame = -1;
        int updateSawEntry = -1;
        void OnTriggerEnter(Collider&) override { enteredFrame = Time::FrameCount(); }
        void Update() override {
            if (enteredFrame == Time::FrameCount()) updateSawEntry = enteredFrame;
        }
    };
    ComponentRegistry::Global().Register<Watch>("TestWatch");
    Load({FLOOR, Runner({0, 0.1f, 0}, {0, -3.75f, 0}, R"(, {"type": "TestWatch"})"),
          Trigger("Zone", {0, 1, 5}, {2, 2, 2})});
    h.Step(10);
    Watch& w = *h.Find("Runner").GetComponent<Watch>();
    ASSERT_EQ(w.enteredFrame, -1);
    h.Find("Runner").GetTransform().SetPosition({0, 0.1f, 5});
    int frame = Time::FrameCount();
    h.Step(3);
    EXPECT_GT(w.enteredFrame, frame);
    EXPECT_LE(w.enteredFrame, frame + 2) << "the first frame with a fixed step";
    EXPECT_EQ(w.updateSawEntry, w.enteredFrame);
}

TEST_F(TriggerTest, ATriggerOnAFallingBodyFallsWithIt) {
    // The body's solid box and a wider trigger on the same object; the zone is beside the body's
    // path, within reach of the trigger only.
    Load(
        {Trigger("Zone", {1.2f, 0, 0}, {1, 1, 1}),
         R"({"name": "Body", "position": [0, 4, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]},
              {"type": "BoxCollider", "isTrigger": true, "size": [2, 0.5, 0.5]}, {"type": "Rigidbody"}]})"});
    h.Step(60);
    ASSERT_LT(h.Find("Body").GetTransform().Position().y, -1.0f);
    const Collider* trigger = h.Find("Body").GetComponents<BoxCollider>()[1];
    const Recorder& zone = Seen("Zone");
    EXPECT_EQ(zone.enteredColliders, (std::vector<Collider*>{const_cast<Collider*>(trigger)}));
}

}  // namespace
}  // namespace qb::test
