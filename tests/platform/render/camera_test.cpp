#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "support/harness.h"

namespace qb {
namespace {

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

}  // namespace
}  // namespace qb
