// What a player sees three seconds into level 1, from a capture drawn off-screen with the OpenGL
// renderer: the course under the runner, the runner, the stack it carries and the HUD, each where
// the scene puts it. Colours are taken from the scene's own materials and places from its own
// camera, so the test follows the content rather than a stored picture.
#include <gtest/gtest.h>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/render/gl/gl_capture.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "runner/main_character.h"
#include "support/harness.h"
#include "support/on_screen.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

constexpr int W = 270, H = 480;

/// A colour's hue and saturation without its brightness, which the light changes.
struct Chroma {
    float r, g, b;
    explicit Chroma(float r_, float g_, float b_) {
        const float sum = std::max(r_ + g_ + b_, 1e-3f);
        r = r_ / sum, g = g_ / sum, b = b_ / sum;
    }
    bool Near(const Chroma& o) const {
        return std::abs(r - o.r) < 0.05f && std::abs(g - o.g) < 0.05f && std::abs(b - o.b) < 0.05f;
    }
};

/// Pixels within `radius` of (x, y from the top) whose colour is the material's, lit or shaded.
int CountLike(const FrameImage& f, int x, int y, int radius, Color colour) {
    const Chroma want(colour.r, colour.g, colour.b);
    int n = 0;
    for (int j = std::max(y - radius, 0); j <= std::min(y + radius, f.height - 1); ++j)
        for (int i = std::max(x - radius, 0); i <= std::min(x + radius, f.width - 1); ++i) {
            const uint8_t* p = &f.rgb[(static_cast<size_t>(j) * f.width + i) * 3];
            n += Chroma(p[0], p[1], p[2]).Near(want);
        }
    return n;
}

/// Where a world point lands in the capture, (x, y from the top).
std::pair<int, int> OnScreen(const CameraView& c, Vec3 p) {
    return test::OnScreen(c, p, W, H);
}

Color MaterialOf(GameObject& o) {
    const Renderer* r = o.GetComponentInChildren<Renderer>();
    EXPECT_NE(r, nullptr) << o.Path();
    return r && r->FirstMaterial() ? r->FirstMaterial()->GetColor() : Color{};
}

/// How many pixels of a screen rectangle (engine pixels) differ clearly between two captures.
int Changed(const FrameImage& a, const FrameImage& b, const Rect& screen, Vec2 screenSize) {
    const int x0 = static_cast<int>(screen.x / screenSize.x * W),
              x1 = static_cast<int>((screen.x + screen.width) / screenSize.x * W);
    const int y1 = H - static_cast<int>(screen.y / screenSize.y * H),
              y0 = H - static_cast<int>((screen.y + screen.height) / screenSize.y * H);
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, W); ++x) {
            const size_t i = (static_cast<size_t>(y) * W + x) * 3;
            n += std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) +
                     std::abs(a.rgb[i + 2] - b.rgb[i + 2]) >
                 60;
        }
    return n;
}

TEST(LevelCapture, ThreeSecondsIntoLevelOneTheCourseRunnerStackAndHudShow) {
    test::Harness h;
    h.LoadScene("Boot");
    ASSERT_TRUE(
        h.StepUntil([&] { return HUD::Instance() && HUD::Instance()->state == HudState::Menu; }, 120));
    h.Step(2);
    test::TapElement(h, "TapToPlayButton");
    ASSERT_EQ(HUD::Instance()->state, HudState::IG);
    h.Step(180);
    const MainCharacter& runner = *MainCharacter::Instance();
    ASSERT_FALSE(runner.dead);

    GlFrameCapture capture(h.GetEngine());
    const FrameImage withHud = capture.Capture(W, H);
    ASSERT_TRUE(capture.HasOpenGl());
    ASSERT_EQ(withHud.width, W);
    const CameraView& camera = *RenderSystem::Of(h.GetEngine()).Recorder()->LastFrame().camera;

    // The course: the ground a little ahead of the runner.
    const Vec3 feet = runner.GetTransform().Position();
    GameObject* ground = nullptr;
    for (Transform* t : h.Find("Course").GetTransform().Children())
        if (t->GetGameObject().Name().rfind("Ground", 0) == 0 && !ground) ground = &t->GetGameObject();
    ASSERT_NE(ground, nullptr);
    auto [gx, gy] = OnScreen(camera, feet + Vec3{0.9f, 0, 1.5f});
    EXPECT_GT(CountLike(withHud, gx, gy, 4, MaterialOf(*ground)), 60) << "the ground at " << gx << ", " << gy;

    // The runner: its body, a little above its feet.
    GameObject& model = h.Find("Runner/Character/Models");
    auto [rx, ry] = OnScreen(camera, feet + Vec3{0, 0.45f, 0});
    EXPECT_GT(CountLike(withHud, rx, ry, 3, MaterialOf(model)), 30) << "the runner at " << rx << ", " << ry;

    // The stack: the middle of the bricks it carries.
    std::vector<Transform*> carried;
    for (const Ref<GameObject>& brick : runner.bricks)
        if (GameObject* b = brick.Get(); b && b->ActiveInHierarchy()) carried.push_back(&b->GetTransform());
    ASSERT_GE(carried.size(), 3u) << "bricks picked up on the way";
    const Transform& middle = *carried[carried.size() / 2];
    auto [sx, sy] = OnScreen(camera, middle.Position());
    EXPECT_GT(CountLike(withHud, sx, sy, 2, MaterialOf(middle.GetGameObject())), 8)
        << "the stack at " << sx << ", " << sy;

    // The HUD: the coin counter and the build buttons are drawn over the scene, and nothing else is.
    Canvas* canvas = h.Find("HUD").GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    canvas->SetEnabled(false);
    const FrameImage without = capture.Capture(W, H);
    canvas->SetEnabled(true);
    const Vec2 screen{static_cast<float>(h.GetEngine().GetDevice().ScreenWidth()),
                      static_cast<float>(h.GetEngine().GetDevice().ScreenHeight())};
    for (const char* element : {"MoneyText", "FloorButton", "LadderButton"}) {
        std::optional<Rect> r = test::ElementRect(h, element);
        ASSERT_TRUE(r.has_value()) << element;
        const float area = r->width / screen.x * W * r->height / screen.y * H;
        EXPECT_GT(Changed(withHud, without, *r, screen), area * 0.3f) << element;
    }
    const Rect runnerArea{static_cast<float>(rx - 3) / W * screen.x, (H - ry - 3.0f) / H * screen.y,
                          6 / float(W) * screen.x, 6 / float(H) * screen.y};
    EXPECT_EQ(Changed(withHud, without, runnerArea, screen), 0) << "the runner is not under the HUD";
}

}  // namespace
}  // namespace qb
