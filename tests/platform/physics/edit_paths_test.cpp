// Every way a setting or a pose is changed reaches the physics world and the renderer at the next
// step: written by code, by a scene file's loader, through a prefab instance's override, by a clip.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/anim/clip_player.h"
#include "platform/physics/detail/world_state.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "support/harness.h"

namespace qb {
namespace {

using detail::WorldAccess;

struct Crate {
    GameObject* object = nullptr;
    BoxCollider* box = nullptr;
    Rigidbody* body = nullptr;
    MeshRenderer* renderer = nullptr;
    ClipPlayer* clips = nullptr;
    CharacterController* controller = nullptr;

    const detail::ColliderState& Collider() const {
        return *static_cast<const detail::ColliderState*>(WorldAccess::EntryOf(*box));
    }
    const detail::BodyState& Body() const { return *WorldAccess::StateOf(*body); }
    /// The half extents the Bullet side was built with: as a part of the body's shape, or alone.
    Vec3 HalfExtents() const {
        const detail::ColliderState& cs = Collider();
        if (!cs.part) return cs.halfExtents;
        for (size_t i = 0; i < cs.body->parts.size(); ++i)
            if (cs.body->parts[i] == &cs && i < cs.body->builtPoses.size())
                return cs.body->builtPoses[i].halfExtents;
        return {};
    }
    const detail::ControllerState& Controller() const {
        return *static_cast<const detail::ControllerState*>(WorldAccess::EntryOf(*controller));
    }
};

class EditPathsTest : public ::testing::Test {
protected:
    EditPathsTest() {
        // One fixed step a frame, so "the next frame" is "the next step".
        h.Driver().SetFrameTime(Time::fixedDeltaTime);
        h.AddResource("Prefabs/Crate.json", R"({"name": "Crate", "components": [
            {"type": "BoxCollider", "size": [1, 1, 1]},
            {"type": "Rigidbody", "useGravity": false},
            {"type": "MeshRenderer", "mesh": "Cube"},
            {"type": "ClipPlayer"}]})");
        h.LoadSceneJson(R"({"objects": [
            {"name": "Crate", "prefab": "Prefabs/Crate", "position": [0, 5, 0],
             "overrides": {"": {"components": {"BoxCollider": {"size": [2, 2, 2]},
                                               "MeshRenderer": {"mesh": "Quad"}}}}},
            {"name": "Walker", "position": [10, 0, 0], "components": [{"type": "CharacterController"}]}]})");
        GameObject& o = h.Find("Crate");
        crate.object = &o;
        crate.box = o.GetComponent<BoxCollider>();
        crate.body = o.GetComponent<Rigidbody>();
        crate.renderer = o.GetComponent<MeshRenderer>();
        crate.clips = o.GetComponent<ClipPlayer>();
        crate.controller = h.Find("Walker").GetComponent<CharacterController>();
        h.Step(2);
    }
    const DrawRecord& Drawn() {
        const DrawRecord* d = RenderSystem::Of(h.GetEngine()).Recorder()->Drawn(*crate.renderer);
        EXPECT_NE(d, nullptr);
        static const DrawRecord none;
        return d ? *d : none;
    }

    test::Harness h;
    Crate crate;
};

TEST_F(EditPathsTest, EveryEditReachesThePhysicsAndTheRendererAtTheNextStep) {
    struct Case {
        const char* path;
        std::function<void(Crate&)> edit;
        std::function<void(const Crate&, const DrawRecord&)> check;
    };
    const Case cases[] = {
        {"a scene override (the instance's size and mesh, at load)", [](Crate&) {},
         [](const Crate& c, const DrawRecord& d) {
             EXPECT_EQ(c.HalfExtents(), (Vec3{1, 1, 1}));
             EXPECT_EQ(d.mesh, "Quad");
         }},
        {"code: a box's size",
         [](Crate& c) {
             c.box->size = {4, 2, 2};
         },
         [](const Crate& c, const DrawRecord&) {
             EXPECT_EQ(c.HalfExtents(), (Vec3{2, 1, 1}));
         }},
        {"code: a size written and written back in one frame",
         [](Crate& c) {
             c.box->size = {4, 2, 2};
             c.box->size = {2, 2, 2};
         },
         [](const Crate& c, const DrawRecord&) {
             EXPECT_EQ(c.HalfExtents(), (Vec3{1, 1, 1}));
         }},
        {"code: a box made a trigger", [](Crate& c) { c.box->isTrigger = true; },
         [](const Crate& c, const DrawRecord&) {
             EXPECT_TRUE(c.Collider().isTrigger);
             ASSERT_NE(c.Collider().object, nullptr) << "a trigger on a body has a Bullet object of its own";
         }},
        {"code: a body's mass", [](Crate& c) { c.body->mass = 4; },
         [](const Crate& c, const DrawRecord&) { EXPECT_EQ(c.Body().mass, 4); }},
        {"code: a body made kinematic", [](Crate& c) { c.body->isKinematic = true; },
         [](const Crate& c, const DrawRecord&) { EXPECT_TRUE(c.Body().kinematic); }},
        {"code: a body's velocity",
         [](Crate& c) {
             c.body->velocity = {0, 0, 3};
         },
         [](const Crate& c, const DrawRecord& d) {
             EXPECT_FLOAT_EQ(c.Body().object->getLinearVelocity().z(), 3);
             EXPECT_GT(d.Position().z, 0) << "the step moved it and the frame shows it";
         }},
        {"code: a controller's radius", [](Crate& c) { c.controller->radius = 0.25f; },
         [](const Crate& c, const DrawRecord&) { EXPECT_EQ(c.Controller().radius, 0.25f); }},
        {"code: a renderer's mesh", [](Crate& c) { c.renderer->mesh = "Capsule"; },
         [](const Crate&, const DrawRecord& d) { EXPECT_EQ(d.mesh, "Capsule"); }},
        {"code: the object moved",
         [](Crate& c) {
             c.body->isKinematic = true;
             c.object->GetTransform().SetPosition({3, 5, 0});
         },
         [](const Crate& c, const DrawRecord& d) {
             EXPECT_FLOAT_EQ(c.Body().object->getWorldTransform().getOrigin().x(), 3);
             EXPECT_FLOAT_EQ(d.Position().x, 3);
         }},
        {"a loader's write through the field's address",
         [](Crate& c) {
             const FieldInfo* f = c.box->Type().FindField("size");
             ASSERT_NE(f, nullptr);
             *static_cast<Vec3*>(f->address(*c.box)) = {6, 2, 2};
             ASSERT_TRUE(f->written);
             f->written(*c.box);
         },
         [](const Crate& c, const DrawRecord&) {
             EXPECT_EQ(c.HalfExtents(), (Vec3{3, 1, 1}));
         }},
        {"a clip scaling the object",
         [](Crate& c) {
             std::string error;
             auto clip = Clip::Parse(
                 R"({"wrap": "hold", "curves": [{"property": "scale.x", "keys": [[0, 3], [1, 3]]}]})", "Grow",
                 &error);
             ASSERT_NE(clip, nullptr) << error;
             c.clips->AddClip(clip);
             ASSERT_TRUE(c.clips->Play("Grow"));
         },
         [](const Crate& c, const DrawRecord& d) {
             EXPECT_EQ(c.HalfExtents(), (Vec3{3, 1, 1}));
             EXPECT_FLOAT_EQ(d.World().At(0, 0), 3);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        k.edit(crate);
        h.Step();
        k.check(crate, Drawn());
        // Put everything back the way the scene had it for the next case.
        crate.clips->Stop();
        crate.object->GetTransform().SetLocalScale(Vec3::One());
        crate.object->GetTransform().SetPosition({0, 5, 0});
        crate.box->size = {2, 2, 2};
        crate.box->isTrigger = false;
        crate.body->isKinematic = false;
        crate.body->mass = 1;
        crate.body->velocity = {};
        crate.controller->radius = 0.5f;
        crate.renderer->mesh = "Quad";
        h.Step();
    }
}

}  // namespace
}  // namespace qb
