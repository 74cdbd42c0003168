#pragma once
// The user interface drawn in software, so a headless run can show what a player would see of the
// HUD. It draws UiDrawList (platform/ui/layout.h) back to front over the main camera's background:
// - an image with a sprite: the sprite's pixels stretched bilinearly over the rectangle, tinted by
//   the colour (alpha included); without a sprite, a rectangle of the colour;
// - a fill cuts the image from the left (horizontal), the bottom (vertical) or clockwise from the
//   top (radial), in the element's own axes, so a mirrored element fills from its mirrored side;
// - a text in its font (the default DejaVu Sans Bold when it names none) at fontSize pixels per
//   reference unit, wrapped at spaces to the rectangle's width, placed by its alignment and cut at
//   the rectangle's edges (ui_text.h, which the OpenGL pass shares).
// Decoded sprites and fonts are kept per file for the rasterizer's life.
#include <filesystem>
#include <map>
#include <vector>

#include "platform/device/screen_capture.h"
#include "platform/render/ui_text.h"

namespace qb {

class Sprite;

class UiRaster : public FrameSource {
public:
    static inline const std::filesystem::path DEFAULT_FONT = FontLibrary::DEFAULT_FONT;

    explicit UiRaster(Engine& engine, std::filesystem::path defaultFont = DEFAULT_FONT);
    ~UiRaster() override;

    /// The interface at width × height pixels: the screen's layout stretched over the image.
    FrameImage Draw(int width, int height);
    /// The interface drawn over a picture of the scene, stretched over it as Draw does.
    void DrawOver(FrameImage& image);
    /// The interface at the current resolution, the size a capture writes.
    FrameImage ReadFrame() override;

    /// Premultiplied RGBA, rows from the top.
    struct Pixels {
        int width = 0, height = 0;
        std::vector<float> rgba;
    };

private:
    const Pixels* SpritePixels(const Sprite& sprite);

    Engine& engine_;
    FontLibrary fonts_;
    std::map<std::filesystem::path, Pixels> sprites_;  // empty pixels: a file that did not decode
};

/// One frame of the engine's interface at width × height pixels, by a rasterizer that keeps nothing.
FrameImage RasterizeUi(Engine& engine, int width, int height);

}  // namespace qb
