// Scene files built to hurt the loader: numbers past what the parser holds, nesting without end,
// huge root lists and prefabs that fan out. Each is refused (or loaded) in linear time with one line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/scene/scene_file.h"
#include "support/harness.h"

namespace qb {
namespace {

// Has an integer, a float and lists of integers and references, so range checks can be tested on
// single values and on list elements, and reference lookup on a very long list.
struct Numbers : Component {
    int count = 0;
    float speed = 0;
    std::vector<int> counts;
    std::vector<Ref<GameObject>> targets;
    static void Reflect(TypeBuilder<Numbers>& t) {
        t.Field("count", &Numbers::count)
            .Field("speed", &Numbers::speed)
            .Field("counts", &Numbers::counts)
            .Field("targets", &Numbers::targets);
    }
};

class SceneLimitsTest : public ::testing::Test {
protected:
    // ExpectRefused counts on this state: a scene named Good with one object. A test that loads
    // something else must load such a scene again before it calls ExpectRefused.
    void SetUp() override {
        ComponentRegistry::Global().Register<Numbers>("TestNumbers");
        h.LoadSceneJson(R"({"objects": [{"name": "Before"}]})", "Good");
    }

    /// Loads text as a scene; expects a refusal with one error line containing `message`, and the
    /// running scene untouched.
    void ExpectRefused(const std::string& json, const std::string& message) {
        auto file = dir.Path() / "Bad.json";
        std::ofstream(file) << json;
        test::LogCapture log;
        std::string error;
        EXPECT_FALSE(h.GetEngine().LoadSceneFile(file, "Bad", &error));
        EXPECT_NE(error.find(message), std::string::npos) << "got: " << error;
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Good");
        EXPECT_EQ(h.GetEngine().ObjectCount(), 1u) << "nothing of the refused file is left";
    }

    // Wraps one leaf in `depth` parents, so the result has depth + 1 levels and as many objects:
    // Nested(2) is N, N, Leaf.
    static std::string Nested(int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
        s += R"({"name": "Leaf"})";
        for (int i = 0; i < depth; ++i) s += "]}";
        return s;
    }

    test::TempDir dir;
    test::Harness h;
};

TEST_F(SceneLimitsTest, NumbersBeyondTheirTypeAreOneLineNotAnAbort) {
    ExpectRefused(R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})", "Bad.json: not valid JSON");
    ExpectRefused(R"({"objects": [{"name": "A", "position": [1e300, 0, 0]}]})",
                  "Bad.json: A: position: expected an array of 3 numbers");
    ExpectRefused(
        R"({"objects": [{"name": "A", "components": [{"type": "TestNumbers", "count": 4294967296}]}]})",
        "Bad.json: A: TestNumbers.count: expected a whole number");
    ExpectRefused(
        R"({"objects": [{"name": "A", "components": [{"type": "TestNumbers", "count": 18446744073709551615}]}]})",
        "Bad.json: A: TestNumbers.count: expected a whole number");
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "TestNumbers", "speed": -1e39}]}]})",
                  "Bad.json: A: TestNumbers.speed: expected a number");
    ExpectRefused(
        R"({"objects": [{"name": "A", "components": [{"type": "TestNumbers", "counts": [1, -3000000000]}]}]})",
        "Bad.json: A: TestNumbers.counts: expected an array of whole numbers");

    h.LoadSceneJson(R"({"objects": [{"name": "A", "components": [
        {"type": "TestNumbers", "count": -2147483648, "speed": 3.4e38, "counts": [2147483647]}]}]})");
    auto* n = h.Find("A").GetComponent<Numbers>();
    EXPECT_EQ(n->count, -2147483648);
    EXPECT_FLOAT_EQ(n->speed, 3.4e38f);
    EXPECT_EQ(n->counts, std::vector<int>{2147483647});
}

TEST_F(SceneLimitsTest, NestingPastTheLimitIsRefusedWithoutOverflowingTheStack) {
    ExpectRefused(R"({"objects": [)" + Nested(10'000) + "]}", "objects nest deeper than 64 levels");
    ExpectRefused(R"({"objects": [)" + Nested(scene::MAX_DEPTH) + "]}", "objects nest deeper than 64 levels");

    // Prefab levels count towards the same depth.
    h.AddResource("Prefabs/Deep.json", Nested(40));
    ExpectRefused(
        R"({"objects": [)" +
            Nested(30).replace(Nested(30).find(R"({"name": "Leaf"})"), 16, R"({"prefab": "Prefabs/Deep"})") +
            "]}",
        "nest deeper than 64");

    h.LoadSceneJson(R"({"objects": [)" + Nested(scene::MAX_DEPTH - 1) + "]}", "Deepest");
    EXPECT_EQ(h.GetEngine().ObjectCount(), size_t(scene::MAX_DEPTH));
}

TEST_F(SceneLimitsTest, APrefabThatFansOutIsRefusedBeforeAnythingIsBuilt) {
    // Ten children per level, each an instance of the next level: 10^7 objects at level 0.
    for (int level = 0; level < 7; ++level) {
        // Each file holds just ten children, and levels 0 to 5 name the next file, so the total
        // shows only when the instances are counted through all the levels.
        std::string children;
        for (int i = 0; i < 10; ++i)
            children += std::string(i ? ", " : "") +
                        (level == 6 ? R"({"name": "Leaf"})"
                                    : R"({"prefab": "Prefabs/Fan)" + std::to_string(level + 1) + R"("})");
        h.AddResource("Prefabs/Fan" + std::to_string(level) + ".json",
                      R"({"name": "Fan", "children": [)" + children + "]}");
    }
    ExpectRefused(R"({"objects": [{"prefab": "Prefabs/Fan0"}]})", "more than 200000 objects");

    test::LogCapture log;
    // Instantiating at run time obeys the same limit as loading a scene, but it reports through a
    // null result and the log instead of an error string.
    EXPECT_EQ(scene::InstantiatePrefab(h.GetEngine(), "Prefabs/Fan0"), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("more than 200000 objects"), std::string::npos) << log.Errors()[0];
    EXPECT_EQ(h.GetEngine().ObjectCount(), 1u);

    // A level that stays under the limit builds whole: 1 + 10 + 100 + ... + 10^4 objects.
    ASSERT_NE(scene::InstantiatePrefab(h.GetEngine(), "Prefabs/Fan3"), nullptr);
    // Fan3 is one object, with 10 of Fan4, 100 of Fan5, 1,000 of Fan6 and 10,000 leaves below it,
    // 11,111 in all; the extra one is Before.
    EXPECT_EQ(h.GetEngine().ObjectCount(), 1u + 11'111u);
}

TEST_F(SceneLimitsTest, ManyRootsLoadUnloadAndAreRefusedInLinearTime) {
    // Quadratic root removal made each of these take minutes; linear, they take well under a second.
    auto roots = [](size_t n) {
        std::string s = R"({"objects": [)";
        for (size_t i = 0; i < n; ++i) s += std::string(i ? "," : "") + R"({"name": "R"})";
        return s + "]}";
    };
    h.LoadSceneJson(roots(150'000), "Wide");
    EXPECT_EQ(h.GetEngine().ObjectCount(), 150'000u);
    h.LoadSceneJson(R"({"objects": [{"name": "After"}]})", "Good");
    EXPECT_EQ(h.GetEngine().ObjectCount(), 1u);

    std::string tooMany = roots(scene::MAX_OBJECTS + 1);
    ExpectRefused(tooMany, "more than 200000 objects");

    // A reference list over every root resolves through one index, not a scan per reference.
    std::string targets, named;
    for (int i = 0; i < 50'000; ++i) {
        targets += std::string(i ? "," : "") + "\"R" + std::to_string(i) + "\"";
        named += R"(,{"name": "R)" + std::to_string(i) + R"("})";
    }
    h.LoadSceneJson(R"({"objects": [{"name": "A", "components": [{"type": "TestNumbers", "targets": [)" +
                        targets + "]}]}" + named + "]}",
                    "Named");
    auto* a = h.Find("A").GetComponent<Numbers>();
    ASSERT_EQ(a->targets.size(), 50'000u);
    EXPECT_EQ(a->targets.back()->Name(), "R49999");
}

TEST_F(SceneLimitsTest, EachPrefabFileIsParsedOncePerRunUntilItChanges) {
    h.AddResource("Prefabs/Once.json", R"({"name": "Once"})");
    const std::string scene = R"({"objects": [{"prefab": "Prefabs/Once"}, {"prefab": "Prefabs/Once"}]})";
    h.AddScene("Twice", scene);
    h.LoadScene("Twice");
    // Taken after the first load, when the scene and the prefab have been parsed. The second load
    // and the direct instantiation must leave the number as it is.
    size_t parses = h.GetEngine().Documents().Parses();
    h.LoadScene("Twice");
    ASSERT_NE(scene::InstantiatePrefab(h.GetEngine(), "Prefabs/Once"), nullptr);
    EXPECT_EQ(h.GetEngine().Documents().Parses(), parses) << "loaded again from the parsed documents";

    // Overwrites the prefab but not the scene. The instances give no name of their own, so they
    // take the new root name, and the lookup of "Changed/New" can succeed only with the new text.
    h.AddResource("Prefabs/Once.json", R"({"name": "Changed", "children": [{"name": "New"}]})");
    h.LoadScene("Twice");
    EXPECT_NE(h.GetEngine().Find("Changed/New"), nullptr) << "a file changed on disk is read again";
}

}  // namespace
}  // namespace qb
