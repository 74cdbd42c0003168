#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/harness.h"

namespace qb {
namespace {

std::vector<std::string> order;

// A game manager in miniature: the first copy stays for good, later ones remove themselves.
struct Keeper : Component {
    static inline Ref<Keeper> instance;
    int loads = 0;
    void Awake() override {
        // The first copy finds the handle empty and claims it. A later one finds another object
        // there and destroys only its own, returning before it could overwrite the handle.
        if (instance && instance.Get() != this) {
            Destroy(GetGameObject());
            return;
        }
        instance = this;
        DontDestroyOnLoad(GetGameObject());
    }
};

struct Recorder : Component {
    std::string label;
    // Declaring the field lets the scene's "label" entry fill it, and it must be filled by the
    // time Awake records it.
    static void Reflect(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }
    void Awake() override { order.push_back("Awake " + label); }
    void Start() override { order.push_back("Start " + label); }
    void Update() override { order.push_back("Update " + label); }
    // Nothing is recorded before the wait, so the entry shows the moment at which the sequence
    // resumes.
    Sequence Later() {
        co_await NextFrame{};
        order.push_back("Sequence " + label);
    }
};

struct DeltaRecorder : Component {
    static inline std::vector<float> seen;
    void Update() override { seen.push_back(Time::DeltaTime()); }
};

struct Loader : Component {
    void Update() override {
        if (Time::FrameCount() == 2) {
            SceneManager::LoadScene("Second");
            // Recorded after LoadScene returns, so that an "Awake new" further down the list
            // proves the call itself did not load the scene.
            order.push_back("requested");
        }
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Global().Register<Keeper>("TestKeeper");
        ComponentRegistry::Global().Register<Recorder>("TestRecorder");
        ComponentRegistry::Global().Register<Loader>("TestLoader");
        ComponentRegistry::Global().Register<DeltaRecorder>("TestDeltaRecorder");
        order.clear();
        Keeper::instance = nullptr;
    }
};

TEST_F(FrameTest, StartsBeforeUpdatesAndSequencesAfter) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [
        {"name": "A", "components": [{"type": "TestRecorder", "label": "a"}]},
        {"name": "B", "components": [{"type": "TestRecorder", "label": "b"}]}]})");
    EXPECT_EQ(order, (std::vector<std::string>{"Awake a", "Awake b"})) << "Awake in file order, at load";
    order.clear();
    // Started before the step, so the sequence is already waiting when the frame begins and must
    // resume after both updates.
    h.Find("A").GetComponent<Recorder>()->Later();
    h.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"Start a", "Start b", "Update a", "Update b", "Sequence a"}));
}

TEST_F(FrameTest, AFrameCountsForAThirdOfASecondAtMostBeforeTheTimeScale) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "A", "components": [{"type": "TestDeltaRecorder"}]}]})");
    constexpr float THIRD = 1.0f / 3.0f;
    struct Case {
        float raw, scale, unscaled;
    } cases[] = {{0.1f, 1, 0.1f},  {5, 1, THIRD},       {THIRD, 1, THIRD}, {0.34f, 1, THIRD},
                 {0.5f, 2, THIRD}, {0.5f, 0.5f, THIRD}, {-1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << " scale " << c.scale);
        Time::SetTimeScale(c.scale);
        const double before = Time::UnscaledNow(), scaledBefore = Time::Now();
        DeltaRecorder::seen.clear();
        h.GetEngine().Frame(c.raw);
        ASSERT_EQ(DeltaRecorder::seen.size(), 1u);
        EXPECT_FLOAT_EQ(DeltaRecorder::seen[0], c.unscaled * c.scale);
        EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), c.unscaled);
        EXPECT_NEAR(Time::UnscaledNow() - before, c.unscaled, 1e-6);
        EXPECT_NEAR(Time::Now() - scaledBefore, c.unscaled * c.scale, 1e-6);
    }
}

TEST_F(FrameTest, AFreshSceneStepsItsPhysicsAlikeHoweverItWasReached) {
    // A falling box's height after some frames, from a load straight after start-up or after frames
    // that left part of a fixed step owed.
    constexpr const char* FALL = R"({"objects": [{"name": "Box", "position": [0, 10, 0], "components": [
        {"type": "BoxCollider"}, {"type": "Rigidbody"}]}]})";
    auto heightAfter = [&](int framesBefore) {
        test::Harness h;
        h.LoadSceneJson(R"({"objects": []})", "Before");
        h.Step(framesBefore);
        h.LoadSceneJson(FALL, "Fall");
        std::vector<float> heights;
        for (int i = 0; i < 6; ++i) {
            h.Step();
            heights.push_back(h.Find("Box").GetTransform().Position().y);
        }
        return heights;
    };
    const std::vector<float> fresh = heightAfter(0);
    EXPECT_LT(fresh.back(), 10.0f) << "it falls";
    for (int before : {1, 2, 5}) EXPECT_EQ(heightAfter(before), fresh) << before << " frames before the load";
}

TEST_F(FrameTest, ASceneLoadHappensAtTheEndOfTheFrame) {
    test::Harness h;
    h.AddScene("Second",
               R"({"objects": [{"name": "New", "components": [{"type": "TestRecorder", "label": "new"}]}]})");
    h.LoadSceneJson(R"({"objects": [{"name": "Manager", "components": [{"type": "TestLoader"}]},
                                    {"name": "Old", "components": [{"type": "TestRecorder", "label": "old"}]}]})",
                    "First");
    h.Step();
    order.clear();
    h.Step();  // frame 2 requests the load
    EXPECT_EQ(order, (std::vector<std::string>{"requested", "Update old", "Awake new"}));
    EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Second");
    EXPECT_EQ(h.GetEngine().Find("Manager"), nullptr);
    order.clear();
    h.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"Start new", "Update new"}));
}

TEST_F(FrameTest, ASceneThatCannotLoadLeavesTheCurrentOne) {
    test::Harness h;
    test::LogCapture log;
    h.LoadSceneJson(R"({"objects": [{"name": "Old"}]})", "First");
    SceneManager::LoadScene("NoSuchScene");
    h.Step();
    EXPECT_EQ(h.GetEngine().ActiveSceneName(), "First");
    EXPECT_NE(h.GetEngine().Find("Old"), nullptr);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("NoSuchScene.json: no such scene file"), std::string::npos);
}

TEST_F(FrameTest, AKeptAliveObjectSurvivesAndItsSecondCopyRemovesItself) {
    test::Harness h;
    const char* scene = R"({"objects": [
        {"name": "GameManager", "components": [{"type": "TestKeeper"}]},
        {"name": "Course", "children": [{"name": "Wall"}]}]})";
    h.LoadSceneJson(scene, "Boot");
    Keeper* first = Keeper::instance.Get();
    ASSERT_NE(first, nullptr);
    // Marks the first copy: a Keeper built anew by the second load would read 0.
    first->loads = 5;

    h.LoadSceneJson(scene, "Level1");
    h.Step();
    EXPECT_EQ(Keeper::instance.Get(), first);
    EXPECT_EQ(first->loads, 5);
    int managers = 0;
    for (GameObject* root : h.GetEngine().RootObjects()) managers += root->Name() == "GameManager";
    EXPECT_EQ(managers, 1);
    EXPECT_NE(h.GetEngine().Find("Course/Wall"), nullptr);
    // The two roots are the manager kept from the first load and the Course of the second; Wall is
    // a child and does not count.
    EXPECT_EQ(h.GetEngine().RootObjects().size(), 2u);
}

// Asks for its own destruction in the first hook and records the later ones, to show which of them
// still run.
struct SelfRemover : Component {
    void Awake() override {
        order.push_back("Awake");
        Destroy(GetGameObject());
    }
    void Start() override { order.push_back("Start"); }
    void Update() override { order.push_back("Update"); }
    void OnDestroy() override { order.push_back("OnDestroy"); }
};

TEST_F(FrameTest, AnObjectDestroyedInAwakeNeverStarts) {
    ComponentRegistry::Global().Register<SelfRemover>("TestSelfRemover");
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "Copy", "components": [{"type": "TestSelfRemover"}]}]})");
    // Two frames give Start and Update every chance to appear if the object were still alive.
    h.Step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"Awake", "OnDestroy"}));
    EXPECT_EQ(h.GetEngine().Find("Copy"), nullptr);
}

}  // namespace
}  // namespace qb
