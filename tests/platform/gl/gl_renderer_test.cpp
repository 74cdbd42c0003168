// The OpenGL renderer drawing small scenes off-screen: grouping into instanced draws, materials and
// fog where the scene puts them, and particles that look the same every time a frame is drawn.
#include "platform/render/gl/gl_renderer.h"

#include <gtest/gtest.h>

#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "support/harness.h"

namespace qb {
namespace {

constexpr int W = 64, H = 96;

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context_ = OffscreenContext::Create(error);
        ASSERT_NE(context_, nullptr) << error;
        target_ = GlTarget::Create(W, H, 1, error);
        ASSERT_NE(target_, nullptr) << error;
        renderer_ = GlRenderer::Create(GlDialect::Desktop33, error);
        ASSERT_NE(renderer_, nullptr) << error;
        h_.AddResource("Material/Red.json", R"({"color": [0.9, 0.1, 0.1]})");
        h_.AddResource("Material/Blue.json", R"({"color": [0.1, 0.2, 0.9]})");
    }
    void TearDown() override {
        renderer_.reset();
        target_.reset();
    }

    /// The engine's last frame drawn again into the target.
    Pixels Draw() {
        std::vector<DrawItem> items;
        target_->Bind();
        renderer_->DrawFrame(RenderSystem::Of(h_.GetEngine()).Recorder()->LastFrame().View(items), W, H);
        return target_->ReadPixels();
    }
    static const uint8_t* At(const Pixels& p, int x, int y) {
        return &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    }

    test::Harness h_;
    std::unique_ptr<OffscreenContext> context_;
    std::unique_ptr<GlTarget> target_;
    std::unique_ptr<GlRenderer> renderer_;
};

std::string Row(const char* material, float x, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out +=
            std::string(R"(, {"name": "B", "position": [)") + std::to_string(x) + ", 0, " +
            std::to_string(2 + i) +
            R"(], "scale": [0.8, 0.8, 0.8], "components": [{"type": "MeshRenderer", "mesh": "Cube", "materials": [")" +
            material + R"("]}]})";
    return out;
}

// Thirty cubes of two materials are two draws beside the sky's; each shows in its colour, the far
// one goes into the fog, and the sky stays above.
TEST_F(GlRendererTest, ItemsOfOneMeshAndMaterialAreOneDrawInTheirColour) {
    h_.LoadSceneJson(std::string(R"({"objects": [
        {"name": "Camera", "position": [0, 1, -4], "components": [{"type": "Camera", "fieldOfView": 60}]},
        {"name": "Env", "components": [{"type": "Environment", "sky": [0.2, 0.4, 1], "fog": [1, 1, 1],
            "fogStart": 20, "fogEnd": 40}]},
        {"name": "Far", "position": [0, 1, 300], "scale": [40, 40, 1],
            "components": [{"type": "MeshRenderer", "mesh": "Cube", "materials": ["Material/Red"]}]})") +
                     Row("Material/Red", -1.2f, 15) + Row("Material/Blue", 1.2f, 15) + "]}");
    h_.Step();
    const Pixels p = Draw();
    EXPECT_EQ(renderer_->DrawCalls(), 3);
    const uint8_t* red = At(p, W / 2 - 12, H / 2 + 8);
    EXPECT_GT(red[0], 2 * red[2]) << "the left row is red";
    const uint8_t* blue = At(p, W / 2 + 12, H / 2 + 8);
    EXPECT_GT(blue[2], 2 * blue[0]) << "the right row is blue";
    const uint8_t* far = At(p, W / 2, H / 2 - 4);
    EXPECT_GT(far[1], 240) << "the far wall is in the fog";
    const uint8_t* sky = At(p, W / 2, 1);
    EXPECT_GT(sky[2], sky[0] + 60) << "the sky overhead";
}

// Particles fly by their batch's age and seed alone: the same frame draws the same picture, and a
// later one draws them elsewhere.
TEST_F(GlRendererTest, ParticlesAreAFunctionOfTheFrame) {
    h_.LoadSceneJson(R"({"objects": [
        {"name": "Camera", "position": [0, 1, -3], "components": [{"type": "Camera"}]},
        {"name": "Burst", "position": [0, 0.5, 0], "components": [{"type": "ParticleSystem", "duration": 1,
            "loop": false, "burstTimes": [0], "burstCounts": [40], "startLifetime": 2}]}]})");
    h_.Step(10);
    const Pixels first = Draw();
    EXPECT_EQ(renderer_->DrawCalls(), 2) << "the sky and every particle in one draw";
    const Pixels again = Draw();
    EXPECT_EQ(first.rgba, again.rgba);
    h_.Step(10);
    EXPECT_NE(Draw().rgba, first.rgba);
    h_.Step(120);
    const Pixels gone = Draw();
    EXPECT_EQ(renderer_->DrawCalls(), 1) << "no particles left";
    EXPECT_NE(gone.rgba, first.rgba);
}

}  // namespace
}  // namespace qb
