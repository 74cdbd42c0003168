#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine.h"
#include "support/harness.h"

namespace qb {
namespace {

struct Counter : Component {
    int value = 0;
    Ref<GameObject> target;
    static void Reflect(TypeBuilder<Counter>& t) {
        t.Field("value", &Counter::value).Field("target", &Counter::target);
    }
};

// References its type does not declare as fields: a member, a list, and one captured by a callback.
struct Undeclared : Component {
    Ref<GameObject> hidden;
    std::vector<Ref<Component>> list;
    // Copying a std::function copies what it captured, so a handle held by value inside is copied
    // along with it.
    std::function<GameObject*()> callback;
};

struct Hooks : Component {
    explicit Hooks(std::vector<std::string>* l) : log(l) {}
    // Borrowed from the test. Every hook writes through it, so the vector must live as long as the
    // component can still be called.
    std::vector<std::string>* log;
    void Awake() override { log->push_back("Awake " + GetGameObject().Name()); }
    void OnEnable() override { log->push_back("OnEnable " + GetGameObject().Name()); }
    void OnDisable() override { log->push_back("OnDisable " + GetGameObject().Name()); }
    void Start() override { log->push_back("Start " + GetGameObject().Name()); }
    void Update() override { log->push_back("Update " + GetGameObject().Name()); }
    void OnDestroy() override { log->push_back("OnDestroy " + GetGameObject().Name()); }
};

// The values have passed through rotations and scales, so each component may be off by a little
// rounding.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Objects, LookUpsSkipInactiveObjects) {
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& hud = e.CreateObject("HUD");
    GameObject& panel = e.CreateObject("Panel", &hud.GetTransform());
    GameObject& button = e.CreateObject("Button", &panel.GetTransform());
    button.AddComponent<Counter>();

    EXPECT_EQ(e.Find("Button"), &button);
    EXPECT_EQ(e.Find("HUD/Panel/Button"), &button);
    // Without a leading slash a path may begin below a root, here at Panel.
    EXPECT_EQ(e.Find("Panel/Button"), &button);
    EXPECT_EQ(e.Find("/Panel/Button"), nullptr) << "a leading slash anchors the path at a root";
    EXPECT_EQ(hud.GetTransform().Find("Panel/Button"), &button.GetTransform());

    // Only the middle object is switched off. Button keeps its own flag but is inactive through
    // its parent, so the searches by name, path and component all pass over it unless the
    // component search is given true.
    panel.SetActive(false);
    EXPECT_FALSE(button.ActiveInHierarchy());
    EXPECT_TRUE(button.ActiveSelf());
    EXPECT_EQ(e.Find("Button"), nullptr);
    EXPECT_EQ(e.Find("HUD/Panel/Button"), nullptr);
    EXPECT_EQ(hud.GetTransform().Find("Panel/Button"), nullptr);
    EXPECT_EQ(hud.GetComponentInChildren<Counter>(), nullptr);
    EXPECT_NE(hud.GetComponentInChildren<Counter>(true), nullptr);
    EXPECT_EQ(hud.GetComponentsInChildren<Counter>().size(), 0u);
    EXPECT_EQ(hud.GetComponentsInChildren<Counter>(true).size(), 1u);

    panel.SetActive(true);
    // The Counter sits on Button itself, so the search upward begins with the object it is called
    // on.
    EXPECT_EQ(button.GetComponentInParent<Counter>(), button.GetComponent<Counter>());
    EXPECT_EQ(e.Find("Button"), &button);
}

TEST(Objects, ReparentingKeepsTheWorldPose) {
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& a = e.CreateObject("A");
    a.GetTransform().SetPosition({10, 0, 0});
    a.GetTransform().SetEulerAngles({0, 90, 0});
    a.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& b = e.CreateObject("B");
    b.GetTransform().SetPosition({1, 2, 3});
    b.GetTransform().SetEulerAngles({0, 45, 0});

    // By default the world pose is kept, so the local values have to change. Under a parent of
    // scale 2 the local scale becomes 0.5, and under a heading of 90 a world heading of 45 becomes
    // -45 locally.
    b.GetTransform().SetParent(&a.GetTransform());
    ExpectNear(b.GetTransform().Position(), {1, 2, 3});
    EXPECT_NEAR(Angle(b.GetTransform().Rotation(), Quat::Euler(0, 45, 0)), 0, 1e-2f);
    ExpectNear(b.GetTransform().LossyScale(), {1, 1, 1});
    // Gaining a parent takes B off the list of roots, and detaching it puts it back.
    EXPECT_EQ(e.RootObjects().size(), 1u);

    // Moving the parent now carries the child; detaching keeps where it ended up.
    a.GetTransform().Translate({0, 5, 0});
    ExpectNear(b.GetTransform().Position(), {1, 7, 3});
    b.GetTransform().SetParent(nullptr);
    ExpectNear(b.GetTransform().Position(), {1, 7, 3});
    EXPECT_EQ(e.RootObjects().size(), 2u);

    // Without keeping the world pose the local values stay.
    b.GetTransform().SetParent(&a.GetTransform(), false);
    // The same numbers now count in A's turned and doubled space, so it is the world position that
    // moves.
    ExpectNear(b.GetTransform().LocalPosition(), {1, 7, 3});
}

TEST(Objects, ForwardFollowsTheHeading) {
    Quat q = Quat::Euler(0, 90, 0);
    ExpectNear(q * Vec3::Forward(), {1, 0, 0});
    ExpectNear(Quat::Euler(0, -90, 0) * Vec3::Forward(), {-1, 0, 0});
    // Euler angles come back in [0, 360).
    for (Vec3 angles : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{350, 5, 100}}) {
        // Several triples can describe one rotation, so the chosen angles matter: 270 and 350
        // would fail if they came back as -90 and -10.
        ExpectNear(Quat::Euler(angles).EulerAngles(), angles);
    }
}

TEST(Objects, ACopyIsIndependentAndPointsIntoItself) {
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& runner = e.CreateObject("Runner");
    GameObject& stack = e.CreateObject("Stack", &runner.GetTransform());
    GameObject& outside = e.CreateObject("Outside");
    auto& c = runner.AddComponent<Counter>();
    c.value = 7;
    // Runner refers to its own child while Stack refers to an object outside the tree, so one copy
    // shows both outcomes.
    c.target = &stack;
    auto& o = stack.AddComponent<Counter>();
    o.target = &outside;

    GameObject& copy = e.Instantiate(runner);
    EXPECT_EQ(copy.Name(), "Runner(Clone)");
    // Asserted first because the next line takes child 0.
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1u);
    GameObject& copiedStack = copy.GetTransform().GetChild(0).GetGameObject();
    auto* cc = copy.GetComponent<Counter>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->value, 7);
    EXPECT_EQ(cc->target.Get(), &copiedStack) << "a reference inside the copied tree points into the copy";
    EXPECT_EQ(copiedStack.GetComponent<Counter>()->target.Get(), &outside) << "one outside stays";

    // Value, position and child name are changed on the copy only; the originals are then read to
    // show that nothing is shared.
    cc->value = 1;
    copy.GetTransform().SetPosition({5, 0, 0});
    copiedStack.SetName("Other");
    EXPECT_EQ(c.value, 7);
    EXPECT_EQ(runner.GetTransform().Position(), Vec3{});
    EXPECT_EQ(stack.Name(), "Stack");

    // Removing the copy must leave the original's reference to its own child intact.
    e.DestroyImmediate(copy);
    EXPECT_EQ(runner.GetComponent<Counter>()->target.Get(), &stack);
}

TEST(Objects, ACopyRepointsEveryReferenceItHoldsDeclaredOrNot) {
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& brick = e.CreateObject("Brick");
    GameObject& glow = e.CreateObject("Glow", &brick.GetTransform());
    GameObject& outside = e.CreateObject("Outside");
    auto& counter = glow.AddComponent<Counter>();
    auto& u = brick.AddComponent<Undeclared>();
    u.hidden = &glow;
    // The list covers three cases in order: a component on a child, the holder itself, and a
    // component outside the copied tree.
    u.list = {Ref<Component>(&counter), Ref<Component>(&u), Ref<Component>(outside.AddComponent<Counter>())};
    Ref<GameObject> captured(&glow);
    // Captured by value, so the copied callback owns a handle of its own. Captured by reference,
    // both callbacks would read this one local variable and could not differ.
    u.callback = [captured] { return captured.Get(); };

    GameObject& copy = e.Instantiate(brick);
    GameObject& copiedGlow = copy.GetTransform().GetChild(0).GetGameObject();
    auto* cu = copy.GetComponent<Undeclared>();
    EXPECT_EQ(cu->hidden.Get(), &copiedGlow);
    ASSERT_EQ(cu->list.size(), 3u);
    EXPECT_EQ(cu->list[0].Get(), copiedGlow.GetComponent<Counter>());
    EXPECT_EQ(cu->list[1].Get(), cu) << "a reference to itself points at the copy";
    EXPECT_EQ(cu->list[2].Get(), outside.GetComponent<Counter>()) << "one outside the copied tree stays";
    EXPECT_EQ(cu->callback(), &copiedGlow) << "captured by a callback too";
    EXPECT_EQ(u.hidden.Get(), &glow) << "the original is left alone";
    // The original callback must still give the original child, although its copy now gives the
    // copied one.
    EXPECT_EQ(u.callback(), &glow);

    // Outside a copy, references are plain values again.
    Ref<GameObject> later = u.hidden;
    EXPECT_EQ(later.Get(), &glow);
}

TEST(Objects, HandlesReadEmptyOnceTheTargetIsDestroyed) {
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& brick = e.CreateObject("Brick");
    auto& counter = brick.AddComponent<Counter>();
    Ref<GameObject> object = &brick;
    Ref<Counter> component = &counter;

    // This only asks for destruction. Handles to the object and to its component stay valid until
    // the step, then empty together.
    Destroy(brick);
    EXPECT_TRUE(object) << "destruction waits for the end of the frame step";
    h.Step();
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);

    // A new object in the reused slot is not the old one.
    GameObject& next = e.CreateObject("Next");
    EXPECT_FALSE(object);
    EXPECT_EQ(Ref<GameObject>(&next).Get(), &next);
}

TEST(Objects, DelayedDestroyWaitsForGameTime) {
    test::Harness h;
    GameObject& piece = h.GetEngine().CreateObject("Piece");
    Ref<GameObject> ref = &piece;
    Destroy(piece, 0.5f);
    // The checks stand on either side of the deadline: present after 29 steps, gone after 31. At
    // 60 steps a second that is 0.483 s and 0.517 s. Step 30 falls right on the limit, where
    // rounding could decide, and is not checked.
    h.Step(29);
    EXPECT_TRUE(ref);
    h.Step(2);
    EXPECT_FALSE(ref);
}

TEST(Objects, HooksFollowActivation) {
    std::vector<std::string> log;  // outlives the engine, whose shutdown still calls OnDestroy
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& a = e.CreateObject("A");
    a.AddComponent<Hooks>(&log);
    GameObject& b = e.CreateObject("B");
    b.SetActive(false);
    b.AddComponent<Hooks>(&log);
    EXPECT_EQ(log, (std::vector<std::string>{"Awake A", "OnEnable A"})) << "an inactive object sleeps";

    h.Step();
    b.SetActive(true);
    h.Step();
    a.SetActive(false);
    h.Step();
    e.DestroyImmediate(b);
    EXPECT_EQ(log, (std::vector<std::string>{"Awake A", "OnEnable A", "Start A", "Update A", "Awake B",
                                             "OnEnable B", "Start B", "Update A", "Update B", "OnDisable A",
                                             "Update B", "OnDisable B", "OnDestroy B"}));
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

TEST(Objects, AHandleKeptPastItsEngineMatchesNothingInTheNext) {
    // Declared outside the block so that it outlives the first harness, whose engine is gone
    // before the second is built.
    Ref<GameObject> kept;
    {
        test::Harness first;
        kept = &first.GetEngine().CreateObject("Old");
    }
    test::Harness second;
    GameObject& fresh = second.GetEngine().CreateObject("New");
    // Without this match the last check would prove little: with equal slot numbers, something
    // other than the index has to tell the two objects apart.
    EXPECT_EQ(fresh.Id().index, kept.object.index) << "the same slot of a new table";
    EXPECT_FALSE(kept);
}

}  // namespace
}  // namespace qb
