// The scenery the course compiler puts round each built level: the environment's own props, standing
// on the banks, none of it solid and none of it on the runner's path (over the course or a gap, at any
// turn), checked against the plan's path and the scene's ground rather than the compiler's own sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "model_gen/scenery.h"

namespace qb::test {
namespace {

nlohmann::json ReadBuilt(const std::string& path) {
    std::ifstream in(std::filesystem::path(QB_TEST_RESOURCE_DIR) / path);
    EXPECT_TRUE(in.good()) << path;
    return in.good() ? nlohmann::json::parse(in) : nlohmann::json();
}

struct Area {
    double x0, z0, x1, z1;
    bool Overlaps(const Area& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
};

TEST(Scenery, PropsAndBanksStandClearOfTheRunnersPathAndAreNeverSolid) {
    for (int level = 1; level <= 30; ++level) {
        const std::string name = "Level" + std::to_string(level);
        SCOPED_TRACE(name);
        const nlohmann::json scene = ReadBuilt("Scenes/" + name + ".json");
        const nlohmann::json plan = ReadBuilt("Scenes/" + name + ".plan.json");
        ASSERT_TRUE(scene.is_object() && plan.is_object());

        // The path, track-wide and past its corners, and every piece of ground the course has.
        std::vector<Area> path;
        const auto& p = plan["path"];
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const double ax = p[i][0], az = p[i][1], bx = p[i + 1][0], bz = p[i + 1][1];
            path.push_back({std::min(ax, bx) - 1.49, std::min(az, bz) - 1.49, std::max(ax, bx) + 1.49,
                            std::max(az, bz) + 1.49});
        }
        for (const auto& o : scene["objects"][0]["children"])
            // The unseen floors that catch a fall ("Pit...") lie under the banks on purpose.
            if (o.contains("scale") && o["components"][0].value("isTrigger", false) == false &&
                o["name"].get<std::string>().rfind("Pit", 0) != 0) {
                const double x = o["position"][0], z = o["position"][2], sx = o["scale"][0],
                             sz = o["scale"][2];
                path.push_back({x - sx / 2 + 0.01, z - sz / 2 + 0.01, x + sx / 2 - 0.01, z + sz / 2 - 0.01});
            }

        const auto scenery = std::find_if(scene["objects"].begin(), scene["objects"].end(),
                                          [](const auto& o) { return o.value("name", "") == "Scenery"; });
        ASSERT_NE(scenery, scene["objects"].end());
        const auto& own = scenery::PROPS[(level - 1) / 5];
        int props = 0, banks = 0;
        for (const auto& group : (*scenery)["children"]) {
            for (const auto& o : group.value("children", nlohmann::json::array())) {
                for (const auto& c : o["components"]) EXPECT_EQ(c["type"], "MeshRenderer") << o["name"];
                const std::string mesh = o["components"][0]["mesh"];
                const double x = o["position"][0], z = o["position"][2];
                Area footprint{};
                if (group["name"] == "Banks") {
                    ++banks;
                    const double sx = o["scale"][0], sz = o["scale"][2];
                    footprint = {x - sx / 2, z - sz / 2, x + sx / 2, z + sz / 2};
                } else {
                    ++props;
                    const auto it =
                        std::find_if(std::begin(own), std::end(own),
                                     [&](const scenery::Prop& prop) { return mesh == prop.model; });
                    ASSERT_NE(it, std::end(own)) << mesh << " belongs to another environment";
                    const double r = it->radius * o["scale"][0].get<double>();
                    footprint = {x - r, z - r, x + r, z + r};
                }
                for (const Area& a : path)
                    EXPECT_FALSE(footprint.Overlaps(a))
                        << o["name"] << " at " << x << ", " << z << " stands on the runner's path";
            }
        }
        EXPECT_GE(banks, 4);
        EXPECT_GE(props, 20) << "an environment with depth";
        EXPECT_LE(props, 300) << "a frame's budget";
    }
}

}  // namespace
}  // namespace qb::test
