// Every generated model read back from the resource directory with the glTF library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model_gen/models.h"
#include "models/model_reader.h"

namespace {

using namespace qb::test::models;

TEST(ModelFilesTest, EveryGeneratedModelReadsBackWithItsPartsFacingOutAndWithinItsBudget) {
    for (const qb::models::Model& made : qb::models::AllModels()) {
        SCOPED_TRACE(made.path);
        if (MadeByHand(made.path)) continue;
        const ModelFile& file = Model(made.path);
        ASSERT_EQ(file.error, "");
        ASSERT_EQ(file.parts.size(), made.parts.size());
        EXPECT_EQ(file.Triangles(), made.Triangles());
        for (size_t i = 0; i < file.parts.size(); ++i) {
            const ModelFile::Part& part = file.parts[i];
            EXPECT_EQ(part.material, made.parts[i].name) << "part " << i;
            // glTF's front faces wind counter-clockwise: each turns the way its normals point.
            for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
                const uint32_t a = part.indices[t], b = part.indices[t + 1], c = part.indices[t + 2];
                ASSERT_LT(std::max({a, b, c}), part.positions.size());
                Vec face = Cross(Sub(part.positions[b], part.positions[a]),
                                 Sub(part.positions[c], part.positions[a]));
                Vec n = part.normals[a];
                for (int k = 0; k < 3; ++k) n[k] += part.normals[b][k] + part.normals[c][k];
                ASSERT_GT(Dot(face, n), 0) << "part " << i << ", triangle " << t / 3;
            }
        }
        const bool character = made.path.starts_with("Models/Characters/Character");
        const size_t budget = character                                      ? 1500
                              : made.path.starts_with("Models/Bricks/Brick") ? 200
                              : made.path.starts_with("Models/Bricks/")      ? 400
                                                                             : 1000;
        EXPECT_LE(file.Triangles(), budget);
        // Character 1's cape and crown are worn over character 0; the others stand alone.
        if (character && made.path.size() == std::string("Models/Characters/Character0").size() &&
            !made.path.ends_with("1")) {
            // Origin at the feet, about as tall as the runner's capsule, centred on it.
            const Vec lo = file.EngineMin(), hi = file.EngineMax();
            EXPECT_NEAR(lo[1], 0, 0.005);
            EXPECT_GT(hi[1], 0.9);
            EXPECT_LT(hi[1], 1.25);
            EXPECT_NEAR((lo[0] + hi[0]) / 2, 0, 0.1);
            EXPECT_NEAR((lo[2] + hi[2]) / 2, 0, 0.1);
        }
    }
}

TEST(ModelFilesTest, TheFilesAreInGltfSpaceMirroredFromTheEngines) {
    // The wizard holds his staff in his right hand, the engine's +X: glTF's -X.
    const std::string wizard = "Models/Characters/Character5";
    if (MadeByHand(wizard)) GTEST_SKIP();
    const ModelFile& file = Model(wizard);
    ASSERT_EQ(file.error, "");
    for (const ModelFile::Part& part : file.parts) {
        if (part.material != "Material/Characters/Wood") continue;
        for (const Vec& p : part.positions) EXPECT_LT(p[0], -0.15);
        return;
    }
    FAIL() << "no staff";
}

}  // namespace
