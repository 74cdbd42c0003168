// What the sound and vibration toggles of the HUD prefab look like on screen, read back from the
// software rasterizer: sprite names alone cannot tell a swapped picture.
#include <gtest/gtest.h>

#include <string>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/render/ui_raster.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

constexpr const char* LEVEL_SCENE = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 70}]},
  {"prefab": "Prefabs/AudioEffects"},
  {"prefab": "Prefabs/HUD"}]})";

// A switched-off toggle carries a red slash through its middle; a switched-on one has none there.
bool CrossedOut(const FrameImage& frame, Vec2 centre) {
    const int x = static_cast<int>(centre.x), y = frame.height - 1 - static_cast<int>(centre.y);
    const uint8_t* p = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
    return p[0] > 180 && p[1] < 120 && p[2] < 120;
}

TEST(HudToggleLook, EachToggleIsCrossedOutExactlyWhileItsSettingIsOff) {
    const struct {
        const char* path;
        bool Singleton::*disabled;
    } TOGGLES[] = {{"HUD/MenuButtons/Sounds", &Singleton::disableSounds},
                   {"HUD/MenuButtons/Vibrations", &Singleton::disableVib}};
    test::Harness h;
    for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i) h.AddScene("Level" + std::to_string(i), LEVEL_SCENE);
    h.LoadScene("Boot");
    Singleton& gm = *Singleton::Instance();
    gm.OpenLevel();
    h.Step(2);
    ASSERT_NE(HUD::Instance(), nullptr);
    UiRaster raster(h.GetEngine());
    for (const auto& toggle : TOGGLES) {
        // A fresh game has both settings on; each press flips the setting and its picture.
        for (bool disabled : {false, true, false}) {
            ASSERT_EQ(gm.*toggle.disabled, disabled) << toggle.path;
            std::optional<Rect> rect = test::ElementRect(h, toggle.path);
            ASSERT_TRUE(rect.has_value()) << toggle.path;
            EXPECT_EQ(CrossedOut(raster.Draw(1080, 1920), rect->Center()), disabled)
                << toggle.path << (disabled ? " switched off" : " switched on");
            test::TapElement(h, toggle.path);
        }
    }
}

}  // namespace
}  // namespace qb
