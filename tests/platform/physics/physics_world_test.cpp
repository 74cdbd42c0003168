#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "physics_fixture.h"

namespace qb::test {
namespace {

class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPhysicsTestComponents(); }
};

TEST_F(PhysicsWorldTest, EveryEngineHasOneWorldFromTheStart) {
    Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "Plain"}]})");
    PhysicsWorld* world = PhysicsWorld::Find(h.GetEngine());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->ObjectCount(), 0) << "a scene without physics has nothing in it";
    h.Find("Plain").AddComponent<BoxCollider>();
    EXPECT_EQ(&PhysicsWorld::Of(h.GetEngine()), world) << "one world per engine";
    EXPECT_EQ(world->ObjectCount(), 0) << "it joins at the next sync";
    // Syncing by hand, without a step, shows that the sync alone brings the new collider in.
    world->SyncTransforms();
    EXPECT_EQ(world->ObjectCount(), 1);
}

TEST_F(PhysicsWorldTest, ComponentsTakeTheirFieldsFromSceneFiles) {
    Harness h;
    h.LoadSceneJson(R"({"objects": [
      {"name": "Defaults", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}, {"type": "CharacterController"}]},
      {"name": "Set", "components": [
        {"type": "BoxCollider", "center": [1, 2, 3], "size": [0.5, 0.25, 2], "isTrigger": true, "enabled": false},
        {"type": "Rigidbody", "mass": 2.5, "drag": 0.3, "angularDrag": 0.7, "useGravity": false, "isKinematic": true,
         "freezeRotation": true, "velocity": [1, 0, -1]},
        {"type": "CharacterController", "center": [0, 1, 0], "radius": 0.3, "height": 1.6, "stepOffset": 0.2,
         "slopeLimit": 30, "skinWidth": 0.05, "enabled": false}]}]})");
    // Nothing is set for these components in the JSON, so the values are those the types start
    // with.
    GameObject& d = h.Find("Defaults");
    const BoxCollider& box = *d.GetComponent<BoxCollider>();
    EXPECT_EQ(box.center, Vec3{});
    EXPECT_EQ(box.size, Vec3::One());
    EXPECT_FALSE(box.isTrigger);
    EXPECT_TRUE(box.IsEnabled());
    const Rigidbody& rb = *d.GetComponent<Rigidbody>();
    EXPECT_EQ(rb.mass, 1);
    EXPECT_EQ(rb.drag, 0);
    // The f suffix matters in these exact comparisons: 0.05 as a double is not equal to the
    // nearest float.
    EXPECT_EQ(rb.angularDrag, 0.05f);
    EXPECT_TRUE(rb.useGravity);
    EXPECT_FALSE(rb.isKinematic);
    EXPECT_FALSE(rb.freezeRotation);
    const CharacterController& cc = *d.GetComponent<CharacterController>();
    EXPECT_EQ(cc.radius, 0.5f);
    EXPECT_EQ(cc.height, 2);
    EXPECT_EQ(cc.stepOffset, 0.3f);
    EXPECT_EQ(cc.slopeLimit, 45);
    EXPECT_EQ(cc.skinWidth, 0.08f);

    GameObject& s = h.Find("Set");
    const BoxCollider& box2 = *s.GetComponent<BoxCollider>();
    EXPECT_EQ(box2.center, (Vec3{1, 2, 3}));
    EXPECT_EQ(box2.size, (Vec3{0.5f, 0.25f, 2}));
    EXPECT_TRUE(box2.isTrigger);
    EXPECT_FALSE(box2.IsEnabled());
    const Rigidbody& rb2 = *s.GetComponent<Rigidbody>();
    EXPECT_EQ(rb2.mass, 2.5f);
    EXPECT_EQ(rb2.drag, 0.3f);
    EXPECT_EQ(rb2.angularDrag, 0.7f);
    EXPECT_FALSE(rb2.useGravity);
    EXPECT_TRUE(rb2.isKinematic);
    EXPECT_TRUE(rb2.freezeRotation);
    // Read before any step has run, because stepping clears the velocity of a kinematic body.
    EXPECT_EQ(rb2.velocity, (Vec3{1, 0, -1}));
    const CharacterController& cc2 = *s.GetComponent<CharacterController>();
    EXPECT_EQ(cc2.center, (Vec3{0, 1, 0}));
    EXPECT_EQ(cc2.radius, 0.3f);
    EXPECT_EQ(cc2.height, 1.6f);
    EXPECT_EQ(cc2.stepOffset, 0.2f);
    EXPECT_EQ(cc2.slopeLimit, 30);
    EXPECT_EQ(cc2.skinWidth, 0.05f);
    EXPECT_FALSE(cc2.IsEnabled());
}

TEST_F(PhysicsWorldTest, AColliderFollowsItsCentreSizeAndScale) {
    // A crate drops onto a collider whose box is moved, resized and scaled from its object.
    struct Case {
        const char* what;
        std::string ledge;
        float restY;
    };
    const Case cases[] = {
        {"centre", R"({"name": "Ledge", "components": [{"type": "BoxCollider", "center": [0, 1, 0]}]})",
         1.5f},
        {"size", R"({"name": "Ledge", "components": [{"type": "BoxCollider", "size": [1, 3, 1]}]})", 1.5f},
        {"scale", R"({"name": "Ledge", "scale": [1, 3, 1], "components": [{"type": "BoxCollider"}]})", 1.5f},
        {"plain", R"({"name": "Ledge", "components": [{"type": "BoxCollider"}]})", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.LoadSceneJson(Scene({c.ledge, Box("Crate", {0, 4, 0}, {0.5f, 0.5f, 0.5f},
                                            R"(, {"type": "Rigidbody", "freezeRotation": true})")}));
        h.Step(120);
        EXPECT_NEAR(h.Find("Crate").GetTransform().Position().y, c.restY + 0.25f, 0.01f);
    }
}

TEST_F(PhysicsWorldTest, EditingAColliderAtRunTimeTakesEffect) {
    Harness h;
    h.LoadSceneJson(Scene(
        {Box("Ledge", {0, 0, 0}, {4, 1, 4}), Box("Crate", {0, 0.75f, 0}, {0.5f, 0.5f, 0.5f},
                                                 R"(, {"type": "Rigidbody", "freezeRotation": true})")}));
    h.Step(60);
    ASSERT_NEAR(h.Find("Crate").GetTransform().Position().y, 0.75f, 0.01f);
    BoxCollider& ledge = *h.Find("Ledge").GetComponent<BoxCollider>();
    ledge.size = {4, 3, 4};  // grows up through the crate: the shortest way out is up
    h.Step(180);
    EXPECT_NEAR(h.Find("Crate").GetTransform().Position().y, 1.75f, 0.02f);
    ledge.isTrigger = true;  // now it holds nothing
    h.Step(90);
    EXPECT_LT(h.Find("Crate").GetTransform().Position().y, -1.0f);
}

/// A hash of every object's pose and every body's velocity, bit for bit.
uint64_t WorldHash(Engine& e) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](float f) {
        hash ^= std::bit_cast<uint32_t>(f);
        hash *= 1099511628211ull;
    };
    std::vector<GameObject*> stack(e.RootObjects().begin(), e.RootObjects().end());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        Vec3 p = o->GetTransform().Position();
        Quat q = o->GetTransform().Rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
        if (auto* rb = o->GetComponent<Rigidbody>())
            for (float f : {rb->velocity.Get().x, rb->velocity.Get().y, rb->velocity.Get().z}) mix(f);
        for (Transform* c : o->GetTransform().Children()) stack.push_back(&c->GetGameObject());
    }
    return hash;
}

/// A busy little scene: a tumbling pile, a runner walking into it, triggers, a knock-back force.
uint64_t RunPile(float nudge, std::vector<std::string>* entries = nullptr) {
    Harness h;
    std::vector<std::string> objects = {Box("Floor", {0, -0.5f, 5}, {12, 1, 30}),
                                        Box("Step", {0, 0.125f, 8}, {12, 0.25f, 2}),
                                        Runner({0, 0.1f, 0}, {0.4f, -3.75f, 3}),
                                        R"({"name": "Zone", "position": [0, 1, 4], "components": [
                                             {"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 1]}]})"};
    for (int i = 0; i < 24; ++i) {
        Vec3 at{(i % 4) * 0.7f - 1 + (i == 5 ? nudge : 0), 0.6f + (i / 4) * 0.8f, 5 + (i % 3) * 0.3f};
        objects.push_back(Box("Crate" + std::to_string(i), at, {0.5f, 0.5f, 0.5f},
                              R"(, {"type": "Rigidbody"})", {i * 7.0f, i * 13.0f, i * 3.0f}));
    }
    h.LoadSceneJson(Scene(objects));
    h.Step(90);
    h.Find("Crate3").GetComponent<Rigidbody>()->AddForce({0, 140, -70});
    h.Step(210);
    if (entries) {
        // What the runner was told, in order: trigger entries, then touches.
        const Recorder& seen = *h.Find("Runner").GetComponent<Recorder>();
        *entries = seen.entered;
        entries->insert(entries->end(), seen.hits.begin(), seen.hits.end());
    }
    return WorldHash(h.GetEngine());
}

TEST_F(PhysicsWorldTest, TwoRunsOfOneSceneGiveIdenticalPoses) {
    std::vector<std::string> first, second;
    uint64_t a = RunPile(0, &first);
    uint64_t b = RunPile(0, &second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::count(first.begin(), first.end(), "Zone"), 1) << "the runner passed the zone";
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& n) {
        return n.starts_with("Crate");
    })) << "and ran into crates";
    EXPECT_NE(RunPile(1e-3f), a) << "the hash sees a millimetre";
}

TEST_F(PhysicsWorldTest, WhileTimeStandsStillTheChangeJournalStaysShort) {
    // Paused: no fixed steps, while a second follower reads the journal every frame and the game
    // keeps moving a few things. The physics world reads it every frame all the same.
    Harness h;
    h.LoadSceneJson(Scene({Box("A", {0, 0, 0}, {1, 1, 1}), Box("B", {3, 0, 0}, {1, 1, 1})}));
    Engine& e = h.GetEngine();
    ChangeJournal::Reader renderer = e.Changes().Open();
    e.GetTime().timeScale = 0;
    std::vector<Transform*> seen;
    for (int frame = 0; frame < 200; ++frame) {
        // Two moves a frame make 400 over the loop; with the limit of 4 below, entries cannot be
        // piling up until a fixed step comes.
        h.Find("A").GetTransform().SetPosition({0, float(frame), 0});
        h.Find("B").GetTransform().SetPosition({3, float(frame), 0});
        h.Step();
        e.Changes().Read(renderer, seen);
    }
    EXPECT_LE(e.Changes().Size(), 4u);
    e.Changes().Close(renderer);
    // And the moves made while paused are in the world when it looks.
    e.GetTime().timeScale = 1;
    RaycastHit hit;
    // No step has run since the pause ended, so the query itself has to know the last move. A
    // stopped at y = 199, which puts its top at 199.5, 50.5 below the ray's start.
    EXPECT_TRUE(PhysicsWorld::Of(e).Raycast({0, 250, 0}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 199.5f, 1e-3f);
}

}  // namespace
}  // namespace qb::test
