#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace qb::test {
namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPhysicsTestComponents(); }
    void Load(const std::vector<std::string>& objects) {
        h.LoadSceneJson(Scene(objects));
        world = &PhysicsWorld::Of(h.GetEngine());
    }
    Collider* ColliderOf(const std::string& path) { return h.Find(path).GetComponent<Collider>(); }
    /// The name of the first collider along the ray, "" for none.
    std::string First(Vec3 origin, Vec3 direction, float maxDistance, QueryFilter filter = {}) {
        RaycastHit hit;
        if (!world->Raycast(origin, direction, maxDistance, hit, filter)) return "";
        // A hit whose collider reference is empty must not look like a miss, so it gets a name
        // that none of these scenes use.
        return hit.collider ? hit.collider->GetGameObject().Name() : "(gone)";
    }
    std::vector<std::string> Names(const std::vector<Ref<Collider>>& colliders) {
        std::vector<std::string> out;
        for (const Ref<Collider>& c : colliders) out.push_back(c ? c->GetGameObject().Name() : "(gone)");
        return out;
    }

    Harness h;
    PhysicsWorld* world = nullptr;
};

// Along +z from the origin: a box behind, a trigger, a near and a far box.
const std::vector<std::string> LANE = {
    Box("Behind", {0, 0, -5}, {1, 1, 1}),
    R"({"name": "Gate", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "isTrigger": true}]})",
    Box("Near", {0, 0, 5}, {1, 1, 1}),
    Box("Far", {0, 0, 10}, {1, 1, 1}),
};

TEST_F(QueryTest, ARayMeetsTheFirstColliderAheadWithinItsDistance) {
    Load(LANE);
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float maxDistance;
        bool triggers;
        std::string expected;
    };
    // Unit boxes put the faces met from the origin at 2.5 for Gate, 4.5 for Near, 9.5 for Far and
    // -4.5 for Behind. So 4.49 falls short of Near and 4.51 reaches it, while backwards 4 is too
    // short and 5 is enough. The last case starts 0.1 before Near and has no length to cross that
    // gap.
    const Case cases[] = {
        {"the nearer of two", {0, 0, 0}, {0, 0, 1}, 100, false, "Near"},
        {"direction need not be unit", {0, 0, 0}, {0, 0, 7}, 100, false, "Near"},
        {"just short of it", {0, 0, 0}, {0, 0, 1}, 4.49f, false, ""},
        {"just reaching it", {0, 0, 0}, {0, 0, 1}, 4.51f, false, "Near"},
        {"nothing behind the origin", {0, 0, 0}, {0, 0, -1}, 4, false, ""},
        {"backwards, far enough", {0, 0, 0}, {0, 0, -1}, 5, false, "Behind"},
        {"triggers on request", {0, 0, 0}, {0, 0, 1}, 100, true, "Gate"},
        {"past the near one", {0, 0, 6}, {0, 0, 1}, 100, false, "Far"},
        {"not the one it starts inside", {0, 0, 5}, {0, 0, 1}, 100, false, "Far"},
        {"beside them all", {2, 0, 0}, {0, 0, 1}, 100, true, ""},
        {"infinitely far", {0, 0, 6}, {0, 0, 1}, INFINITY, false, "Far"},
        {"no direction", {0, 0, 0}, {0, 0, 0}, 100, false, ""},
        {"no distance", {0, 0, 4.4f}, {0, 0, 1}, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueryFilter filter;
        filter.triggers = c.triggers;
        EXPECT_EQ(First(c.origin, c.direction, c.maxDistance, filter), c.expected);
    }
}

TEST_F(QueryTest, AHitTellsTheColliderPointNormalAndDistance) {
    Load(LANE);
    RaycastHit hit;
    // An origin off the axis tells the point hit from the centre of the face: x and y must come
    // back as 0.2 and 0.1.
    ASSERT_TRUE(world->Raycast({0.2f, 0.1f, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.collider.Get(), ColliderOf("Near"));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 0.2f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.1f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f) << hit.normal;

    // From above, onto the top face of the far box.
    ASSERT_TRUE(world->Raycast({0, 5, 10}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.collider.Get(), ColliderOf("Far"));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f) << hit.normal;
}

TEST_F(QueryTest, RaycastAllListsEveryColliderNearestFirst) {
    Load(LANE);
    auto names = [&](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const RaycastHit& hit : hits) out.push_back(hit.collider->GetGameObject().Name());
        return out;
    };
    EXPECT_EQ(names(world->RaycastAll({0, 0, -20}, {0, 0, 1}, 100)),
              (std::vector<std::string>{"Behind", "Near", "Far"}));
    QueryFilter triggers;
    triggers.triggers = true;
    EXPECT_EQ(names(world->RaycastAll({0, 0, 20}, {0, 0, -1}, 100, triggers)),
              (std::vector<std::string>{"Far", "Near", "Gate", "Behind"}));
    EXPECT_EQ(names(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 7, triggers)),
              (std::vector<std::string>{"Gate", "Near"}));
    std::vector<RaycastHit> hits = world->RaycastAll({0, 0, -20}, {0, 0, 1}, 100);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[1].distance, 24.5f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 29.5f, 1e-3f);
}

TEST_F(QueryTest, QueriesSeeWhatMovedOrArrivedThisFrame) {
    Load(LANE);
    // Stepping first puts the scene in the world at its old poses, which the later queries must
    // not go by.
    h.Step(2);
    ASSERT_EQ(First({0, 0, 0}, {0, 0, 1}, 100), "Near");
    // Put in the way by the game, with no step since: the query brings it in first.
    h.Find("Far").GetTransform().SetPosition({0, 0, 2});
    EXPECT_EQ(First({0, 0, 0}, {0, 0, 1}, 100), "Far");
    // Moved by a parent.
    GameObject& holder = h.GetEngine().CreateObject("Holder");
    h.Find("Far").GetTransform().SetParent(&holder.GetTransform());
    // Far's own local position is not written here; its parent moves, and the world must still
    // notice that Far has left the lane.
    holder.GetTransform().SetPosition({5, 0, 0});
    EXPECT_EQ(First({0, 0, 0}, {0, 0, 1}, 100), "Near");
    // Made this frame, and edited this frame.
    GameObject& wall = h.GetEngine().CreateObject("Wall");
    wall.GetTransform().SetPosition({0, 0, 1.5f});
    wall.AddComponent<BoxCollider>();
    EXPECT_EQ(First({0, 0, 0}, {0, 0, 1}, 100), "Wall");
    // With no step in between, the edit of a plain field has to be found by the query; the default
    // filter then passes over Wall.
    wall.GetComponent<BoxCollider>()->isTrigger = true;
    EXPECT_EQ(First({0, 0, 0}, {0, 0, 1}, 100), "Near");
    // Asking for triggers next makes the check strict: Wall, now a trigger with its face at z = 1,
    // would come before Gate at 2.5 if it were still in the world.
    wall.GetComponent<BoxCollider>()->SetEnabled(false);
    QueryFilter triggers;
    triggers.triggers = true;
    EXPECT_EQ(First({0, 0, 0}, {0, 0, 1}, 100, triggers), "Gate");
}

TEST_F(QueryTest, ARayHitsThePartOfABodyItMeets) {
    // A body of three boxes side by side along x; a box of its own on the body's object too.
    Load({R"({"name": "Piece", "position": [0, 0, 5], "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "isKinematic": true}], "children": [
            {"name": "Left", "position": [-2, 0, 0], "components": [{"type": "BoxCollider"}]},
            {"name": "Right", "position": [2, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 3]}]}]})"});
    struct Case {
        float x;
        std::string part;
        float distance;
    };
    for (const Case& c :
         {Case{-2, "Left", 4.5f}, Case{0, "Piece", 4.5f}, Case{2, "Right", 3.5f}, Case{1, "", 0}}) {
        SCOPED_TRACE(c.x);
        RaycastHit hit;
        bool found = world->Raycast({c.x, 0, 0}, {0, 0, 1}, 100, hit);
        EXPECT_EQ(found, !c.part.empty());
        if (!found) continue;
        EXPECT_EQ(hit.collider->GetGameObject().Name(), c.part);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
    // The same once the body is dynamic and has fallen a little.
    h.Find("Piece").GetComponent<Rigidbody>()->isKinematic = false;
    h.Step(20);
    const float y = h.Find("Piece").GetTransform().Position().y;
    ASSERT_LT(y, -0.1f);
    EXPECT_EQ(First({2, y, 0}, {0, 0, 1}, 100), "Right");
    EXPECT_EQ(First({-2, y, 0}, {0, 0, 1}, 100), "Left");
}

TEST_F(QueryTest, ARayMeetsAControllersCapsuleAndCanLookPastAnObjectsOwnColliders) {
    Load({Box("Floor", {0, -0.5f, 5}, {10, 1, 20}), Runner({0, 0, 5}, {}),
          R"({"name": "Ahead", "position": [0, 1, 10], "components": [{"type": "BoxCollider"}]})"});
    h.Find("Runner").GetComponent<Walker>()->walking = false;
    GameObject& brick = h.GetEngine().CreateObject("Brick", &h.Find("Runner").GetTransform());
    brick.GetTransform().SetLocalPosition({0, 1, 0.8f});
    brick.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(First({0, 1, 0}, {0, 0, 1}, 100), "Runner") << "the capsule, radius 0.5 at z 5";
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    QueryFilter past;
    past.ignore = &h.Find("Runner");
    EXPECT_EQ(First({0, 1, 0}, {0, 0, 1}, 100, past), "Ahead")
        << "neither the capsule nor the brick it carries";
    EXPECT_EQ(First({0, 1, 5.52f}, {0, 0, 1}, 100), "Brick") << "carried, but not ignored by default";
    // Carried along by moves (which leave it for later), it is where the next query looks.
    h.Find("Runner").GetComponent<CharacterController>()->Move({0, 0, 0.5f});
    h.Find("Runner").GetComponent<CharacterController>()->Move({0, 0, 0.5f});
    EXPECT_EQ(First({0, 1, 6.52f}, {0, 0, 1}, 100), "Brick");
}

TEST_F(QueryTest, OverlapBoxFindsWhatItOverlapsAndNothingElse) {
    // A row of unit boxes at x = 0, 1.5, 3, 4.5 (gaps of 0.5) and a trigger above the second.
    Load(
        {Box("A", {0, 0, 0}, {1, 1, 1}), Box("B", {1.5f, 0, 0}, {1, 1, 1}), Box("C", {3, 0, 0}, {1, 1, 1}),
         Box("D", {4.5f, 0, 0}, {1, 1, 1}),
         R"({"name": "Zone", "position": [1.5, 1.5, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]})"});
    struct Case {
        const char* what;
        Vec3 center, halfExtents, euler;
        bool triggers;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"across the gap between A and B", {0.75f, 0, 0}, {0.4f, 0.2f, 0.2f}, {}, false, {"A", "B"}},
        {"in a gap only", {0.75f, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, false, {}},
        {"long along z, in the gap", {0.75f, 0, 0}, {0.1f, 0.1f, 0.4f}, {}, false, {}},
        {"the same turned along x", {0.75f, 0, 0}, {0.1f, 0.1f, 0.4f}, {0, 90, 0}, false, {"A", "B"}},
        {"a hair short of both", {0.75f, 0, 0}, {0.245f, 0.2f, 0.2f}, {}, false, {}},
        {"a hair into both", {0.75f, 0, 0}, {0.255f, 0.2f, 0.2f}, {}, false, {"A", "B"}},
        {"three of four, in arrival order", {3.0f, 0, 0}, {2.0f, 0.2f, 0.2f}, {}, false, {"B", "C", "D"}},
        {"the trigger only when asked", {1.5f, 0.75f, 0}, {0.2f, 0.5f, 0.2f}, {}, false, {"B"}},
        {"the trigger when asked", {1.5f, 0.75f, 0}, {0.2f, 0.5f, 0.2f}, {}, true, {"B", "Zone"}},
        {"above everything", {0, 3, 0}, {10, 0.5f, 10}, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueryFilter filter;
        filter.triggers = c.triggers;
        EXPECT_EQ(Names(world->OverlapBox(c.center, c.halfExtents, Quat::Euler(c.euler), filter)),
                  c.expected);
    }
}

TEST_F(QueryTest, ACourseOfManyStaticsIsFoundWhereverItStandsAfterItsTreeIsSorted) {
    // Enough at once for the broadphase's tree of resting objects to be sorted anew.
    std::vector<std::string> course;
    for (int i = 0; i < 400; ++i)
        course.push_back(Box("Tile" + std::to_string(i),
                             {static_cast<float>(i % 20), 0, static_cast<float>(i / 20)},
                             {0.9f, 0.2f, 0.9f}));
    Load(course);
    h.Step(5);
    for (int i : {0, 19, 137, 250, 399})
        EXPECT_EQ(First({static_cast<float>(i % 20), 5, static_cast<float>(i / 20)}, {0, -1, 0}, 10),
                  "Tile" + std::to_string(i));
    // One joining and one leaving afterwards are seen as the others are.
    GameObject& late = h.GetEngine().CreateObject("Late");
    late.GetTransform().SetPosition({30, 0, 0});
    late.AddComponent<BoxCollider>();
    h.GetEngine().Destroy(h.Find("Tile137"));
    h.Step(5);
    EXPECT_EQ(First({30, 5, 0}, {0, -1, 0}, 10), "Late");
    EXPECT_EQ(First({137 % 20, 5, 137 / 20}, {0, -1, 0}, 10), "");
    EXPECT_EQ(world->ObjectCount(), 400);
}

TEST_F(QueryTest, TheStaticQueriesAskTheRunningEngine) {
    Load(LANE);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.collider.Get(), ColliderOf("Near"));
    // Near and Far; Behind is at the back of the ray and Gate is a trigger, left out by default.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100).size(), 2u);
    EXPECT_EQ(Names(Physics::OverlapBox({0, 0, 5}, {0.1f, 0.1f, 0.1f})), (std::vector<std::string>{"Near"}));

    // The first harness is still alive here, so this checks that the static queries turn to the
    // engine started last; asking the first would find Near.
    Harness empty;
    empty.LoadSceneJson(R"({"objects": [{"name": "Plain"}]})");
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit)) << "a world without physics meets nothing";
    EXPECT_EQ(PhysicsWorld::Of(empty.GetEngine()).ObjectCount(), 0) << "and the query put nothing in it";
}

}  // namespace
}  // namespace qb::test
