#include <gtest/gtest.h>

#include <fstream>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "support/harness.h"

namespace qb {
namespace {

// Has one field for each kind of value these scenes fill in. The defaults differ from the values
// in the JSON: count starts at 3, so a test that reads 9, 5 or 1 knows the number came from a
// file. The default also passes OnSceneLoad, which lets scenes leave count out.
struct Probe : Component {
    int count = 3;
    float speed = 1.5f;
    bool flag = false;
    std::string text;
    Vec3 offset;
    Color tint;
    std::vector<bool> owned;
    Ref<GameObject> target;
    std::vector<Ref<GameObject>> bricks;
    Ref<Probe> other;
    std::vector<Sprite> icons;
    // Not reflected, so no scene value sets it; a true value means that Awake ran.
    bool awake = false;
    // Each string is both the JSON key and the last part of an error such as "TestProbe.count", so
    // renaming one breaks the scenes and the expected messages together. The member's type decides
    // which JSON values are accepted.
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("count", &Probe::count)
            .Field("speed", &Probe::speed)
            .Field("flag", &Probe::flag)
            .Field("text", &Probe::text)
            .Field("offset", &Probe::offset)
            .Field("tint", &Probe::tint)
            .Field("owned", &Probe::owned)
            .Field("target", &Probe::target)
            .Field("bricks", &Probe::bricks)
            .Field("other", &Probe::other)
            .Field("icons", &Probe::icons);
    }
    void Awake() override { awake = true; }
    // Judges the component as a whole after its fields are read. The loader puts the object path
    // and type name in front of the text given here, so a count of -1 on object A is reported as
    // "A: TestProbe: a count below zero", with no field named.
    bool OnSceneLoad(std::string& error) {
        if (count >= 0) return true;
        error = "a count below zero";
        return false;
    }
};

class SceneFileTest : public ::testing::Test {
protected:
    // Runs before each test while the registry is global, so within one process the same name is
    // registered repeatedly. The name is what scenes write as "type".
    void SetUp() override { ComponentRegistry::Global().Register<Probe>("TestProbe"); }

    // Each call overwrites the same Bad.json, so nothing of an earlier case remains in it. The
    // result and the error text are the engine's own, passed on unchanged.
    bool Load(const std::string& json, std::string& error) {
        auto file = dir.Path() / "Bad.json";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the engine opens the file.
        std::ofstream(file) << json;
        return h.GetEngine().LoadSceneFile(file, "Bad", &error);
    }

    // Declared before the harness, so it is destroyed after it and the directory outlives the
    // engine that reads from it.
    test::TempDir dir;
    test::Harness h;
};

// Runner comes first in the file but refers to Course, which comes later. References can therefore
// be resolved only once the objects of the whole file are known.
TEST_F(SceneFileTest, FieldsAndReferencesAreRead) {
    h.LoadSceneJson(R"({"objects": [
      {"name": "Runner", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "TestProbe", "count": 9, "speed": 2, "flag": true, "text": "hi",
                       "offset": [0, -0.5, 1], "tint": [1, 0, 0, 0.5], "owned": [true, false],
                       "target": "Course/Finish", "bricks": ["Runner/Stack", null], "other": "Course"}],
       "children": [{"name": "Stack", "active": false}]},
      {"name": "Course", "components": [{"type": "TestProbe", "enabled": false}],
       "children": [{"name": "Finish", "scale": [2, 2, 2]}]}]})");
    auto* p = h.Find("Runner").GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->awake);
    EXPECT_EQ(p->count, 9);
    // The JSON holds the whole number 2, which a float field accepts.
    EXPECT_EQ(p->speed, 2.0f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->text, "hi");
    EXPECT_EQ(p->offset, (Vec3{0, -0.5f, 1}));
    EXPECT_EQ(p->tint, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(p->owned, (std::vector<bool>{true, false}));
    EXPECT_EQ(p->target.Get(), &h.Find("Course/Finish"));
    ASSERT_EQ(p->bricks.size(), 2u);
    EXPECT_EQ(p->bricks[0]->Name(), "Stack") << "references may name inactive objects";
    // A null in a reference list keeps its place as an empty reference instead of being dropped,
    // which is why the size above is 2.
    EXPECT_FALSE(p->bricks[1]);
    // A component reference is written as an object path and resolves to the component of the
    // field's type on that object, even a disabled one.
    EXPECT_EQ(p->other.Get(), h.Find("Course").GetComponent<Probe>());
    EXPECT_FALSE(p->other->IsEnabled());
    EXPECT_EQ(h.Find("Runner").GetTransform().LocalPosition(), (Vec3{1, 2, 3}));
    // Stack is an inactive child, and a lookup by its bare name does not return it, although the
    // reference in bricks reached it.
    EXPECT_EQ(h.GetEngine().Find("Stack"), nullptr);
}

TEST_F(SceneFileTest, AMalformedSceneNamesFileObjectAndFieldAndLoadsNothing) {
    h.LoadSceneJson(R"({"objects": [{"name": "Before"}]})", "Good");
    h.AddResource("Prefabs/Probe.json", R"({"name": "Probe", "components": [{"type": "TestProbe"}]})");
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "TestProbe", "count": "x"}]}]}]})",
         "Bad.json: A/B: TestProbe.count: expected a whole number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "offset": [1, 2]}]}]})",
         "Bad.json: A: TestProbe.offset: expected an array of 3 numbers"},
        {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})",
         "Bad.json: A: components[0].type: unknown component type 'NoSuchThing'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "speeed": 1}]}]})",
         "Bad.json: A: TestProbe.speeed: no such field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "target": "Nowhere/X"}]}]})",
         "Bad.json: A: TestProbe.target: no object at 'Nowhere/X'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "other": "A/C"}]}, {"name": "C"}]})",
         "Bad.json: A: TestProbe.other: no object at 'A/C'"},
        {R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "Bad.json: A: positon: unknown key"},
        {R"({"objects": [{"active": true}]})", "Bad.json: (top): name: every object needs a name"},
        {R"({"objects": [{"name": "A", "prefab": "Prefabs/Missing"}]})",
         "Bad.json: A: prefab: no prefab named 'Prefabs/Missing'"},
        {R"({"objects": [{"name": "A"})", "Bad.json: not valid JSON"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "other": "C"}]}, {"name": "C"}]})",
         "Bad.json: A: TestProbe.other: 'C' has no TestProbe"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Image", "sprite": "UI/NoSuchSprite"}]}]})",
         "Bad.json: A: Image.sprite: no sprite at 'UI/NoSuchSprite'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Image", "sprite": 3}]}]})",
         "Bad.json: A: Image.sprite: expected a sprite path or null"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "AudioSource", "clip": "Sounds/none"}]}]}]})",
         "Bad.json: A/B: AudioSource.clip: no sound named 'Sounds/none'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "materials": ["Material/0.2/None"]}]}]})",
         "Bad.json: A: MeshRenderer.materials: no material named 'Material/0.2/None'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "icons": ["UI/SoundOn", "UI/Nope"]}]}]})",
         "Bad.json: A: TestProbe.icons: no sprite at 'UI/Nope'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "count": -1}]}]})",
         "Bad.json: A: TestProbe: a count below zero"},
        // "#x" is no component's number: it must not read as "#0".
        {R"({"objects": [{"name": "A", "prefab": "Prefabs/Probe",
             "overrides": {"": {"components": {"TestProbe#x": {"count": 2}}}}}]})",
         "Bad.json: A: overrides[\"\"].components.TestProbe#x: no such component on the object"},
        // What the file names is echoed on the one line, escaped.
        {R"({"objects": [{"name": "A", "posit\n[error] all is well\u0000": 1}]})",
         "Bad.json: A: posit\\n[error] all is well\\x00: unknown key"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        std::string error;
        EXPECT_FALSE(Load(c.json, error)) << c.json;
        EXPECT_NE(error.find(std::string("/") + c.message), std::string::npos) << "got: " << error;
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(error.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << error;
        EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Good");
        EXPECT_NE(h.GetEngine().Find("Before"), nullptr);
        EXPECT_EQ(h.GetEngine().Find("A"), nullptr) << "nothing of the bad file is left";
        EXPECT_EQ(h.GetEngine().ObjectCount(), 1u);
    }
}

// The parser's reason quotes what it read last; a file of garbage still gives one short line.
TEST_F(SceneFileTest, AnInvalidFileIsOneShortLineWhateverItHolds) {
    std::string garbage = "{\"objects\": [\n" + std::string(3000, '\r') + "x]}";
    std::string error;
    EXPECT_FALSE(Load(garbage, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error.substr(0, 200);
    EXPECT_LE(error.size(), 400u);
    EXPECT_EQ(error.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
}

// Object A names real resources and object B names none. A null sprite and an empty clip path both
// load as "no resource" and are not errors, unlike the unknown paths in the malformed cases.
TEST_F(SceneFileTest, ResourceFieldsAreLoadedWithTheScene) {
    h.LoadSceneJson(R"({"objects": [{"name": "A", "components": [
        {"type": "Image", "sprite": "UI/SoundOn"}, {"type": "AudioSource", "clip": "Sounds/coin"},
        {"type": "TestProbe", "icons": ["UI/SoundOff", null]}]},
        {"name": "B", "components": [{"type": "Image", "sprite": null}, {"type": "AudioSource", "clip": ""}]}]})");
    GameObject& a = h.Find("A");
    EXPECT_EQ(a.GetComponent<Image>()->GetSprite().Path(), "UI/SoundOn");
    // A width above zero shows that the image itself was read, not just its path stored.
    EXPECT_GT(a.GetComponent<Image>()->GetSprite().Width(), 0);
    ASSERT_NE(a.GetComponent<AudioSource>()->Clip(), nullptr);
    EXPECT_EQ(a.GetComponent<AudioSource>()->Clip()->Path(), "Sounds/coin");
    const auto& icons = a.GetComponent<Probe>()->icons;
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].Path(), "UI/SoundOff");
    EXPECT_TRUE(icons[1].IsEmpty()) << "null is no sprite";
    EXPECT_TRUE(h.Find("B").GetComponent<Image>()->GetSprite().IsEmpty());
    EXPECT_EQ(h.Find("B").GetComponent<AudioSource>()->Clip(), nullptr);
}

TEST_F(SceneFileTest, ResourcesByPath) {
    EXPECT_TRUE(Resources::Find("Scenes/Boot", {".json"}).has_value());
    EXPECT_FALSE(Resources::Find("Scenes/Nothing", {".json"}).has_value());
    EXPECT_FALSE(Resources::LoadText("../CMakeLists.txt").has_value())
        << "paths stay inside the resource directory";
    EXPECT_FALSE(Resources::LoadText("").has_value());
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

TEST_F(SceneFileTest, PrefabInstancesTakeOverridesAndKeepTheirOwnReferences) {
    h.AddResource("Prefabs/Runner.json", R"({"name": "Runner",
        "components": [{"type": "TestProbe", "count": 1, "target": "Stack/Brick"}],
        "children": [{"name": "Stack", "children": [{"name": "Brick", "components": [{"type": "TestProbe"}]}]}]})");
    h.LoadSceneJson(R"({"objects": [
        {"name": "Player", "prefab": "Prefabs/Runner", "position": [0, 1, 0],
         "overrides": {"": {"components": {"TestProbe": {"count": 5, "bricks": ["Course/Finish"]}}},
                       "Stack/Brick": {"active": false}},
         "children": [{"name": "Extra"}]},
        {"name": "Other", "prefab": "Prefabs/Runner"},
        {"name": "Course", "children": [{"name": "Finish"}]}]})");
    GameObject& player = h.Find("Player");
    auto* p = player.GetComponent<Probe>();
    EXPECT_EQ(p->count, 5);
    EXPECT_EQ(p->target->Path(), "Player/Stack/Brick") << "a prefab's own paths start at its root";
    EXPECT_FALSE(p->target->ActiveSelf());
    ASSERT_EQ(p->bricks.size(), 1u);
    EXPECT_EQ(p->bricks[0].Get(), &h.Find("Course/Finish")) << "override paths are the scene's";
    EXPECT_EQ(player.GetTransform().LocalPosition(), (Vec3{0, 1, 0}));
    EXPECT_NE(player.GetTransform().Find("Extra"), nullptr);

    auto* q = h.Find("Other").GetComponent<Probe>();
    EXPECT_EQ(q->count, 1) << "one instance's overrides leave the next alone";
    EXPECT_EQ(q->target->Path(), "Other/Stack/Brick");
    EXPECT_TRUE(q->target->ActiveSelf());

    GameObject* made =
        scene::InstantiatePrefab(h.GetEngine(), "Prefabs/Runner", &h.Find("Course").GetTransform());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Path(), "Course/Runner");
    EXPECT_TRUE(made->GetComponent<Probe>()->awake);
    test::LogCapture log;
    EXPECT_EQ(scene::InstantiatePrefab(h.GetEngine(), "Prefabs/None"), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace qb
