#pragma once
// Small interface scenes as scene JSON, for tests that look at the drawn picture: one canvas whose
// reference size is the screen's, so one reference unit is one pixel, under a camera whose
// background is UI_BACKGROUND; and the picture's pixels read back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/device/screen_capture.h"
#include "support/harness.h"

namespace qb::test {

using Rgb = std::array<int, 3>;

constexpr Rgb UI_BACKGROUND{51, 102, 153};

/// The pixel over screen pixel (x, y), y up as screen rectangles are.
inline Rgb PixelAt(const FrameImage& f, int x, int y) {
    const uint8_t* p = &f.rgb[(static_cast<size_t>(f.height - 1 - y) * f.width + x) * 3];
    return {p[0], p[1], p[2]};
}

inline void ExpectPixelNear(Rgb got, Rgb want, const std::string& what, int tolerance = 1) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance)
            << what << " channel " << k << ": got " << got[0] << "," << got[1] << "," << got[2];
}

/// UI/Quads: 2 x 2 pixels, top row red and green, bottom row blue and white.
inline void AddQuadrantSprite(Harness& h) {
    h.AddResource("UI/Quads.png",
                  ScreenCapture::EncodePng({2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}}));
}

/// An element with its bottom-left corner at (x, y) in canvas units; `extra` adds object fields.
inline std::string UiElement(const std::string& name, float x, float y, float w, float h,
                             const std::string& graphic, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", )" + extra + R"("components": [{"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) + ", " +
           std::to_string(h) + "]}, " + graphic + "]}";
}

/// The elements under a canvas of width x height units, with or without the camera.
inline std::string UiScene(const std::string& elements, bool camera = true, int width = 100,
                           int height = 200) {
    std::string cam =
        R"({"name": "Main Camera", "components": [{"type": "Camera", "background": [0.2, 0.4, 0.6, 1]}]}, )";
    return R"({"objects": [)" + (camera ? cam : std::string()) +
           R"({"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [)" +
           std::to_string(width) + ", " + std::to_string(height) + R"(]}], "children": [)" + elements +
           "]}]}";
}

}  // namespace qb::test
