/*
 * Checks which camera Camera::Main() picks and what a stepped frame records from the camera and
 * the environment. Each test builds a Harness and loads a scene from JSON; the tests then read
 * Camera::Main() directly or the frame held by the render system's recorder. Main() is expected to
 * follow a switch at once, whereas the frame is read only after a Step() that follows the change.
 * With no usable camera or environment the answer is null or an empty optional, not a default.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "support/harness.h"

namespace qb {
namespace {

// The two unusable cameras stand first in the scene and fail for different reasons, an inactive
// object and a disabled component. Taking simply the first camera loaded would therefore fail
// here. The right one sits below a parent, so nesting must not hide it.
TEST(Camera, MainIsTheFirstActiveEnabledCameraFromTheScene) {
    test::Harness h;
    EXPECT_EQ(Camera::Main(), nullptr);
    h.LoadSceneJson(R"({"objects": [
        {"name": "Preview", "active": false, "components": [{"type": "Camera"}]},
        {"name": "Off", "components": [{"type": "Camera", "enabled": false}]},
        {"name": "CameraParent", "children": [{"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 50}]}]}]})");
    Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetGameObject().Name(), "Main Camera");
    EXPECT_EQ(main->fieldOfView, 50.0f);
}

// The order is main, preview, spare at first. Switching main off and on again makes it preview,
// spare, main, so disabling preview and then spare leads back to main.
TEST(Camera, ADisabledMainCameraHandsOverToTheNextInTheOrderEnabled) {
    struct Case {
        const char* how;
        std::function<void(Camera& main, bool on)> set;
    };
    // The second case leaves the camera itself enabled and switches its parent, so it needs the
    // camera to be a child, as it is under Rig.
    const Case cases[] = {
        {"camera disabled", [](Camera& c, bool on) { c.SetEnabled(on); }},
        {"parent inactive",
         [](Camera& c, bool on) { c.GetTransform().Parent()->GetGameObject().SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh harness gives each case the starting order again, as the previous one has
        // changed it.
        test::Harness h;
        h.LoadSceneJson(R"({"objects": [
            {"name": "Rig", "children": [{"name": "Main Camera", "components": [{"type": "Camera"}]}]},
            {"name": "Preview", "components": [{"type": "Camera"}]},
            {"name": "Spare", "components": [{"type": "Camera"}]}]})");
        Camera& mainCam = *h.Find("Rig/Main Camera").GetComponent<Camera>();
        Camera& preview = *h.Find("Preview").GetComponent<Camera>();
        Camera& spare = *h.Find("Spare").GetComponent<Camera>();
        ASSERT_EQ(Camera::Main(), &mainCam);
        c.set(mainCam, false);
        EXPECT_EQ(Camera::Main(), &preview);
        c.set(mainCam, true);
        EXPECT_EQ(Camera::Main(), &preview) << "a camera enabled again joins at the back";
        preview.SetEnabled(false);
        EXPECT_EQ(Camera::Main(), &spare);
        spare.SetEnabled(false);
        EXPECT_EQ(Camera::Main(), &mainCam);
        // The other two are disabled by now, so destroying this one leaves no candidate. The
        // reference mainCam must not be used after this.
        Destroy(mainCam.GetGameObject());
        h.Step();
        EXPECT_EQ(Camera::Main(), nullptr);
    }
}

TEST(Camera, TheFrameLooksThroughTheMainCamera) {
    test::Harness h;
    auto* rec = RenderSystem::Of(h.GetEngine()).Recorder();
    h.Step();
    EXPECT_FALSE(rec->LastFrame().camera.has_value()) << "no camera, no view";

    h.LoadSceneJson(R"({"objects": [{"name": "Main Camera", "position": [0, 6, -8], "rotation": [30, 0, 0],
        "components": [{"type": "Camera", "fieldOfView": 70, "nearClip": 0.5, "farClip": 200,
                        "background": [0.1, 0.2, 0.3]}]}]})");
    h.Step();
    ASSERT_TRUE(rec->LastFrame().camera.has_value());
    // This refers into the recorded frame, so all checks on it come before any further step.
    const CameraView& v = *rec->LastFrame().camera;
    const Transform& t = h.Find("Main Camera").GetTransform();
    EXPECT_EQ(v.camera, Camera::Main()->Id());
    EXPECT_EQ(v.fieldOfView, 70.0f);
    EXPECT_EQ(v.nearClip, 0.5f);
    EXPECT_EQ(v.farClip, 200.0f);
    EXPECT_EQ(v.background, (Color{0.1f, 0.2f, 0.3f, 1}));
    // Width over height, 0.5625: the view is taller than wide.
    EXPECT_NEAR(v.aspect, 1080.0f / 1920.0f, 1e-6f);

    // The view puts the eye at the origin looking along +z; the projection maps the near plane to
    // depth -1 and the far plane to +1.
    EXPECT_NEAR(v.view.TransformPoint(t.Position()).SqrLength(), 0, 1e-8f);
    // The camera is pitched by 30 degrees and away from the origin, so the point lands on (0, 0,
    // 10) only if the view undoes both and keeps lengths.
    const Vec3 ahead = v.view.TransformPoint(t.Position() + t.Forward() * 10);
    EXPECT_NEAR(Distance(ahead, {0, 0, 10}), 0, 1e-4f) << ahead;
    const Vec3 above = v.view.TransformPoint(t.Position() + t.Up());
    EXPECT_NEAR(Distance(above, {0, 1, 0}), 0, 1e-5f) << above;
    for (auto [depth, ndc] : {std::pair{0.5f, -1.0f}, std::pair{200.0f, 1.0f}}) {
        const Mat4& p = v.projection;
        // A point on the view axis has x and y of zero, so only the z and w rows and their last
        // two columns count. If w equals the depth, z must be -0.5 at depth 0.5 and 200 at depth
        // 200.
        const float z = p.At(2, 2) * depth + p.At(2, 3), w = p.At(3, 2) * depth + p.At(3, 3);
        EXPECT_NEAR(z / w, ndc, 1e-4f) << "depth " << depth;
    }
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// Dusk sets every value checked here and comes first; Noon sets none, so it shows the defaults
// once Dusk is inactive.
TEST(Environment, TheFirstEnabledEnvironmentLightsTheFrame) {
    test::Harness h;
    auto* rec = RenderSystem::Of(h.GetEngine()).Recorder();
    h.LoadSceneJson(R"({"objects": [
        {"name": "Dusk", "components": [{"type": "Environment", "sky": [0.1, 0.1, 0.3], "fog": [0.3, 0.2, 0.4],
            "fogStart": 10, "fogEnd": 40, "lightRotation": [90, 0, 0], "lightColor": [1, 0.5, 0.2],
            "ambient": [0.2, 0.2, 0.3]}]},
        {"name": "Noon", "components": [{"type": "Environment"}]}]})");
    h.Step();
    ASSERT_TRUE(rec->LastFrame().environment.has_value());
    const EnvironmentView& e = *rec->LastFrame().environment;
    EXPECT_EQ(e.sky, (Color{0.1f, 0.1f, 0.3f, 1}));
    EXPECT_EQ(e.fog, (Color{0.3f, 0.2f, 0.4f, 1}));
    EXPECT_EQ(e.fogStart, 10);
    EXPECT_EQ(e.fogEnd, 40);
    EXPECT_NEAR(Distance(e.lightDirection, {0, -1, 0}), 0, 1e-5f) << "pitched 90 degrees: straight down";
    EXPECT_EQ(e.lightColor, (Color{1, 0.5f, 0.2f, 1}));

    h.Find("Dusk").SetActive(false);
    h.Step();
    ASSERT_TRUE(rec->LastFrame().environment.has_value());
    // The expected value is read from a newly built component, so a changed default needs no edit
    // here.
    EXPECT_EQ(rec->LastFrame().environment->fogEnd, Environment().fogEnd) << "the next one takes over";
    h.Find("Noon").SetActive(false);
    h.Step();
    EXPECT_FALSE(rec->LastFrame().environment.has_value());
}

}  // namespace
}  // namespace qb
