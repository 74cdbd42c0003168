// The character moves in every animator state: its silhouette, taken from captures drawn off-screen
// with the OpenGL renderer, changes between two frames a moment apart, on the start screen, while it
// runs, in each state the game or a scene can ask for, and in the pick screen's preview; and it holds
// still while the game's time is stopped.
#include <gtest/gtest.h>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/time.h"
#include "platform/render/gl/gl_capture.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "runner/main_character.h"
#include "shop/camera_parent.h"
#include "support/harness.h"
#include "support/on_screen.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

constexpr int W = 270, H = 480;

/// Where a world point lands in the capture, (x, y from the top).
std::pair<int, int> OnScreen(const CameraView& c, Vec3 p) {
    return test::OnScreen(c, p, W, H);
}

/// The pixels of a screen box that show the character's own colour (its clothes), lit or shaded.
struct Silhouette {
    int x0, y0, x1, y1;
    std::vector<bool> in;

    Silhouette(const FrameImage& f, std::pair<int, int> lo, std::pair<int, int> hi, Color colour)
        : x0(std::max(std::min(lo.first, hi.first), 0)),
          y0(std::max(std::min(lo.second, hi.second), 0)),
          x1(std::min(std::max(lo.first, hi.first), W - 1)),
          y1(std::min(std::max(lo.second, hi.second), H - 1)) {
        const float sum = colour.r + colour.g + colour.b;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint8_t* p = &f.rgb[(static_cast<size_t>(y) * W + x) * 3];
                const float s = std::max(float(p[0] + p[1] + p[2]), 1.0f);
                in.push_back(std::abs(p[0] / s - colour.r / sum) < 0.05f &&
                             std::abs(p[1] / s - colour.g / sum) < 0.05f &&
                             std::abs(p[2] / s - colour.b / sum) < 0.05f);
            }
    }
    int Count() const { return static_cast<int>(std::count(in.begin(), in.end(), true)); }
    bool At(int x, int y) const {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 &&
               in[static_cast<size_t>((y - y0) * (x1 - x0 + 1) + x - x0)];
    }
    /// Pixels in one silhouette and not the other: how far the character's shape changed. The
    /// camera trails its runner, so the shapes are first laid over each other as well as a shift
    /// of a few pixels lays them.
    int Moved(const Silhouette& o) const {
        int best = INT32_MAX;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                int n = 0;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) n += At(x, y) != o.At(x + dx, y + dy);
                best = std::min(best, n);
            }
        return best;
    }
};

class CharacterAnimation : public ::testing::Test {
protected:
    test::Harness h;
    std::unique_ptr<GlFrameCapture> capture;

    void SetUp() override {
        h.LoadScene("Boot");
        ASSERT_TRUE(
            h.StepUntil([&] { return HUD::Instance() && HUD::Instance()->state == HudState::Menu; }, 120));
        // A purple runner carrying wooden bricks: nothing else on the course has its colour.
        Singleton& gm = *Singleton::Instance();
        gm.currentColor = 4;
        gm.currentBrick = 1;
        MainCharacter::Instance()->ChangeCharacter();
        MainCharacter::Instance()->ChangeBrick(false);
        // A pick-up's sparkle over the runner is not the runner moving.
        for (ParticleSystem* p : h.Find("Course").GetComponentsInChildren<ParticleSystem>(true))
            p->SetEnabled(false);
        h.Step(2);
        capture = std::make_unique<GlFrameCapture>(h.GetEngine());
    }

    /// The character's silhouette now: `models` is the object holding its models, standing at its
    /// feet; the box reaches a little past its reach.
    Silhouette Shape(GameObject& models) {
        // The HUD is drawn over the scene; only the scene is looked at here.
        Canvas& hud = *h.Find("HUD").GetComponent<Canvas>();
        hud.SetEnabled(false);
        const FrameImage f = capture->Capture(W, H);
        hud.SetEnabled(true);
        EXPECT_TRUE(capture->HasOpenGl());
        const CameraView& camera = *RenderSystem::Of(h.GetEngine()).Recorder()->LastFrame().camera;
        const Vec3 feet = models.GetTransform().Position();
        const Renderer* r = models.GetComponentInChildren<Renderer>();
        EXPECT_NE(r, nullptr);
        const Color colour = r && r->FirstMaterial() ? r->FirstMaterial()->GetColor() : Color{};
        return Silhouette(f, OnScreen(camera, feet + Vec3{-0.6f, -0.1f, 0}),
                          OnScreen(camera, feet + Vec3{0.6f, 1.3f, 0}), colour);
    }

    /// How far the silhouette moves over `frames` frames.
    int MovesOver(GameObject& models, int frames) {
        const Silhouette before = Shape(models);
        h.Step(frames);
        const Silhouette after = Shape(models);
        EXPECT_GT(before.Count(), 40) << "the character is in view";
        return before.Moved(after);
    }
};

// Far more than a camera that trails its runner by a pixel shows, far less than a limb's swing.
constexpr int MOVES = 25;

TEST_F(CharacterAnimation, EveryStateMovesTheCharacterAndStoppedTimeHoldsIt) {
    GameObject& models = h.Find("Runner/Character/Models");
    MainCharacter& runner = *MainCharacter::Instance();
    EXPECT_GT(MovesOver(models, 30), MOVES) << "idle on the start screen";

    test::TapElement(h, "TapToPlayButton");
    ASSERT_EQ(HUD::Instance()->state, HudState::IG);
    h.Step(30);
    EXPECT_GT(MovesOver(models, 6), MOVES) << "running";

    Time::SetTimeScale(0);
    EXPECT_EQ(MovesOver(models, 10), 0) << "running, with the game's time stopped";
    Time::SetTimeScale(1);

    for (const char* state : {"Push", "Build", "Celebration", "Cry", "Run"}) {
        SCOPED_TRACE(state);
        runner.SetAnimationState(state);
        h.Step(15);  // past the blend
        ASSERT_FALSE(runner.dead);
        EXPECT_GT(MovesOver(models, 12), MOVES);
        Time::SetTimeScale(0);
        EXPECT_EQ(MovesOver(models, 8), 0) << "with the game's time stopped";
        Time::SetTimeScale(1);
    }
}

TEST_F(CharacterAnimation, EveryCharacterRunsOnItsOwnLegs) {
    GameObject& models = h.Find("Runner/Character/Models");
    MainCharacter& runner = *MainCharacter::Instance();
    test::TapElement(h, "TapToPlayButton");
    h.Step(20);
    for (int c = 0; c < 9; ++c) {
        SCOPED_TRACE(c);
        Singleton::Instance()->currentCharacter = c;
        runner.ChangeCharacter();
        h.Step(2);
        ASSERT_FALSE(runner.dead);
        EXPECT_GT(MovesOver(models, 6), MOVES);
    }
}

TEST_F(CharacterAnimation, ThePickScreensPreviewIdles) {
    CameraParent::Instance()->ShowPickScene();
    h.Step(2);
    GameObject& preview = h.Find("CameraRig/PickScene/Character");
    EXPECT_GT(MovesOver(preview, 30), MOVES);
    Time::SetTimeScale(0);
    EXPECT_EQ(MovesOver(preview, 10), 0) << "with the game's time stopped";
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace qb
