// The carried stack: pick-ups, bricks spent on building, knocked off by a hit, released at the end.
#include "platform/render/mesh_renderer.h"
#include "runner/stack_fixture.h"

namespace qb::test {
namespace {

// A carried brick is held still by being kinematic without gravity, blocks nothing because its box
// is a trigger, and follows the runner as its child. A missing body or box gives false.
bool Carried(const GameObject& brick, const MainCharacter& runner) {
    const Rigidbody* body = brick.GetComponent<Rigidbody>();
    const BoxCollider* box = brick.GetComponent<BoxCollider>();
    return body && body->isKinematic && !body->useGravity && box && box->isTrigger &&
           brick.GetTransform().IsChildOf(runner.GetTransform());
}

// Each property is the reverse of Carried, and the brick has no parent at all. A brick that was
// switched over just in part satisfies neither function.
bool Released(const GameObject& brick) {
    const Rigidbody* body = brick.GetComponent<Rigidbody>();
    const BoxCollider* box = brick.GetComponent<BoxCollider>();
    return body && !body->isKinematic && body->useGravity && box && !box->isTrigger &&
           brick.GetTransform().Parent() == nullptr;
}

using BrickStackTest = StackTest;

TEST_F(BrickStackTest, TheFirstPickUpShowsTheBaseBrickAndEachNextOneStacksACopyOneBrickHigher) {
    MainCharacter& r = Ready();
    // The list already holds the hidden base brick while nothing is carried, so its size is 1 both
    // for no brick and for one brick; picked tells them apart.
    Ref<GameObject> base = r.bricks[0];
    ASSERT_FALSE(base->ActiveSelf());
    // Taken before the first pick-up: showing the base brick adds no child, and the two copies
    // after it add one each.
    size_t children = r.GetTransform().ChildCount();

    r.AddBrick();
    EXPECT_EQ(r.picked, 1);
    ASSERT_EQ(r.bricks.size(), 1u);
    EXPECT_TRUE(base->ActiveSelf());
    EXPECT_EQ(r.GetTransform().ChildCount(), children);

    r.AddBrick();
    r.AddBrick();
    EXPECT_EQ(r.picked, 3);
    ASSERT_EQ(r.bricks.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Transform& below = r.bricks[i - 1]->GetTransform();
        const Transform& brick = r.bricks[i]->GetTransform();
        EXPECT_NE(r.bricks[i], r.bricks[i - 1]);
        EXPECT_EQ(brick.Parent(), &r.GetTransform());
        EXPECT_TRUE(r.bricks[i]->ActiveSelf());
        EXPECT_TRUE(Carried(*r.bricks[i], r));
        // Each brick is measured from the one below it, so the third ends up 2 x 0.076874994,
        // about 0.15375, above the base.
        EXPECT_NEAR(brick.Position().y - below.Position().y, 0.076874994f, 1e-6f);
        EXPECT_NEAR(brick.Position().x, below.Position().x, 1e-6f);
        EXPECT_NEAR(brick.Position().z, below.Position().z, 1e-6f);
        EXPECT_NEAR(brick.LocalScale().x, below.LocalScale().x, 1e-6f);
        EXPECT_NEAR(brick.LocalScale().y, below.LocalScale().y, 1e-6f);
        // Compares what the rotations do to a vector, because a quaternion and its negative stand
        // for the same rotation although their components differ.
        EXPECT_NEAR(Distance(brick.Rotation() * Vec3{1, 2, 3}, below.Rotation() * Vec3{1, 2, 3}), 0, 1e-5f);
    }
    EXPECT_EQ(r.GetTransform().ChildCount(), children + 2);
}

TEST_F(BrickStackTest, SpendingTheLastBrickHidesTheBaseBrick) {
    MainCharacter& r = Ready();
    Carry(1);
    r.DeleteBrick();
    EXPECT_EQ(r.picked, 0);
    // The base brick keeps its place in the list, where the next pick-up finds it.
    ASSERT_EQ(r.bricks.size(), 1u);
    EXPECT_FALSE(r.bricks[0]->ActiveSelf());

    // Nothing left to spend: nothing changes.
    r.DeleteBrick();
    EXPECT_EQ(r.picked, 0);
    EXPECT_EQ(r.bricks.size(), 1u);
}

TEST_F(BrickStackTest, SpendingABrickHidesTheTopCopyAndKeepsItInTheScene) {
    MainCharacter& r = Ready();
    Carry(3);
    // Held separately because DeleteBrick takes the brick out of the list.
    Ref<GameObject> top = r.bricks[2];
    r.DeleteBrick();
    EXPECT_EQ(r.picked, 2);
    ASSERT_EQ(r.bricks.size(), 2u);
    EXPECT_FALSE(top->ActiveSelf());
    EXPECT_TRUE(r.bricks[1]->ActiveSelf());
    EXPECT_TRUE(r.bricks[0]->ActiveSelf());
    Step(5);
    // A Ref turns false once its object is destroyed, so after five frames this shows the brick
    // was merely hidden.
    EXPECT_TRUE(top);
}

/// Which carried bricks are drawn see-through, bottom up.
std::vector<bool> SeeThrough(const MainCharacter& r) {
    std::vector<bool> out;
    for (int i = 0; i < r.picked && static_cast<size_t>(i) < r.bricks.size(); ++i)
        out.push_back(r.bricks[static_cast<size_t>(i)]->GetComponent<Renderer>()->SeeThrough());
    return out;
}

TEST_F(BrickStackTest, BricksAboveTheHeadAreSeeThroughButTheTopOneWhateverTheStackDoes) {
    MainCharacter& r = Ready();
    Carry(6);
    EXPECT_EQ(SeeThrough(r), std::vector<bool>(6, false)) << "all below the head";
    Carry(3);
    EXPECT_EQ(SeeThrough(r),
              (std::vector<bool>{false, false, false, false, false, false, true, true, false}));
    r.DeleteBrick();
    EXPECT_EQ(SeeThrough(r), (std::vector<bool>{false, false, false, false, false, false, true, false}))
        << "spent from the top: the new top shows";
    Carry(4);
    r.DropFiveBricks();
    EXPECT_EQ(SeeThrough(r), std::vector<bool>(3, false)) << "knocked off from the top";
    Carry(6);
    std::vector<Ref<GameObject>> carried = r.bricks;
    r.DropBricks();
    for (const Ref<GameObject>& b : carried) {
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->GetComponent<Renderer>()->SeeThrough()) << "released bricks fly solid";
    }
}

struct HitCase {
    int carried;
    // Bricks that stay: the carried ones less nine, but not below zero, so 12 leaves 3, 10 leaves
    // 1, and 9 or fewer leave 0.
    int left;
};

class BrickStackHitTest : public StackTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(BrickStackHitTest, AHitKnocksOffUpToNineBricksFromTheTopAndDestroysThem1_2sLater) {
    MainCharacter& r = Ready();
    Carry(GetParam().carried);
    // A copy of the list, since the hit shortens the runner's own one.
    std::vector<Ref<GameObject>> before = r.bricks;
    r.DropFiveBricks();

    int left = GetParam().left;
    // A hit with nothing carried still drops the hidden base brick, and picked goes to -1. That
    // value marks a runner without a base brick from an empty-handed one.
    EXPECT_EQ(r.picked, left == 0 && GetParam().carried == 0 ? -1 : left);
    ASSERT_EQ(r.bricks.size(), static_cast<size_t>(left));
    for (int i = 0; i < left; ++i) {
        EXPECT_EQ(r.bricks[i], before[i]);
        EXPECT_TRUE(Carried(*r.bricks[i], r)) << i;
    }
    // Bricks leave from the top, which is the end of the list: with 12 carried these are indices 3
    // to 11. With none carried it is the base brick alone, so the list is never empty.
    std::vector<Ref<GameObject>> dropped(before.begin() + left, before.end());
    ASSERT_FALSE(dropped.empty());
    for (const Ref<GameObject>& brick : dropped) EXPECT_TRUE(Released(*brick));

    double dropTime = Time::Now();
    // Stops on the last frame before the 1.2 s are over; the single step further down crosses that
    // time.
    StepToJustBefore(dropTime + 1.2);
    for (const Ref<GameObject>& brick : dropped) EXPECT_TRUE(brick);
    Step();
    for (const Ref<GameObject>& brick : dropped) EXPECT_FALSE(brick);
    for (int i = 0; i < left; ++i) EXPECT_TRUE(r.bricks[i]);
}

INSTANTIATE_TEST_SUITE_P(Carried, BrickStackHitTest,
                         ::testing::Values(HitCase{12, 3}, HitCase{10, 1}, HitCase{9, 0}, HitCase{4, 0},
                                           HitCase{0, 0}),
                         [](const auto& info) { return std::to_string(info.param.carried) + "Bricks"; });

class BrickStackDropTest : public StackTest, public ::testing::WithParamInterface<float> {};

// The headings of 90 and -90 degrees matter most: a push along the runner's own forward direction
// would show up in x instead of z.
TEST_P(BrickStackDropTest, ReleasedBricksFallAndArePushedAlongWorldZWhateverTheHeading) {
    MainCharacter& r = Ready();
    game->h.Find("Runner").GetTransform().SetEulerAngles({0, GetParam(), 0});
    Carry(5);
    std::vector<Ref<GameObject>> before = r.bricks;
    std::vector<Vec3> start;
    for (const Ref<GameObject>& brick : before) start.push_back(brick->GetTransform().Position());

    // Out of the way: facing +z the runner's own capsule stops the push at its back.
    r.controller->SetEnabled(false);
    r.DropBricks();
    // Unlike DropFiveBricks, this lets go of the bricks without removing them from the count or
    // the list.
    EXPECT_EQ(r.picked, 5);
    EXPECT_EQ(r.bricks, before);
    for (const Ref<GameObject>& brick : before) EXPECT_TRUE(Released(*brick));

    Step(12);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(before[i]);
        Vec3 moved = before[i]->GetTransform().Position() - start[i];
        EXPECT_GT(moved.z, 0.05f);
        EXPECT_NEAR(moved.x, 0, 0.02f);
        EXPECT_LT(moved.y, -0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heading, BrickStackDropTest, ::testing::Values(0.0f, 90.0f, -90.0f));

// After the desktop hit key has knocked off everything, the runner lives on and picks up again.
struct RestartCase {
    const char* name;
    int carried;  // when the hit comes
    float wait;   // from the hit to the next pick-up: the knocked-off base brick is gone after 1.2 s
};

class BrickStackRestartTest : public StackTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(BrickStackRestartTest, APickUpAfterTheWholeStackWasKnockedOffStartsANewStack) {
    MainCharacter& r = Ready(3);
    Vec3 baseSpot = r.bricks[0]->GetTransform().LocalPosition();
    Ref<GameObject> knockedOff = r.bricks[0];
    Carry(GetParam().carried);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        r.DropFiveBricks();
        ASSERT_TRUE(r.bricks.empty());
        game->WaitSeconds(GetParam().wait);

        r.AddBrick();
        r.AddBrick();
        EXPECT_EQ(r.picked, 2);
        ASSERT_EQ(r.bricks.size(), 2u);
        GameObject& base = *r.bricks[0];
        EXPECT_NE(r.bricks[0], knockedOff);
        EXPECT_TRUE(base.ActiveSelf());
        EXPECT_TRUE(Carried(base, r));
        EXPECT_NEAR(Distance(base.GetTransform().LocalPosition(), baseSpot), 0, 1e-5f);
        MeshRenderer* look = base.GetComponent<MeshRenderer>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->Materials().at(0)->Path(), "Material/Bricks/Ice") << "brick skin 3, ice";
        EXPECT_NEAR(r.bricks[1]->GetTransform().Position().y - base.GetTransform().Position().y, 0.076874994f,
                    1e-6f);
        knockedOff = r.bricks[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Hits, BrickStackRestartTest,
                         ::testing::Values(RestartCase{"EmptyHandedAtOnce", 0, 0},
                                           RestartCase{"EmptyHandedLater", 0, 1.5f},
                                           RestartCase{"ThreeBricksAtOnce", 3, 0},
                                           RestartCase{"ThreeBricksLater", 3, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// In the restart test a pick-up has to provide a new base brick because the list is empty. Here
// the list holds one again, so the pick-up must use that object and not make another.
TEST_F(BrickStackTest, APickUpAfterTheSkinWasChosenAgainUsesTheChosenSkinObjectItself) {
    MainCharacter& r = Ready(3);
    r.DropFiveBricks();
    ASSERT_EQ(r.picked, -1);
    // What the skin choice does meanwhile: the chosen skin's object becomes the base brick.
    game->Gm().currentBrick = 5;
    r.bricks = {r.brickSkins[5]};

    r.AddBrick();
    // A single pick-up takes the count from -1 straight to 1.
    EXPECT_EQ(r.picked, 1);
    ASSERT_EQ(r.bricks.size(), 1u);
    EXPECT_EQ(r.bricks[0], r.brickSkins[5]);
    EXPECT_TRUE(r.bricks[0]->ActiveSelf());
    EXPECT_TRUE(Carried(*r.bricks[0], r));
}

}  // namespace
}  // namespace qb::test
