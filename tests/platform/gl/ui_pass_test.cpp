// The OpenGL pass of the user interface, read back from an off-screen target and held against the
// software picture of the same scene: the two must show the same thing.
#include "platform/render/gl/ui_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include <epoxy/gl.h>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/device/screen_capture.h"
#include "platform/render/camera.h"
#include "platform/render/ui_raster.h"
#include "platform/ui/layout.h"
#include "support/harness.h"
#include "support/ui_scene.h"

namespace qb {
namespace {

using test::Rgb;
using test::UiElement;

constexpr Rgb BACKGROUND = test::UI_BACKGROUND;

constexpr const char* LEVEL_SCENE = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 70}]},
  {"prefab": "Prefabs/AudioEffects"},
  {"prefab": "Prefabs/HUD"}]})";

/// How two pictures of the same size differ: the mean of every channel's difference, and how many
/// pixels differ by more than an antialiased edge's rounding in some channel.
struct Difference {
    double mean = 0;
    int pixelsOff = 0;
};

Difference Compare(const FrameImage& a, const FrameImage& b, int tolerance = 24) {
    Difference d;
    long total = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int worst = 0;
        for (size_t k = 0; k < 3; ++k) {
            int diff = std::abs(a.rgb[i + k] - b.rgb[i + k]);
            total += diff;
            worst = std::max(worst, diff);
        }
        d.pixelsOff += worst > tolerance;
    }
    d.mean = a.rgb.empty() ? 0 : static_cast<double>(total) / static_cast<double>(a.rgb.size());
    return d;
}

class UiPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context_ = OffscreenContext::Create(error);
        ASSERT_NE(context_, nullptr) << error;
    }

    std::unique_ptr<GlUiPass> MakePass(const GlUiPass::Options& options = {}) {
        std::string error;
        auto pass = GlUiPass::Create(dialect_, options, error);
        EXPECT_NE(pass, nullptr) << error;
        return pass;
    }

    /// The pass's picture at width x height over the camera's background, as the software one starts.
    FrameImage Draw(GlUiPass& pass, const Engine& engine, int width, int height) {
        std::string error;
        auto target = GlTarget::Create(width, height, 1, error);
        EXPECT_NE(target, nullptr) << error;
        if (!target) return {};
        target->Bind();
        const Color bg = Camera::Main()->background;
        auto byte = [](float v) { return std::round(Clamp01(v) * 255.0f) / 255.0f; };
        glClearColor(byte(bg.r), byte(bg.g), byte(bg.b), 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pass.Draw(engine, width, height);
        Pixels p = target->ReadPixels();
        FrameImage f{p.width, p.height, {}};
        f.rgb.reserve(p.rgba.size() / 4 * 3);
        for (size_t i = 0; i < p.rgba.size(); i += 4) f.rgb.insert(f.rgb.end(), &p.rgba[i], &p.rgba[i + 3]);
        return f;
    }

    GlDialect dialect_ = GlDialect::Desktop33;
    std::unique_ptr<OffscreenContext> context_;
};

// The shaders differ between the dialects only in their first lines; the pictures must not.
class UiPassDialectTest : public UiPassTest, public ::testing::WithParamInterface<GlDialect> {
protected:
    void SetUp() override {
        dialect_ = GetParam();
        UiPassTest::SetUp();
    }
};

test::HarnessOptions Screen(int width, int height) {
    test::HarnessOptions o;
    o.screenWidth = width;
    o.screenHeight = height;
    return o;
}

// Every kind of element the HUD uses, some overlapping: sprites with hard and soft edges, each fill
// method (one mirrored), a wrapped text, a cut one and a half-transparent panel over the lower part.
std::string MixedScene() {
    const std::string elements[] = {
        UiElement("Quads", 10, 210, 80, 80,
                  R"({"type": "Image", "sprite": "UI/Quads", "color": [0.5, 1, 1, 1]})"),
        UiElement("Coin", 110, 210, 80, 80, R"({"type": "Image", "sprite": "UI/IconCoin"})"),
        UiElement("Bar", 10, 170, 180, 30, R"({"type": "Image", "color": [1, 1, 0, 1], "fillAmount": 0.5})"),
        UiElement(
            "Label", 10, 110, 180, 55,
            R"({"type": "Text", "color": [1, 1, 1, 1], "text": "HELLO WORLD, WRAPPED", "fontSize": 20})"),
        // Far too big for its rectangle: cut at its edges.
        UiElement("Cut", 120, 172, 60, 26,
                  R"({"type": "Text", "color": [0.1, 0, 0.3, 1], "text": "WWWWWW", "fontSize": 40})"),
        UiElement("Clock", 10, 20, 80, 80,
                  R"({"type": "Image", "color": [1, 0.5, 0, 1], "fillAmount": 0.4, "fillMethod": "radial"})"),
        UiElement("Gauge", 95, 20, 10, 80,
                  R"({"type": "Image", "color": [1, 0, 1, 1], "fillAmount": 0.5, "fillMethod": "vertical"})"),
        UiElement("Mirrored", 190, 20, 80, 80,
                  R"({"type": "Image", "sprite": "UI/Quads", "fillAmount": 0.6})",
                  R"("scale": [-1, 1, 1], )"),
        UiElement("Panel", 0, 0, 200, 50, R"({"type": "Image", "color": [0, 0, 0, 0.5]})"),
    };
    std::string joined;
    for (const std::string& e : elements) joined += (joined.empty() ? "" : ",") + e;
    return test::UiScene(joined, true, 200, 300);
}

std::unique_ptr<test::Harness> MixedHarness() {
    auto h = std::make_unique<test::Harness>(Screen(200, 300));
    test::AddQuadrantSprite(*h);
    h->LoadSceneJson(MixedScene());
    return h;
}

TEST_P(UiPassDialectTest, DrawsWhatTheSoftwarePictureDraws) {
    auto h = MixedHarness();
    auto pass = MakePass();
    ASSERT_NE(pass, nullptr);
    UiRaster raster(h->GetEngine());
    // At the screen's size, and stretched to a size that puts every edge between pixels.
    for (auto [width, height] : {std::pair{200, 300}, std::pair{310, 470}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        FrameImage gpu = Draw(*pass, h->GetEngine(), width, height);
        FrameImage cpu = raster.Draw(width, height);
        ASSERT_EQ(gpu.rgb.size(), cpu.rgb.size());
        Difference d = Compare(gpu, cpu);
        EXPECT_LT(d.mean, 0.5);
        EXPECT_LE(d.pixelsOff, width * height / 2000) << "of " << width * height;
    }
}

TEST_P(UiPassDialectTest, ColoursFillsAndAlphaLandOnTheRightPixels) {
    auto h = MixedHarness();
    auto pass = MakePass();
    ASSERT_NE(pass, nullptr);
    FrameImage f = Draw(*pass, h->GetEngine(), 200, 300);
    const struct {
        int x, y;
        Rgb want;
        const char* what;
    } probes[] = {
        {5, 295, BACKGROUND, "outside every element"},
        // Corners of the stretched 2 x 2 sprite meet only their own texel; the tint halves red.
        {11, 288, {128, 0, 0}, "sprite's top left"},
        {88, 288, {0, 255, 0}, "sprite's top right"},
        {11, 211, {0, 0, 255}, "sprite's bottom left"},
        {88, 211, {128, 255, 255}, "sprite's bottom right"},
        {50, 205, BACKGROUND, "just below the sprite"},
        // Half of 180 pixels from the left: up to 100 filled, from 100 the background.
        {99, 185, {255, 255, 0}, "filled half of the bar"},
        {101, 185, BACKGROUND, "empty half of the bar"},
        // Clockwise from the top about (50, 60): 0.4 of a turn covers the right, not the left.
        {70, 80, {255, 128, 0}, "inside the radial fill"},
        {30, 80, BACKGROUND, "outside the radial fill"},
        {80, 45, {128, 64, 0}, "radial fill under the half-black panel"},
        {50, 30, {26, 51, 77}, "outside the radial fill, under the panel"},
        {100, 55, {255, 0, 255}, "vertical fill's lower half"},
        {100, 65, BACKGROUND, "vertical fill's upper half"},
        // Mirrored about its left edge it covers 110..190 and fills from the right, down to 142; its
        // sprite's left column is on the right.
        {188, 98, {255, 0, 0}, "mirrored sprite's top left"},
        {188, 22, {0, 0, 128}, "mirrored sprite's bottom left under the panel"},
        {188, 60, {131, 0, 124}, "mirrored sprite between its left texels"},
        {130, 60, BACKGROUND, "mirrored fill's empty side"},
        {195, 10, {26, 51, 77}, "the panel over the background"},
    };
    for (const auto& p : probes) test::ExpectPixelNear(test::PixelAt(f, p.x, p.y), p.want, p.what, 2);
}

// The HUD prefab's start screen, as a player first sees it.
TEST_F(UiPassTest, TheHudStartScreenMatchesInAHandfulOfDraws) {
    test::Harness h;
    for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i) h.AddScene("Level" + std::to_string(i), LEVEL_SCENE);
    h.LoadScene("Boot");
    Singleton::Instance()->OpenLevel();
    h.Step(2);
    ASSERT_NE(HUD::Instance(), nullptr);
    auto pass = MakePass();
    ASSERT_NE(pass, nullptr);
    FrameImage gpu = Draw(*pass, h.GetEngine(), 540, 960);
    FrameImage cpu = UiRaster(h.GetEngine()).Draw(540, 960);
    Difference d = Compare(gpu, cpu);
    EXPECT_LT(d.mean, 0.2);
    EXPECT_LE(d.pixelsOff, 540 * 960 / 2000);
    // Some thirty sprites and texts.
    EXPECT_GT(UiDrawList(h.GetEngine()).size(), 20u);
    EXPECT_LE(pass->DrawCalls(), 3);
}

std::string Join(const std::vector<std::string>& elements) {
    std::string joined;
    for (const std::string& e : elements) joined += (joined.empty() ? "" : ",") + e;
    return joined;
}

TEST_F(UiPassTest, ConsecutiveQuadsShareADrawWhileTheyReadTheSamePages) {
    const auto grid = [](int count, const std::function<std::string(int)>& graphic) {
        std::vector<std::string> elements;
        for (int i = 0; i < count; ++i)
            elements.push_back(UiElement("E" + std::to_string(i), static_cast<float>(i % 10 * 20),
                                         static_cast<float>(i / 10 * 20), 18, 18, graphic(i)));
        return Join(elements);
    };
    const std::string coin = R"({"type": "Image", "sprite": "UI/IconCoin"})";
    const auto twelveSprites = [](int i) {
        return R"({"type": "Image", "sprite": "UI/)" + std::string(i % 12 < 9 ? "Character" : "Color") +
               std::to_string(i % 12 < 9 ? i % 12 : i % 12 - 9) + R"("})";
    };
    GlUiPass::Options smallPages;
    smallPages.spriteAtlasSize = smallPages.spriteAtlasMaxSize = 128;
    const struct {
        const char* what;
        std::string elements;
        GlUiPass::Options options;
        int draws;
    } cases[] = {
        {"one sprite between plain colours",
         grid(120, [&](int i) { return i % 2 ? coin : R"({"type": "Image", "color": [1, 0, 0, 0.5]})"; }),
         {},
         1},
        {"one sprite between texts",
         grid(120,
              [&](int i) {
                  return i % 2
                             ? coin
                             : R"({"type": "Text", "text": ")" + std::to_string(i) + R"(", "fontSize": 12})";
              }),
         {},
         1},
        {"twelve sprites in turn, all on one page", grid(24, twelveSprites), {}, 1},
        // Pages too small for any of them: each sprite has a page of its own, and every change of
        // sprite is a change of page.
        {"twelve sprites in turn, each on its own page", grid(24, twelveSprites), smallPages, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Harness h(Screen(200, 300));
        h.LoadSceneJson(test::UiScene(c.elements, true, 200, 300));
        auto pass = MakePass(c.options);
        ASSERT_NE(pass, nullptr);
        FrameImage gpu = Draw(*pass, h.GetEngine(), 200, 300);
        EXPECT_EQ(pass->DrawCalls(), c.draws);
        // Each quad still samples its own sprite, and only its own.
        Difference d = Compare(gpu, UiRaster(h.GetEngine()).Draw(200, 300), 8);
        EXPECT_EQ(d.pixelsOff, 0);
    }
}

// Pages of 64 texels that may grow to 128 hold a few glyphs of 40 pixels each: the alphabet grows
// the first page and opens more, and past one page the next frame starts the atlas again.
TEST_F(UiPassTest, TheGlyphAtlasGrowsAndOpensPagesAsTextsNeedThem) {
    test::Harness h(Screen(300, 400));
    h.LoadSceneJson(test::UiScene(
        UiElement(
            "Alphabet", 10, 10, 280, 380,
            R"({"type": "Text", "color": [0, 0, 0, 1], "text": "ABCDE FGHIJ KLMNO PQRST UVWXYZ", "fontSize": 40})"),
        true, 300, 400));
    GlUiPass::Options options;
    options.glyphAtlasSize = 64;
    options.glyphAtlasMaxSize = 128;
    options.glyphAtlasMaxPages = 1;
    auto pass = MakePass(options);
    ASSERT_NE(pass, nullptr);
    FrameImage first = Draw(*pass, h.GetEngine(), 300, 400);
    const TextureAtlas& atlas = pass->GlyphAtlas();
    EXPECT_EQ(atlas.PageWidth(0), 128);
    EXPECT_GE(atlas.Pages(), 2);
    EXPECT_EQ(atlas.Pictures(), 26);
    Difference d = Compare(first, UiRaster(h.GetEngine()).Draw(300, 400), 8);
    EXPECT_EQ(d.pixelsOff, 0);
    EXPECT_LT(d.mean, 0.2);
    FrameImage second = Draw(*pass, h.GetEngine(), 300, 400);
    EXPECT_EQ(atlas.Pictures(), 26);
    EXPECT_EQ(second.rgb, first.rgb);
}

// What a 3D pass set before the interface is what it finds after it.
TEST_F(UiPassTest, PutsBackTheStateItChanges) {
    test::Harness h(Screen(100, 200));
    h.LoadSceneJson(
        test::UiScene(UiElement("Box", 10, 10, 20, 20, R"({"type": "Image", "sprite": "UI/IconCoin"})") +
                      "," + UiElement("Label", 10, 50, 80, 40, R"({"type": "Text", "text": "HI"})")));
    auto pass = MakePass();
    ASSERT_NE(pass, nullptr);
    std::string error;
    auto target = GlTarget::Create(100, 200, 1, error);
    ASSERT_NE(target, nullptr) << error;
    GLuint vao = 0, texture = 0;
    glGenVertexArrays(1, &vao);
    glGenTextures(1, &texture);
    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glViewport(1, 2, 30, 40);

    pass->Draw(h.GetEngine(), 100, 200);
    EXPECT_EQ(pass->DrawCalls(), 1);

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0, viewport[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(viewport[3], 40);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(vao));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, static_cast<GLint>(texture));
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
    glDeleteVertexArrays(1, &vao);
}

INSTANTIATE_TEST_SUITE_P(Dialects, UiPassDialectTest,
                         ::testing::Values(GlDialect::Desktop33, GlDialect::Es30));

}  // namespace
}  // namespace qb
