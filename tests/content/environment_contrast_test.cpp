// Whether each environment reads, measured on captures drawn off-screen with the OpenGL renderer:
// the track against what lies beyond its edge, the bricks lying on it and the obstacles against the
// track, and the level title against what is behind it. Places come from the scene's own camera and
// course, so the test follows the content rather than a stored picture.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "content/built_level.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/render/gl/gl_capture.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "support/harness.h"
#include "support/on_screen.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

constexpr int W = 270, H = 480;

// Colour distance (0 to 441) a player needs to tell two surfaces apart at a glance on a phone.
constexpr float EDGE = 60;       // the track and what lies beyond its edge
constexpr float ON_TRACK = 110;  // a brick or an obstacle and the track under it
constexpr float TITLE = 150;     // the title's letters and what is behind them

struct Rgb {
    float r = 0, g = 0, b = 0;
};

float Distance(Rgb a, Rgb b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

/// The mean colour within `radius` pixels of (x, y from the top).
Rgb Mean(const FrameImage& f, std::pair<int, int> at, int radius) {
    Rgb sum;
    int n = 0;
    for (int j = std::max(at.second - radius, 0); j <= std::min(at.second + radius, f.height - 1); ++j)
        for (int i = std::max(at.first - radius, 0); i <= std::min(at.first + radius, f.width - 1); ++i) {
            const uint8_t* p = &f.rgb[(static_cast<size_t>(j) * f.width + i) * 3];
            sum.r += p[0], sum.g += p[1], sum.b += p[2], ++n;
        }
    return n ? Rgb{sum.r / n, sum.g / n, sum.b / n} : Rgb{};
}

/// Where a world point lands in the capture, (x, y from the top).
std::pair<int, int> OnScreen(const CameraView& c, Vec3 p) {
    return test::OnScreen(c, p, W, H);
}

struct Environment {
    const char* name;
    int level;          // a level of it whose first run shows bricks (the first of each block, or near it)
    int obstacleLevel;  // a level of it with an obstacle across a run along +z; 0 for none
};

class EnvironmentContrast : public ::testing::TestWithParam<Environment> {
protected:
    test::Harness h;

    void Open(int level) {
        ASSERT_TRUE(test::OpenBuiltLevel(h, level));
        h.Step(60);
    }
    const CameraView& Camera() { return *RenderSystem::Of(h.GetEngine()).Recorder()->LastFrame().camera; }
    /// The ground piece of the course that holds (x, z), and its top.
    GameObject* GroundAt(float x, float z, float& top) {
        for (Transform* t : h.Find("Course").GetTransform().Children()) {
            const Vec3 p = t->Position(), s = t->LocalScale();
            const std::string& name = t->GetGameObject().Name();
            if (name.rfind("Ground", 0) != 0 && name.rfind("Corner", 0) != 0) continue;
            if (std::abs(x - p.x) < s.x / 2 && std::abs(z - p.z) < s.z / 2) {
                top = p.y + s.y / 2;
                return &t->GetGameObject();
            }
        }
        return nullptr;
    }
    FrameImage CaptureScene(GlFrameCapture& capture) {
        Canvas* canvas = h.Find("HUD").GetComponent<Canvas>();
        canvas->SetEnabled(false);
        FrameImage f = capture.Capture(W, H);
        canvas->SetEnabled(true);
        return f;
    }
};

TEST_P(EnvironmentContrast, TrackBricksObstaclesAndTitleStandOut) {
    const Environment env = GetParam();
    Open(env.level);
    GlFrameCapture capture(h.GetEngine());
    const FrameImage scene = CaptureScene(capture);
    ASSERT_TRUE(capture.HasOpenGl());
    const CameraView& camera = Camera();

    // The track a few metres ahead against what lies just beyond each of its edges.
    float top = 0;
    ASSERT_NE(GroundAt(0, 4.5f, top), nullptr) << "the first run reaches 4.5 ahead";
    float edge = 1e9f;
    for (float side : {-1.f, 1.f}) {
        const Rgb track = Mean(scene, OnScreen(camera, {side * 1.15f, top, 4.5f}), 2);
        const Rgb beyond = Mean(scene, OnScreen(camera, {side * 1.8f, top - 0.25f, 4.5f}), 2);
        edge = std::min(edge, Distance(track, beyond));
    }

    // The bricks lying ahead against the track beside them.
    float bricks = 1e9f;
    int seen = 0;
    for (Transform* t : h.Find("Course/BrickPicks").GetTransform().Children()) {
        const Vec3 p = t->Position();
        float at = 0;
        if (p.z < 1.5f || p.z > 8 || !GroundAt(p.x, p.z, at)) continue;
        const Rgb brick = Mean(scene, OnScreen(camera, p), 1);
        const Rgb track = Mean(scene, OnScreen(camera, {p.x + 0.55f, at, p.z}), 1);
        bricks = std::min(bricks, Distance(brick, track));
        ++seen;
    }
    ASSERT_GE(seen, 2) << "bricks lie on the first run";

    // The title's letters against the same pixels with the letters hidden.
    Text* title = h.Find("HUD/ProgressEnv/LevelName").GetComponent<Text>();
    ASSERT_NE(title, nullptr);
    const FrameImage with = capture.Capture(W, H);
    title->SetEnabled(false);
    const FrameImage without = capture.Capture(W, H);
    title->SetEnabled(true);
    Rgb letters, behind;
    int glyphs = 0;
    for (size_t i = 0; i < with.rgb.size(); i += 3) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d += std::abs(with.rgb[i + c] - without.rgb[i + c]);
        if (d < 60) continue;
        letters.r += with.rgb[i], letters.g += with.rgb[i + 1], letters.b += with.rgb[i + 2];
        behind.r += without.rgb[i], behind.g += without.rgb[i + 1], behind.b += without.rgb[i + 2];
        ++glyphs;
    }
    // Letters as light as what is behind them change almost no pixel: that is the fault itself.
    float titleContrast = 0;
    if (glyphs >= 100) {
        const float n = static_cast<float>(glyphs);
        titleContrast = Distance({letters.r / n, letters.g / n, letters.b / n},
                                 {behind.r / n, behind.g / n, behind.b / n});
    }

    // An obstacle across the track, seen from behind and above as the runner comes to it.
    float obstacle = -1;
    if (env.obstacleLevel) {
        Open(env.obstacleLevel);
        Transform* bar = nullptr;
        for (Transform* t : h.Find("Course").GetTransform().Children())
            if (t->GetGameObject().Name().rfind("Obstacle", 0) == 0 && t->LocalScale().x > 2 && !bar) bar = t;
        ASSERT_NE(bar, nullptr) << "level " << env.obstacleLevel << " has an obstacle across a run along +z";
        const Vec3 o = bar->Position();
        Transform& rig = h.Find("CameraRig").GetTransform();
        rig.SetPosition(rig.Position() + Vec3{o.x, o.y, o.z - 4});
        h.Step(2);
        const FrameImage near = CaptureScene(capture);
        const CameraView& view = Camera();
        float at = 0;
        ASSERT_NE(GroundAt(o.x + 1.1f, o.z - 0.7f, at), nullptr);
        const Rgb barColour = Mean(near, OnScreen(view, o), 3);
        const Rgb track = Mean(near, OnScreen(view, {o.x + 1.1f, at, o.z - 0.7f}), 2);
        obstacle = Distance(barColour, track);
    }

    std::cout << env.name << ": edge " << edge << ", bricks " << bricks << ", obstacle " << obstacle
              << ", title " << titleContrast << " (" << glyphs << " letter pixels)\n";
    EXPECT_GE(edge, EDGE) << env.name << ": the track against what lies beyond its edge";
    EXPECT_GE(bricks, ON_TRACK) << env.name << ": the bricks against the track";
    if (env.obstacleLevel) {
        EXPECT_GE(obstacle, ON_TRACK) << env.name << ": an obstacle against the track";
    }
    EXPECT_GE(titleContrast, TITLE) << env.name << ": the level title against what is behind it";
}

INSTANTIATE_TEST_SUITE_P(Environments, EnvironmentContrast,
                         ::testing::Values(Environment{"Meadow", 1, 0}, Environment{"Desert", 6, 6},
                                           Environment{"Snow", 11, 12}, Environment{"Forest", 17, 17},
                                           Environment{"Lava", 22, 25}, Environment{"Night", 26, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb
