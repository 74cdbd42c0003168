// Every renderer of the prefabs and the level scenes checked against the model it names.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "models/model_reader.h"

namespace {

using namespace qb::test::models;
using nlohmann::json;

/// Every renderer below `object`, with its object and the path to it.
struct Found {
    std::string path, mesh;
    std::vector<std::string> materials;
    // Points into the parsed document, so an entry is valid only while that `json` lives and stays
    // unmodified. The test keeps both in the same loop pass.
    const json* object;
};
// A missing key yields a shared empty array, so callers can loop over the result without checking
// for the key first.
const json& List(const json& object, const char* key) {
    static const json none = json::array();
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}
void Renderers(const json& object, const std::string& at, std::vector<Found>& out) {
    // A prefab instance may carry no name of its own, so its prefab reference stands in for it,
    // and "?" when neither is there. The path serves failure messages and the heads check.
    const std::string path = at + "/" + object.value("name", object.value("prefab", std::string("?")));
    for (const json& c : List(object, "components"))
        if (c.value("type", "") == "MeshRenderer" || c.value("type", "") == "SkinnedMeshRenderer")
            out.push_back(
                {path, c.value("mesh", ""), c.value("materials", std::vector<std::string>{}), &object});
    for (const json& child : List(object, "children")) Renderers(child, path, out);
}

/// The box collider of `object` as (centre, size), default (0, 1); false without one.
bool Collider(const json& object, Vec& centre, Vec& size) {
    for (const json& c : List(object, "components"))
        if (c.value("type", "") == "BoxCollider") {
            centre = c.value("center", Vec{0, 0, 0});
            size = c.value("size", Vec{1, 1, 1});
            return true;
        }
    // Here `centre` and `size` are left as the caller passed them, so they may be read only after
    // a true result.
    return false;
}

TEST(ContentModelsTest, EveryRendererNamesAModelWithASlotPerPartAndBricksFillTheirColliders) {
    std::vector<fs::path> files;
    for (const char* dir : {"Prefabs", "Scenes"})
        for (const auto& e : fs::directory_iterator(RESOURCES / dir))
            if (e.path().extension() == ".json" && e.path().string().find(".plan.") == std::string::npos)
                files.push_back(e.path());
    // The template lies outside the two resource directories scanned above, so it is added by
    // name.
    files.push_back(SOURCE / "content/levels/template.json");

    // Both sets span all the files: `named` feeds the closing check for expected models, and
    // `materials` limits the file lookup to one per distinct material.
    std::set<std::string> named, materials;
    size_t heads = 0, fitted = 0;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        json doc = json::parse(in);
        std::vector<Found> found;
        // A scene holds an array of root objects, while a prefab document is itself the root
        // object.
        if (doc.contains("objects")) {
            for (const json& o : doc["objects"]) Renderers(o, f.filename().string(), found);
        } else {
            Renderers(doc, f.filename().string(), found);
        }
        for (const Found& r : found) {
            SCOPED_TRACE(r.path);
            // These names stand for no model file, so passing them on to `Model` would report a
            // load error.
            if (r.mesh == "" || r.mesh == "Cube" || r.mesh == "Quad" || r.mesh == "Capsule") continue;
            named.insert(r.mesh);
            const ModelFile& model = Model(r.mesh);
            // A model that cannot be read ends the whole test here, since its parts and bounds
            // would mean nothing in the checks below.
            ASSERT_EQ(model.error, "") << r.mesh;
            EXPECT_EQ(r.materials.size(), model.parts.size()) << r.mesh << ": one material per part";
            for (const std::string& m : r.materials) {
                if (!materials.insert(m).second) continue;
                EXPECT_TRUE(fs::exists(RESOURCES / (m + ".json"))) << m;
            }
            if (r.path.find("Stickman_heads") != std::string::npos) {
                // Slots 0 and 1 take the chosen colour and the hit flash.
                ++heads;
                EXPECT_GE(model.parts.size(), 2u) << r.mesh;
            }
            // Filled by `Collider` in the condition below, which runs last, so the body is entered
            // only with both set.
            Vec centre, size;
            if ((r.mesh.starts_with("Models/Bricks/") || r.mesh == "Models/Course/Ground") &&
                Collider(*r.object, centre, size)) {
                ++fitted;
                // Colliders are written in engine space, so the bounds must be the mirrored ones.
                // With x from -1 to 3 the size is 4 and the centre 1, each allowed to differ by
                // 0.003.
                const Vec lo = model.EngineMin(), hi = model.EngineMax();
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(hi[k] - lo[k], size[k], 0.003) << r.mesh << " axis " << k;
                    EXPECT_NEAR((hi[k] + lo[k]) / 2, centre[k], 0.003) << r.mesh << " axis " << k;
                }
            }
        }
    }
    // This counts renderers rather than distinct models, so a model shown in both places counts
    // twice.
    EXPECT_EQ(heads, 18u) << "nine characters on the runner and nine in the preview";
    EXPECT_GT(fitted, 36u) << "the runner's bricks and pieces, and the ground";
    for (const char* expected :
         {"Models/Characters/Character0", "Models/Bricks/Floor8", "Models/Course/Obstacle",
          "Models/Course/ZoneX10", "Models/Course/FinishGate", "Models/Course/Coin"})
        EXPECT_TRUE(named.count(expected)) << expected << " is named by no renderer";
}

}  // namespace
