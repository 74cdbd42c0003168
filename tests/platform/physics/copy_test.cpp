#include <gtest/gtest.h>

#include <cstring>

#include "physics_fixture.h"
#include "platform/physics/detail/world_state.h"

namespace qb::test {
namespace {

using detail::WorldAccess;

class CopyTest : public ::testing::Test {
protected:
    // The scenes may name TestWalker and TestRecorder, so both types must be registered before a
    // scene is loaded.
    void SetUp() override { RegisterPhysicsTestComponents(); }
    Harness h;
};

/// The bytes of a reflected field (the physics components have flags, numbers and vectors only).
std::string FieldBytes(const FieldInfo& f, Component& c) {
    size_t size = 0;
    switch (f.kind) {
        case FieldKind::Bool:
            size = sizeof(bool);
            break;
        case FieldKind::Float:
            size = sizeof(float);
            break;
        case FieldKind::Vec3:
            size = sizeof(Vec3);
            break;
        default:
            ADD_FAILURE() << "unexpected kind of field " << f.name;
            return {};
    }
    return std::string(static_cast<const char*>(f.address(c)), size);
}

/// Every reflected field of the copy equals the original's, and every one was set away from its
/// default, so that a field the copy dropped would show.
template <class T>
void ExpectSameSettings(T& original, T& copy) {
    T fresh;
    const ComponentType& type = ComponentType::Of<T>();
    // With no fields the loop below would pass without comparing anything.
    ASSERT_FALSE(type.fields.empty());
    for (const FieldInfo& f : type.fields) {
        SCOPED_TRACE(f.name);
        EXPECT_NE(FieldBytes(f, original), FieldBytes(f, fresh)) << "the test must set this field";
        EXPECT_EQ(FieldBytes(f, copy), FieldBytes(f, original));
    }
    EXPECT_EQ(copy.IsEnabled(), original.IsEnabled());
}

TEST_F(CopyTest, ACopiedBrickKeepsEverySettingAndNoneOfTheOriginalsWorld) {
    h.LoadSceneJson(Scene({R"({"name": "Brick", "position": [0, 2, 0], "components": [
        {"type": "BoxCollider", "center": [0.1, 0.2, 0.3], "size": [0.5, 0.2, 0.3], "isTrigger": true},
        {"type": "Rigidbody", "mass": 2.5, "drag": 0.3, "angularDrag": 0.7, "useGravity": false,
         "isKinematic": true, "freezeRotation": true, "velocity": [1, 2, 3]}]})",
                           Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Runner({0, 0.1f, 0}, {0, -1, 1})}));
    h.Step(3);
    GameObject& brick = h.Find("Brick");
    brick.GetComponent<Rigidbody>()->AddForce({0, 0, 25});  // pending until the next step
    brick.GetComponent<Rigidbody>()->velocity = {1, 2, 3};  // a kinematic body's was cleared
    GameObject& runner = h.Find("Runner");
    CharacterController& cc = *runner.GetComponent<CharacterController>();
    cc.radius = 0.4f;
    // Height 1.8 with the centre at 0.9 keeps the bottom of the capsule at the feet, 0.9 - 1.8 / 2
    // = 0, so the downward move still finds the floor.
    cc.height = 1.8f;
    cc.stepOffset = 0.2f;
    cc.slopeLimit = 30;
    cc.skinWidth = 0.05f;
    cc.center = {0, 0.9f, 0};
    cc.Move({0, -0.1f, 0.1f});
    ASSERT_TRUE(cc.IsGrounded());

    // No step may run between copying and the checks: it would spend the pending force and let the
    // copied runner walk.
    GameObject& brickCopy = Instantiate(brick);
    GameObject& runnerCopy = Instantiate(runner);
    auto& box = *brick.GetComponent<BoxCollider>();
    auto& boxCopy = *brickCopy.GetComponent<BoxCollider>();
    auto& rb = *brick.GetComponent<Rigidbody>();
    auto& rbCopy = *brickCopy.GetComponent<Rigidbody>();
    auto& ccCopy = *runnerCopy.GetComponent<CharacterController>();
    ExpectSameSettings(box, boxCopy);
    ExpectSameSettings(rb, rbCopy);
    ExpectSameSettings(cc, ccCopy);

    // Each copy has a place of its own, and nothing of the original's moves or forces.
    EXPECT_NE(WorldAccess::EntryOf(boxCopy), nullptr);
    EXPECT_NE(WorldAccess::EntryOf(boxCopy), WorldAccess::EntryOf(box));
    EXPECT_NE(WorldAccess::StateOf(rbCopy), nullptr);
    EXPECT_NE(WorldAccess::StateOf(rbCopy), WorldAccess::StateOf(rb));
    EXPECT_EQ(WorldAccess::PendingForce(rbCopy), Vec3{});
    EXPECT_EQ(WorldAccess::PendingForce(rb), (Vec3{0, 0, 25}));
    EXPECT_NE(WorldAccess::EntryOf(ccCopy), WorldAccess::EntryOf(cc));
    EXPECT_FALSE(ccCopy.IsGrounded()) << "a copy has not moved yet";
    EXPECT_EQ(ccCopy.LastMoveFlags(), CollisionFlags::None);
}

TEST_F(CopyTest, ACopiedBrickFallsOnItsOwnOnceTheOriginalIsGone) {
    // A dynamic brick whose box sits off its origin: it rests with its origin on the floor.
    h.LoadSceneJson(Scene(
        {Box("Floor", {0, -0.5f, 0}, {20, 1, 20}), R"({"name": "Brick", "position": [0, 3, 0], "components": [
        {"type": "BoxCollider", "center": [0, 0.1, 0], "size": [0.5, 0.2, 0.3]},
        {"type": "Rigidbody", "mass": 2.5, "drag": 0.3, "angularDrag": 0.7, "freezeRotation": true}]})"}));
    h.Step(10);
    GameObject& brick = h.Find("Brick");
    const float falling = brick.GetComponent<Rigidbody>()->velocity.Get().y;
    ASSERT_LT(falling, -1);
    GameObject& copy = Instantiate(brick);
    copy.GetTransform().SetPosition({3, 3, 0});
    PhysicsWorld& world = PhysicsWorld::Of(h.GetEngine());
    h.Step();
    const int objects = world.ObjectCount();
    Destroy(brick);
    h.Step();
    EXPECT_EQ(world.ObjectCount(), objects - 1);
    Rigidbody& rb = *copy.GetComponent<Rigidbody>();
    EXPECT_LT(rb.velocity.Get().y, 0) << "still falling";
    h.Step(60 * 3);
    EXPECT_NEAR(copy.GetTransform().Position().y, 0, 0.01f) << "on the floor, by its own box";
    EXPECT_NEAR(copy.GetTransform().Position().x, 3, 0.01f);
    EXPECT_TRUE(rb.IsSleeping());
}

}  // namespace
}  // namespace qb::test
