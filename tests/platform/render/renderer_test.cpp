#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "render_fixture.h"

namespace qb {
namespace {

using test::RenderTest;

// Both renderers sit on children, so poses and visibility have to come down from a parent. The
// head's first two slots name the same material on purpose.
constexpr const char* PICKUP_SCENE = R"({"objects": [
    {"name": "PickUp", "position": [2, 0, 5], "children": [
        {"name": "Model", "components": [{"type": "MeshRenderer", "mesh": "Cube", "materials": ["Material/0.2/Brick3"]}]}]},
    {"name": "Runner", "children": [
        {"name": "Stickman_heads", "components": [{"type": "SkinnedMeshRenderer", "mesh": "Models/Stickman",
            "materials": ["Material/0.2/Character0", "Material/0.2/Character0", "Material/0.2/Eyes"]}]}]}]})";

class Renderers : public RenderTest {
protected:
    void SetUp() override {
        h_.AddResource("Material/0.2/Brick3.json", R"({"color": [0.9, 0.3, 0.1]})");
        h_.AddResource("Material/0.2/Character0.json", R"({"color": [1, 1, 1]})");
        h_.AddResource("Material/0.2/Character5.json", R"({"color": [0.2, 0.8, 0.2]})");
        h_.AddResource("Material/0.2/Eyes.json", R"({"color": [0, 0, 0]})");
        h_.AddResource("Material/0.2/Wrong.json", R"({"color": [1, 0, 0]})");
        h_.LoadSceneJson(PICKUP_SCENE);
    }
    MeshRenderer& Model() { return *h_.Find("PickUp/Model").GetComponent<MeshRenderer>(); }
    SkinnedMeshRenderer& Head() {
        return *h_.Find("Runner/Stickman_heads").GetComponent<SkinnedMeshRenderer>();
    }
};

TEST_F(Renderers, ASceneIsDrawnWithItsMeshesMaterialsAndPoses) {
    h_.Step();
    const DrawRecord* brick = Drawn(Model());
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->kind, RendererKind::Mesh);
    EXPECT_EQ(brick->mesh, "Cube");
    EXPECT_EQ(brick->MaterialPath(), "Material/0.2/Brick3");
    EXPECT_EQ(brick->Position(), (Vec3{2, 0, 5}));
    // The record carries the id of the object, not of the renderer component.
    EXPECT_EQ(brick->object, h_.Find("PickUp/Model").Id());

    const DrawRecord* head = Drawn(Head());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->kind, RendererKind::SkinnedMesh);
    EXPECT_EQ(head->mesh, "Models/Stickman");
    ASSERT_EQ(head->materials.size(), 3u);
    EXPECT_EQ(head->MaterialPath(2), "Material/0.2/Eyes");
    // Pointer equality: loading one path twice must give the same material object, not an equal
    // copy.
    EXPECT_EQ(head->materials[0], head->materials[1]) << "one path, one shared material";
}

TEST_F(Renderers, AHiddenRendererIsNotDrawnAndShowsAgainWhenShown) {
    struct Case {
        const char* how;
        std::function<void(MeshRenderer&, bool visible)> set;
    };
    const Case cases[] = {
        {"renderer disabled", [](MeshRenderer& r, bool v) { r.SetEnabled(v); }},
        {"object inactive", [](MeshRenderer& r, bool v) { r.GetGameObject().SetActive(v); }},
        {"parent inactive",
         [](MeshRenderer& r, bool v) { r.GetTransform().Parent()->GetGameObject().SetActive(v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        MeshRenderer& model = Model();
        c.set(model, false);
        h_.Step();
        EXPECT_EQ(Drawn(model), nullptr);
        EXPECT_NE(Drawn(Head()), nullptr) << "the others are still drawn";
        c.set(model, true);
        h_.Step();
        ASSERT_NE(Drawn(model), nullptr);
        EXPECT_EQ(Drawn(model)->MaterialPath(), "Material/0.2/Brick3");
    }
}

TEST_F(Renderers, ADestroyedRendererLeavesTheFrame) {
    h_.Step();
    // The ids are copied before anything is destroyed, because references to the components must
    // not be used afterwards. The record is then asked by id.
    const SlotId model = Model().Id(), head = Head().Id();
    // Destroying the root takes the child with the renderer along.
    Destroy(h_.Find("PickUp"));
    h_.Step();
    EXPECT_EQ(rec_.Drawn(model), nullptr);
    EXPECT_NE(rec_.Drawn(head), nullptr);

    // Here only the component is destroyed and its object stays. It was the last renderer, so both
    // the frame and the render system's count must drop to nothing.
    Destroy(Head());
    h_.Step();
    EXPECT_EQ(rec_.Drawn(head), nullptr);
    EXPECT_TRUE(Frame().draws.empty());
    EXPECT_EQ(RenderSystem::Of(h_.GetEngine()).RendererCount(), 0u);
}

TEST_F(Renderers, RenderersLeavingBetweenOthersKeepEveryOtherDrawnWhereItIs) {
    // Six bricks in a row; those that leave leave blank slots until half are blank.
    std::vector<GameObject*> bricks;
    for (int i = 0; i < 6; ++i) {
        GameObject& o = h_.GetEngine().CreateObject("Brick" + std::to_string(i));
        o.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        o.AddComponent<MeshRenderer>().mesh = "Cube";
        bricks.push_back(&o);
    }
    auto drawnAt = [&](int i) -> std::optional<float> {
        const DrawRecord* d = Drawn(*bricks[i]->GetComponent<MeshRenderer>());
        return d ? std::optional<float>(d->Position().x) : std::nullopt;
    };
    h_.Step();
    const SlotId gone = bricks[2]->GetComponent<MeshRenderer>()->Id();
    Destroy(*bricks[2]);
    bricks[5]->GetTransform().SetPosition({9, 0, 0});
    h_.Step();
    EXPECT_EQ(rec_.Drawn(gone), nullptr);
    EXPECT_EQ(drawnAt(1), 1.0f);
    EXPECT_EQ(drawnAt(5), 9.0f) << "a move after the blank reaches its own item";
    bricks[5]->GetTransform().SetPosition({8, 0, 0});
    h_.Step();
    EXPECT_EQ(drawnAt(5), 8.0f) << "and so does the next one";
    EXPECT_EQ(RenderSystem::Of(h_.GetEngine()).RendererCount(), 5u + 2u) << "and the scene's two";

    // A newcomer takes a slot at the end; then enough leave that the blanks are closed up.
    GameObject& late = h_.GetEngine().CreateObject("Late");
    late.GetTransform().SetPosition({7, 0, 0});
    auto& lateRenderer = late.AddComponent<MeshRenderer>();
    lateRenderer.mesh = "Cube";
    h_.Step();
    ASSERT_NE(Drawn(lateRenderer), nullptr);
    for (int i : {0, 3, 4}) Destroy(*bricks[i]);
    Destroy(h_.Find("PickUp"));
    h_.Step();
    bricks[1]->GetTransform().SetPosition({-1, 0, 0});
    h_.Step();
    EXPECT_EQ(drawnAt(1), -1.0f);
    EXPECT_EQ(drawnAt(5), 8.0f);
    ASSERT_NE(Drawn(lateRenderer), nullptr);
    EXPECT_EQ(Drawn(lateRenderer)->Position().x, 7.0f);
    EXPECT_EQ(Frame().draws.size(), 4u) << "closed up: the two bricks, the late one and the head";
}

TEST_F(Renderers, MaterialSlotsChangeWhatIsDrawn) {
    SkinnedMeshRenderer& head = Head();
    // The hit flash: slots 0 and 1 take the wrong material, slot 2 keeps its own.
    MaterialPtr wrong = Material::Load("Material/0.2/Wrong");
    ASSERT_NE(wrong, nullptr);
    EXPECT_TRUE(head.SetMaterial(0, wrong));
    EXPECT_TRUE(head.SetMaterial(1, wrong));
    // An index past the end is refused and does not lengthen the list, which the size of 3 below
    // confirms.
    EXPECT_FALSE(head.SetMaterial(3, wrong)) << "no slot 3";
    h_.Step();
    EXPECT_EQ(Drawn(head)->MaterialPath(0), "Material/0.2/Wrong");
    EXPECT_EQ(Drawn(head)->MaterialPath(1), "Material/0.2/Wrong");
    EXPECT_EQ(Drawn(head)->MaterialPath(2), "Material/0.2/Eyes");
    ASSERT_EQ(Drawn(head)->materials.size(), 3u);

    // `list` is a copy, so changing it has no effect on the renderer until SetMaterials hands it
    // back. Slot 1 still holds Wrong from before, so that one is kept.
    std::vector<MaterialPtr> list = head.Materials();
    list[0] = Material::Load("Material/0.2/Character5");
    head.SetMaterials(list);
    h_.Step();
    EXPECT_EQ(Drawn(head)->MaterialPath(0), "Material/0.2/Character5");
    EXPECT_EQ(Drawn(head)->MaterialPath(1), "Material/0.2/Wrong");
}

TEST_F(Renderers, AnInactiveModelHasItsMaterialsAndACopyKeepsThem) {
    // A hidden skin copy never woke, yet its material list is there to read and change.
    h_.LoadSceneJson(R"({"objects": [{"name": "Skin4", "active": false, "components": [
        {"type": "MeshRenderer", "mesh": "Cube", "materials": ["Material/0.2/Brick3"]}]}]})",
                     "Skins");
    GameObject* skin = nullptr;
    // Looks through the engine's root objects by name, which reaches the inactive skin.
    for (GameObject* root : h_.GetEngine().RootObjects())
        if (root->Name() == "Skin4") skin = root;
    ASSERT_NE(skin, nullptr);
    auto& r = *skin->GetComponent<MeshRenderer>();
    ASSERT_EQ(r.Materials().size(), 1u);
    EXPECT_EQ(r.FirstMaterial()->Path(), "Material/0.2/Brick3");
    // Changed before copying, so the copy proves that it takes the current materials and not the
    // list from the scene text, which says Brick3.
    r.SetMaterial(0, Material::Load("Material/0.2/Character5"));

    GameObject& copy = Instantiate(*skin);
    // The copy of an inactive object is inactive as well and has to be switched on to be drawn.
    copy.SetActive(true);
    h_.Step();
    const DrawRecord* drawn = Drawn(*copy.GetComponent<MeshRenderer>());
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->MaterialPath(), "Material/0.2/Character5");
    EXPECT_EQ(Drawn(r), nullptr) << "the original stays hidden";
}

/// Moves its object by `velocity` each second of game time.
struct Mover : Component {
    Vec3 velocity;
    void Update() override { GetTransform().Translate(velocity * Time::DeltaTime()); }
};

TEST_F(Renderers, ARendererOnAMovingObjectIsDrawnWhereItIsEachFrame) {
    GameObject& parent = h_.GetEngine().CreateObject("Carrier");
    GameObject& child = h_.GetEngine().CreateObject("Brick", &parent.GetTransform());
    child.GetTransform().SetLocalPosition({0, 1, 0});
    auto& r = child.AddComponent<MeshRenderer>();
    r.mesh = "Cube";
    parent.AddComponent<Mover>().velocity = {0, 0, 6};
    for (int frame = 1; frame <= 3; ++frame) {
        h_.Step();
        const Vec3 expected = child.GetTransform().Position();
        ASSERT_NE(Drawn(r), nullptr);
        EXPECT_NEAR(Drawn(r)->Position().z, expected.z, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(Drawn(r)->Position().z, 0.1f * frame, 1e-5f) << "the parent's move carries the child";
        EXPECT_NEAR(Drawn(r)->Position().y, 1.0f, 1e-5f);
    }
    // A turn and a scale of the parent reach the child's matrix too.
    parent.GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    parent.GetTransform().SetLocalScale({2, 2, 2});
    h_.Step();
    const Vec3 corner = Drawn(r)->World().TransformPoint({0.5f, 0.5f, 0.5f});
    const Vec3 expected = child.GetTransform().TransformPoint({0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(Distance(corner, expected), 0, 1e-4f) << corner << " vs " << expected;
}

TEST_F(Renderers, ChildrenAreDrawnRelativeToTheirParentWhateverMovesOrGoesAboveThem) {
    Engine& e = h_.GetEngine();
    GameObject& runner = e.CreateObject("Runner");
    runner.GetTransform().SetLocalRotation(Quat::Euler(0, 30, 0));
    runner.AddComponent<Mover>().velocity = {0, 0, 6};
    GameObject* stack = &e.CreateObject("Stack", &runner.GetTransform());
    stack->GetTransform().SetLocalPosition({0, 1, -0.3f});
    // Drawn itself, the stack makes the runner an anchor too: one anchor below another.
    std::vector<MeshRenderer*> bricks{&stack->AddComponent<MeshRenderer>()};
    bricks.back()->mesh = "Cube";
    for (int i = 0; i < 20; ++i) {
        GameObject& b = e.CreateObject("Brick", &stack->GetTransform());
        b.GetTransform().SetLocalPosition({0, 0.2f * i, 0});
        b.AddComponent<MeshRenderer>().mesh = "Cube";
        bricks.push_back(b.GetComponent<MeshRenderer>());
    }
    // Each brick drawn exactly where a walk down from the root puts it.
    auto expectDrawnWhereTheyAre = [&](const char* after) {
        for (MeshRenderer* r : bricks) {
            const DrawRecord* d = Drawn(*r);
            ASSERT_NE(d, nullptr) << after;
            const Mat4 want = WorldMatrix(r->GetTransform()), got = d->World();
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col)
                    ASSERT_EQ(got.At(row, col), want.At(row, col))
                        << after << " (" << row << ", " << col << ")";
        }
    };
    h_.Step(2);
    expectDrawnWhereTheyAre("the runner ran");
    EXPECT_EQ(rec_.ItemsCopied(), 0u) << "the runner's move changes its stack's anchor, not their items";

    // One brick knocked off and one moved to another parent, whose old parent then goes, in one
    // frame; a parent put under another; and a new parent that may take a freed place.
    bricks[20]->GetTransform().SetParent(nullptr);
    GameObject& other = e.CreateObject("Other");
    other.GetTransform().SetPosition({3, 0, 0});
    GameObject& spare = e.CreateObject("Spare", &runner.GetTransform());
    bricks[19]->GetTransform().SetParent(&spare.GetTransform());
    bricks[18]->GetTransform().SetParent(&spare.GetTransform());
    bricks[18]->GetTransform().SetParent(&other.GetTransform());
    e.DestroyImmediate(spare);
    h_.Step();
    bricks.erase(bricks.begin() + 19);
    expectDrawnWhereTheyAre("bricks moved to other parents");
    stack->GetTransform().SetParent(&other.GetTransform());
    other.GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    h_.Step();
    expectDrawnWhereTheyAre("the stack under a turned parent");
    GameObject& late = e.CreateObject("Late", &runner.GetTransform());
    late.GetTransform().SetLocalPosition({0, 5, 0});
    GameObject& top = e.CreateObject("Top", &late.GetTransform());
    bricks.push_back(&top.AddComponent<MeshRenderer>());
    bricks.back()->mesh = "Cube";
    h_.Step(2);
    expectDrawnWhereTheyAre("a new parent");
}

TEST_F(Renderers, AFallingBrickIsDrawnWhereThePhysicsPutsIt) {
    h_.LoadSceneJson(R"({"objects": [{"name": "Brick", "position": [0, 10, 0], "components": [
        {"type": "BoxCollider"}, {"type": "Rigidbody"}, {"type": "MeshRenderer", "mesh": "Cube"}]}]})",
                     "Fall");
    GameObject& brick = h_.Find("Brick");
    auto& r = *brick.GetComponent<MeshRenderer>();
    float lastY = 10;
    for (int frame = 0; frame < 30; ++frame) {
        h_.Step();
        ASSERT_NE(Drawn(r), nullptr);
        EXPECT_NEAR(Drawn(r)->Position().y, brick.GetTransform().Position().y, 1e-5f) << "frame " << frame;
        // Equal heights pass, so a frame in which the brick has not yet moved is allowed, but a
        // rise is not.
        EXPECT_LE(Drawn(r)->Position().y, lastY);
        lastY = Drawn(r)->Position().y;
    }
    // 30 frames are half a second, in which a fall from rest covers an eighth of the acceleration.
    // Dropping more than 1 unit therefore takes about 8 units per second squared or more.
    EXPECT_LT(lastY, 9.0f) << "it fell under gravity";
}

}  // namespace
}  // namespace qb
