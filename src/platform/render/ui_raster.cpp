/*
 * Draws the user interface on the CPU into an RGB image, either on a plain background or over a
 * picture already there. DrawOver walks the UI draw list in order, so later items cover earlier
 * ones, and hands images to DrawImage and text to DrawText. Both clip to the item's rectangle and
 * blend through Over, which expects colours already multiplied by their alpha. Screen rectangles
 * have y up while image rows run from the top, so each path flips y on its way to the pixels.
 * Decoded sprites are cached by file for the life of the UiRaster.
 */
#include "platform/render/ui_raster.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace qb {

namespace {

// A neutral sky blue for scenes without a camera, as the camera's own default.
constexpr Color NO_CAMERA_BACKGROUND{0.45f, 0.72f, 0.95f, 1};

/// The image being drawn, with how many of its pixels make one screen pixel.
struct Target {
    FrameImage& image;
    // Image size over screen size for each axis: a 960 pixel wide image of a 1920 pixel wide
    // screen has sx 0.5.
    float sx, sy;

    /// A screen rectangle in image pixels, still with y up.
    Rect ToImage(const Rect& r) const { return {r.x * sx, r.y * sy, r.width * sx, r.height * sy}; }
    uint8_t* Pixel(int x, int yUp) {
        // Row 0 is the top of the image, so in one 100 high yUp 0 lands on row 99. Nothing is
        // checked here; callers pass coordinates already clipped to the image.
        return &image.rgb[(static_cast<size_t>(image.height - 1 - yUp) * image.width + x) * 3];
    }
};

uint8_t ToByte(float v) {
    // The cast truncates, so adding 0.5 rounds to nearest: 0.45 becomes 114.75, then 115.25, and
    // is stored as 115.
    return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f);
}

/// Premultiplied source over the pixel: rgb in 0..255 already times its alpha.
void Over(uint8_t* px, float r, float g, float b, float a) {
    float keep = 1 - a;
    // White at half alpha over 100 gives 127.5 + 50 + 0.5 = 178. The cap is needed because tints
    // may have channels above 1, and converting a float beyond the byte's range is undefined.
    px[0] = static_cast<uint8_t>(std::min(r + px[0] * keep + 0.5f, 255.0f));
    px[1] = static_cast<uint8_t>(std::min(g + px[1] * keep + 0.5f, 255.0f));
    px[2] = static_cast<uint8_t>(std::min(b + px[2] * keep + 0.5f, 255.0f));
}

/// The sprite's colour at (u, v), v from the top, between the four nearest texel centres.
void SampleBilinear(const UiRaster::Pixels& p, float u, float v, float out[4]) {
    // Taking off 0.5 puts texel centres on whole numbers: with width 4, u 0.5 gives 1.5, halfway
    // between texels 1 and 2.
    float fx = u * static_cast<float>(p.width) - 0.5f, fy = v * static_cast<float>(p.height) - 0.5f;
    // Floor rather than a cast, which would turn -0.5 into 0 and make the blend weight negative.
    float bx = std::floor(fx), by = std::floor(fy);
    float ax = fx - bx, ay = fy - by;
    // Past the outer texel centres the edge texels hold.
    int ix = static_cast<int>(bx), iy = static_cast<int>(by);
    // Both neighbours are clamped separately: at u 0 the indices -1 and 0 both become 0, so the
    // edge texel blends with itself.
    int x0 = std::clamp(ix, 0, p.width - 1), x1 = std::clamp(ix + 1, 0, p.width - 1);
    int y0 = std::clamp(iy, 0, p.height - 1), y1 = std::clamp(iy + 1, 0, p.height - 1);
    const float* t00 = &p.rgba[(static_cast<size_t>(y0) * p.width + x0) * 4];
    const float* t10 = &p.rgba[(static_cast<size_t>(y0) * p.width + x1) * 4];
    const float* t01 = &p.rgba[(static_cast<size_t>(y1) * p.width + x0) * 4];
    const float* t11 = &p.rgba[(static_cast<size_t>(y1) * p.width + x1) * 4];
    for (int k = 0; k < 4; ++k) {
        float top = t00[k] + (t10[k] - t00[k]) * ax;
        float bottom = t01[k] + (t11[k] - t01[k]) * ax;
        out[k] = top + (bottom - top) * ay;
    }
}

/// Whether the radial fill covers a point of the element, (u, v) from its bottom left: clockwise
/// from the top, about the centre, measured in the element's proportions.
bool InRadialFill(float u, float v, float fill, const Rect& r) {
    // Passing x before y makes angle 0 point up and grow clockwise. In a square, the middle of the
    // right edge is at a quarter turn, covered from fill 0.25 on; the middle of the left edge
    // comes out negative and is turned into three quarters.
    float angle = std::atan2((u - 0.5f) * r.width, (v - 0.5f) * r.height);
    if (angle < 0) angle += 2 * PI;
    return angle <= fill * 2 * PI;
}

void DrawImage(Target& t, const UiDrawItem& item, const Image& image, const UiRaster::Pixels* sprite) {
    const Color c = image.color;
    const float fill = image.ShownFillAmount();
    if (c.a <= 0 || fill <= 0) return;
    const Rect r = t.ToImage(item.rect);
    const PixelSpan s = CoverPixels(r, t.image.width, t.image.height);
    if (s.Empty() || r.width <= 0 || r.height <= 0) return;
    const FillMethod method = image.GetFillMethod();
    const bool mirrorX = item.scale.x < 0, mirrorY = item.scale.y < 0;
    // The element's own u of every column, computed once per image.
    std::vector<float> us(static_cast<size_t>(s.x1 - s.x0));
    for (int x = s.x0; x < s.x1; ++x) {
        // Measured at the pixel's centre: for an element 4 wide starting at 10, column 10 gives
        // 0.5 / 4 = 0.125. Mirroring changes u for the fill test as well as the sprite, so a
        // mirrored horizontal fill starts at the right.
        float u = (static_cast<float>(x) + 0.5f - r.x) / r.width;
        us[static_cast<size_t>(x - s.x0)] = mirrorX ? 1 - u : u;
    }
    // Premultiplied as Over wants it: rgb scaled to 0..255 and times alpha, with alpha itself kept
    // in 0..1.
    const float tint[4] = {c.r * c.a * 255, c.g * c.a * 255, c.b * c.a * 255, Clamp01(c.a)};
    for (int y = s.y0; y < s.y1; ++y) {
        float v = (static_cast<float>(y) + 0.5f - r.y) / r.height;
        if (mirrorY) v = 1 - v;
        // Unmirrored v grows from the bottom, so a vertical fill rises from there and whole rows
        // above it are skipped.
        if (method == FillMethod::Vertical && v > fill) continue;
        uint8_t* px = t.Pixel(s.x0, y);
        for (float u : us) {
            uint8_t* here = px;
            // Moves on before the fill tests, so that a skipped pixel does not put px out of step
            // with u.
            px += 3;
            if (method == FillMethod::Horizontal && u > fill) continue;
            if (method == FillMethod::Radial && !InRadialFill(u, v, fill, r)) continue;
            if (!sprite) {
                Over(here, tint[0], tint[1], tint[2], tint[3]);
                continue;
            }
            float texel[4];
            // Sprite rows are stored from the top, while v counts from the bottom.
            SampleBilinear(*sprite, u, 1 - v, texel);
            // Texel and tint are both premultiplied, so their product is too and needs no further
            // alpha step.
            Over(here, texel[0] * tint[0], texel[1] * tint[1], texel[2] * tint[2], texel[3] * tint[3]);
        }
    }
}

void DrawText(Target& t, const UiDrawItem& item, const Text& text, const Font& font) {
    const Color c = text.color;
    // The size follows the vertical scale only, so glyphs are not stretched when sx and sy differ.
    const float px = TextPixelSize(text, item.scale.y * t.sy);
    if (c.a <= 0 || px < 1 || text.text.empty()) return;
    const Rect r = t.ToImage(item.rect);
    const PixelSpan clip = CoverPixels(r, t.image.width, t.image.height);
    if (clip.Empty()) return;
    // From here y runs down from the image's top, as the glyph bitmaps do.
    const int clipTop = t.image.height - clip.y1, clipBottom = t.image.height - clip.y0;
    const float tint[4] = {c.r * c.a * 255, c.g * c.a * 255, c.b * c.a * 255, Clamp01(c.a)};
    for (const TextLine& line : LayOutText(font, text.text, px, text.Alignment(), r, t.image.height)) {
        TextBitmap glyphs = font.Render(line.text, px);
        int left = line.penX + glyphs.left;
        int top = line.baseline + glyphs.top;
        // Starts at the first bitmap row inside the clip: a bitmap whose top is at 45 with clipTop
        // 50 begins at row 5. The columns below are cut the same way, which keeps the writes
        // within the clip.
        for (int gy = std::max(0, clipTop - top); gy < glyphs.height && top + gy < clipBottom; ++gy) {
            uint8_t* row = &t.image.rgb[static_cast<size_t>(top + gy) * t.image.width * 3];
            for (int gx = std::max(0, clip.x0 - left); gx < glyphs.width && left + gx < clip.x1; ++gx) {
                // Glyph coverage acts as extra alpha and therefore scales all four premultiplied
                // channels.
                float cover = glyphs.coverage[static_cast<size_t>(gy) * glyphs.width + gx] / 255.0f;
                if (cover > 0)
                    Over(row + static_cast<size_t>(left + gx) * 3, tint[0] * cover, tint[1] * cover,
                         tint[2] * cover, tint[3] * cover);
            }
        }
    }
}

UiRaster::Pixels Decode(const std::filesystem::path& file) {
    UiRaster::Pixels p;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which is why the loop below can step by
    // four bytes.
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    if (!data) {
        Log::Error("ui raster: " + file.string() + " did not decode (" + stbi_failure_reason() + ")");
        return {};
    }
    // Premultiplied, so bilinear samples at a transparent edge do not pick up its hidden colour.
    p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        float a = data[i + 3] / 255.0f;
        // Red 255 at alpha 128 is stored as about 0.5, and a fully transparent texel as 0 whatever
        // its colour.
        p.rgba[i] = data[i] / 255.0f * a;
        p.rgba[i + 1] = data[i + 1] / 255.0f * a;
        p.rgba[i + 2] = data[i + 2] / 255.0f * a;
        p.rgba[i + 3] = a;
    }
    stbi_image_free(data);
    return p;
}

}  // namespace

UiRaster::UiRaster(Engine& engine, std::filesystem::path defaultFont)
    : engine_(engine), fonts_(std::move(defaultFont)) {}

UiRaster::~UiRaster() = default;

const UiRaster::Pixels* UiRaster::SpritePixels(const Sprite& sprite) {
    if (sprite.IsEmpty()) return nullptr;
    auto it = sprites_.find(sprite.File());
    // A file that fails to decode is kept as empty pixels, so it is tried and logged once. The
    // null returned for it makes DrawImage fill the element with its plain tint.
    if (it == sprites_.end()) it = sprites_.emplace(sprite.File(), Decode(sprite.File())).first;
    return it->second.rgba.empty() ? nullptr : &it->second;
}

FrameImage UiRaster::Draw(int width, int height) {
    // Negative sizes become 0, which leaves rgb empty, and DrawOver then returns early.
    FrameImage image{std::max(width, 0), std::max(height, 0), {}};
    const Camera* camera = Camera::Main();
    const Color bg = camera ? camera->background : NO_CAMERA_BACKGROUND;
    const uint8_t clear[3] = {ToByte(bg.r), ToByte(bg.g), ToByte(bg.b)};
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0; i < image.rgb.size(); i += 3) std::copy(clear, clear + 3, &image.rgb[i]);

    DrawOver(image);
    return image;
}

void UiRaster::DrawOver(FrameImage& image) {
    const Device& device = engine_.GetDevice();
    // Also keeps the scale factors below from dividing by a screen size of zero.
    if (image.rgb.empty() || device.ScreenWidth() <= 0 || device.ScreenHeight() <= 0) return;
    Target target{image, static_cast<float>(image.width) / static_cast<float>(device.ScreenWidth()),
                  static_cast<float>(image.height) / static_cast<float>(device.ScreenHeight())};
    for (const UiDrawItem& item : UiDrawList(engine_)) {
        // Graphics that are neither an image nor text are passed over.
        if (const auto* img = dynamic_cast<const Image*>(item.graphic)) {
            DrawImage(target, item, *img, SpritePixels(img->GetSprite()));
        } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) {
            // Text for which no font is found is left out, and the rest is still drawn.
            if (const Font* font = fonts_.For(*text)) DrawText(target, item, *text, *font);
        }
    }
}

FrameImage UiRaster::ReadFrame() {
    Resolution r = engine_.GetDevice().CurrentResolution();
    // Nothing is read back: this draws the UI afresh on the background colour, without the scene.
    return Draw(r.width, r.height);
}

FrameImage RasterizeUi(Engine& engine, int width, int height) {
    // The UiRaster lasts for this one call, so its sprites are decoded again each time; keep an
    // instance to draw repeatedly.
    return UiRaster(engine).Draw(width, height);
}

}  // namespace qb
