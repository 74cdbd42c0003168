// qb_ui_sprite_gen: draws the user interface's placeholder sprites as PNG files at build time.
//
//   qb_ui_sprite_gen <output directory> [<material directory>]
//       writes <dir>/SoundOn.png ... <dir>/Brick8.png; the catalogue's pictures take their colours from
//       the material files (content/Material/0.2 unless given)
//
// The file names are the last parts of the sprites' resource paths ("UI/SoundOn"). Every sprite is a
// few anti-aliased shapes given by signed distances, so the output is the same on every build and
// nobody keeps binary art in the repository until the real art arrives.
//
//   Canvas and shapes      distance functions, coverage, blending
//   Palette                the materials' colours, the brick skins' marks
//   Sprites                buttons, panels, icons, toggles, badges, environments, catalogue, build
//   main                   the table of sprites by name
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// The one implementation of the writer in this executable; static so it can never clash with another.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// --- Canvas and shapes -------------------------------------------------------------------------

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba Hex(unsigned rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}
Rgba Shade(Rgba c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}
Rgba Mix(Rgba c, Rgba d, float t) {
    return {c.r + (d.r - c.r) * t, c.g + (d.g - c.g) * t, c.b + (d.b - c.b) * t, c.a + (d.a - c.a) * t};
}
const Rgba WHITE = Hex(0xFFFFFF);
const Rgba INK = Hex(0x3B4252);

/// Signed distance in pixels from a point to a shape: negative inside.
using Shape = std::function<float(float x, float y)>;

Shape Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
/// A rectangle of half extents hw × hh about (cx, cy) with corners rounded by r.
Shape Box(float cx, float cy, float hw, float hh, float r = 0) {
    return [=](float x, float y) {
        float qx = std::abs(x - cx) - (hw - r), qy = std::abs(y - cy) - (hh - r);
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - r;
    };
}
Shape Ring(float cx, float cy, float r, float width) {
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - width * 0.5f; };
}
/// A stroke of the given width from a to b with round caps.
Shape Line(float ax, float ay, float bx, float by, float width) {
    return [=](float x, float y) {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(px - dx * t, py - dy * t) - width * 0.5f;
    };
}
/// A convex polygon, corners in either order; exact inside, close enough outside for edge smoothing.
Shape Polygon(std::vector<std::pair<float, float>> pts) {
    float area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        auto [ax, ay] = pts[i];
        auto [bx, by] = pts[(i + 1) % pts.size()];
        area += ax * by - bx * ay;
    }
    float sign = area > 0 ? 1.0f : -1.0f;
    return [pts = std::move(pts), sign](float x, float y) {
        float d = -1e9f;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto [ax, ay] = pts[i];
            auto [bx, by] = pts[(i + 1) % pts.size()];
            float ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
            // With a positive shoelace area the outside lies on the (ey, -ex) side of every edge.
            d = std::max(d, sign * ((x - ax) * ey - (y - ay) * ex) / len);
        }
        return d;
    };
}
Shape Union(Shape a, Shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Shape Cut(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Shape Intersect(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<size_t>(width * height)) {
        for (Rgba& p : px_) p.a = 0;
    }
    int W() const { return w_; }
    int H() const { return h_; }
    float Cx() const { return static_cast<float>(w_) * 0.5f; }
    float Cy() const { return static_cast<float>(h_) * 0.5f; }

    /// Paints the shape over what is there, its edge smoothed over one pixel.
    void Fill(const Shape& shape, Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float cover = std::clamp(
                    0.5f - shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
                if (cover > 0) Over(px_[static_cast<size_t>(y * w_ + x)], c, c.a * cover);
            }
    }

    bool WritePng(const std::filesystem::path& file) const {
        std::vector<unsigned char> bytes;
        bytes.reserve(px_.size() * 4);
        for (const Rgba& p : px_)
            for (float v : {p.r, p.g, p.b, p.a})
                bytes.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
        return stbi_write_png(file.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
    }

private:
    // Straight (not premultiplied) alpha, as PNG stores it.
    static void Over(Rgba& dst, Rgba src, float alpha) {
        float out = alpha + dst.a * (1 - alpha);
        if (out <= 0) return;
        auto blend = [&](float s, float d) { return (s * alpha + d * dst.a * (1 - alpha)) / out; };
        dst = {blend(src.r, dst.r), blend(src.g, dst.g), blend(src.b, dst.b), out};
    }

    int w_, h_;
    std::vector<Rgba> px_;
};

// --- Palette -----------------------------------------------------------------------------------

/// The colours the game's materials give: "Character<k>" is colour k of the colours tab (on the
/// character's head part) and "Brick<k>" the same colour on brick skin 0; `skin` is each brick
/// skin's own pair of materials (skin 0's is colour 0). Read from the material files, so a picture
/// always shows what choosing its item does.
struct MaterialColors {
    std::array<Rgba, 9> character, brick;
    std::array<std::pair<Rgba, Rgba>, 9> skin;
    std::map<std::string, Rgba> own;  // the characters' own materials, by name
};
MaterialColors MATERIALS;

/// The two materials of brick skins 1 to 8, under Material/Bricks, as their models wear them.
constexpr std::array<std::pair<const char*, const char*>, 8> SKIN_MATERIALS = {{{"Wood", "WoodDark"},
                                                                                {"Stone", "StoneDark"},
                                                                                {"Ice", "Frost"},
                                                                                {"Gold", "GoldDark"},
                                                                                {"LavaRock", "LavaGlow"},
                                                                                {"Grass", "Dirt"},
                                                                                {"Candy", "CandyStripe"},
                                                                                {"Diamond", "DiamondDark"}}};

/// A material file's "color", or none with the reason.
bool ReadMaterialColor(const std::filesystem::path& file, Rgba& out, std::string& why) {
    std::ifstream in(file);
    if (!in) {
        why = "cannot read " + file.string();
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json* color = j.is_object() && j.contains("color") ? &j["color"] : nullptr;
    if (!color || !color->is_array() || color->size() < 3) {
        why = file.string() + ": no \"color\" of three or four numbers";
        return false;
    }
    for (const auto& v : *color)
        if (!v.is_number()) {
            why = file.string() + ": \"color\" holds something other than numbers";
            return false;
        }
    out = {(*color)[0].get<float>(), (*color)[1].get<float>(), (*color)[2].get<float>(), 1};
    return true;
}

bool ReadMaterials(const std::filesystem::path& dir, std::string& why) {
    for (size_t i = 0; i < 9; ++i)
        if (!ReadMaterialColor(dir / ("Character" + std::to_string(i) + ".json"), MATERIALS.character[i],
                               why) ||
            !ReadMaterialColor(dir / ("Brick" + std::to_string(i) + ".json"), MATERIALS.brick[i], why))
            return false;
    for (const char* name : {"Skin", "Hair", "Fur", "Pink", "BearFur", "Muzzle", "Dark", "Metal", "Glow",
                             "White", "WizardHat", "Gold", "Ruby", "Visor", "Ginger", "Ivory", "Beak"})
        if (!ReadMaterialColor(dir.parent_path() / "Characters" / (std::string(name) + ".json"),
                               MATERIALS.own[name], why))
            return false;
    MATERIALS.skin[0] = {MATERIALS.brick[0], Shade(MATERIALS.brick[0], 0.7f)};
    const std::filesystem::path skins = dir.parent_path() / "Bricks";
    for (size_t i = 1; i < 9; ++i) {
        auto& [face, line] = MATERIALS.skin[i];
        const auto [faceName, lineName] = SKIN_MATERIALS[i - 1];
        if (!ReadMaterialColor(skins / (std::string(faceName) + ".json"), face, why) ||
            !ReadMaterialColor(skins / (std::string(lineName) + ".json"), line, why))
            return false;
    }
    return true;
}

/// How a brick skin's face is marked, so the nine are told apart by more than their colour.
enum class BrickMark { Mortar, Studs, Stripes, Sparkle, Cracks, Facets, Planks, Dots, Rivets };
/// Each as its model looks: toy studs, planks, stone blocks, ice, a gold bar, lava rock with glowing
/// cracks, grass, candy stripes, a cut diamond.
const std::array<BrickMark, 9> BRICK_MARKS = {BrickMark::Studs,   BrickMark::Planks,  BrickMark::Mortar,
                                              BrickMark::Sparkle, BrickMark::Rivets,  BrickMark::Cracks,
                                              BrickMark::Dots,    BrickMark::Stripes, BrickMark::Facets};

struct BrickLook {
    Rgba face, line;
    BrickMark mark;
};
BrickLook BrickSkinLook(size_t i) {
    return {MATERIALS.skin[i].first, MATERIALS.skin[i].second, BRICK_MARKS[i]};
}

// --- Sprites: buttons and panels ---------------------------------------------------------------

/// A raised rounded surface: a darker lip below, the face above it, a faint highlight on top.
void Raised(Canvas& c, Rgba face, float radius, float lip) {
    float hw = c.Cx() - 2, hh = c.Cy() - 2;
    c.Fill(Box(c.Cx(), c.Cy(), hw, hh, radius), Shade(face, 0.72f));
    c.Fill(Box(c.Cx(), c.Cy() - lip * 0.5f, hw, hh - lip * 0.5f, radius), face);
    c.Fill(Intersect(Box(c.Cx(), c.Cy() - lip * 0.5f, hw - 6, hh - lip * 0.5f - 6, radius - 4),
                     Box(c.Cx(), c.Cy() * 0.5f, hw, c.Cy() * 0.5f)),
           Hex(0xFFFFFF, 0.16f));
}

Canvas Button(Rgba face) {
    Canvas c(384, 128);
    Raised(c, face, 48, 12);
    return c;
}

Canvas RoundButton() {
    Canvas c(128, 128);
    c.Fill(Circle(64, 66, 60), Hex(0xC8D0DC));
    c.Fill(Circle(64, 62, 58), WHITE);
    return c;
}

Canvas Panel() {
    Canvas c(256, 256);
    c.Fill(Box(128, 128, 126, 126, 44), Hex(0xD8DEE9));
    c.Fill(Box(128, 126, 120, 120, 40), WHITE);
    return c;
}

/// The pick screen's lower sheet: rounded at the top only.
Canvas PickPanel() {
    Canvas c(256, 256);
    c.Fill(Box(128, 192, 128, 192, 56), Hex(0xCCD5E4));
    c.Fill(Box(128, 198, 128, 192, 52), Hex(0xF4F6FB));
    return c;
}

Canvas Ribbon() {
    Canvas c(512, 128);
    // Tails behind the band, each with a notch cut into its end.
    c.Fill(Cut(Box(40, 75, 40, 45), Polygon({{0, 30}, {24, 75}, {0, 120}})), Hex(0xC8602A));
    c.Fill(Cut(Box(472, 75, 40, 45), Polygon({{512, 30}, {488, 75}, {512, 120}})), Hex(0xC8602A));
    c.Fill(Box(256, 60, 210, 56, 28), Hex(0xE06A2C));
    c.Fill(Box(256, 54, 210, 50, 26), Hex(0xFF8A3D));
    return c;
}

Canvas Pill(Rgba color, int w, int h) {
    Canvas c(w, h);
    c.Fill(Box(c.Cx(), c.Cy(), c.Cx() - 1, c.Cy() - 1, c.Cy() - 1), color);
    return c;
}

Canvas TapToPlayBg() {
    Canvas c(512, 128);
    c.Fill(Box(256, 66, 252, 60, 60), Hex(0x000000, 0.25f));
    c.Fill(Box(256, 62, 250, 58, 58), Hex(0xFFFFFF, 0.92f));
    return c;
}

Canvas Bar(Rgba color, bool shine) {
    Canvas c(256, 40);
    c.Fill(Box(128, 20, 127, 19, 19), color);
    if (shine) c.Fill(Box(128, 12, 116, 5, 5), Hex(0xFFFFFF, 0.35f));
    return c;
}

/// A tinted tile behind the catalogue's pictures, one tint per tab.
Canvas Tile(Rgba face) {
    Canvas c(256, 256);
    Raised(c, face, 40, 10);
    return c;
}

// --- Sprites: icons ----------------------------------------------------------------------------

Canvas IconCoin() {
    Canvas c(128, 128);
    c.Fill(Circle(64, 66, 58), Hex(0xD89A18));
    c.Fill(Circle(64, 62, 56), Hex(0xFFC83D));
    c.Fill(Ring(64, 62, 40, 6), Hex(0xE8A820));
    c.Fill(Box(64, 62, 8, 24, 8), Hex(0xFFE38A));
    return c;
}

Canvas IconVideo() {
    Canvas c(128, 128);
    c.Fill(Ring(64, 64, 52, 10), WHITE);
    c.Fill(Polygon({{50, 38}, {50, 90}, {92, 64}}), WHITE);
    return c;
}

Canvas IconRepeat() {
    Canvas c(128, 128);
    Shape arc = Cut(Ring(64, 68, 38, 14), Polygon({{64, 68}, {128, 0}, {128, 40}}));
    c.Fill(arc, INK);
    c.Fill(Polygon({{78, 8}, {112, 30}, {78, 50}}), INK);
    return c;
}

Canvas IconClose() {
    Canvas c(128, 128);
    c.Fill(Union(Line(36, 36, 92, 92, 20), Line(92, 36, 36, 92, 20)), Hex(0xE84545));
    return c;
}

Canvas IconCheck() {
    Canvas c(128, 128);
    c.Fill(Circle(64, 64, 60), WHITE);
    c.Fill(Circle(64, 64, 52), Hex(0x4CC85A));
    c.Fill(Union(Line(38, 66, 56, 84, 14), Line(56, 84, 92, 44, 14)), WHITE);
    return c;
}

/// An ellipse of radii rx × ry; the distance is close enough near the edge for smoothing.
Shape Ellipse(float cx, float cy, float rx, float ry) {
    return
        [=](float x, float y) { return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * std::min(rx, ry); };
}

/// A brick seen from the front, a little from above and from the right, so it reads as a block; the
/// front face (half extents hw × hh) is centred on (cx, cy) and carries the skin's mark.
void Brick(Canvas& c, const BrickLook& look, float cx, float cy, float hw, float hh) {
    const float dx = hh * 0.55f, dy = hh * 0.6f;
    const float fx = cx - dx * 0.5f, fy = cy + dy * 0.5f, left = fx - hw, right = fx + hw, top = fy - hh;
    Shape front = Box(fx, fy, hw, hh, hh * 0.08f);
    Shape lid = Polygon({{left, top}, {right, top}, {right + dx, top - dy}, {left + dx, top - dy}});
    Shape side =
        Polygon({{right, top}, {right + dx, top - dy}, {right + dx, fy + hh - dy}, {right, fy + hh}});
    Shape block = Union(front, Union(lid, side));
    c.Fill([&](float x, float y) { return block(x, y) - 3; }, look.line);
    c.Fill(lid, Mix(look.face, WHITE, 0.3f));
    c.Fill(side, Shade(look.face, 0.72f));
    c.Fill(front, look.face);
    Shape face = Box(fx, fy, hw - 3, hh - 3, 2);
    const Rgba mark = Mix(look.face, look.line, 0.8f), shine = Hex(0xFFFFFF, 0.55f);
    auto onFace = [&](Shape s, Rgba col) { c.Fill(Intersect(face, std::move(s)), col); };
    switch (look.mark) {
        case BrickMark::Mortar:
            onFace(Box(fx, fy, hw, hh * 0.06f), mark);
            onFace(Box(fx - hw * 0.3f, fy - hh * 0.5f, hh * 0.06f, hh * 0.5f), mark);
            onFace(Box(fx + hw * 0.35f, fy + hh * 0.5f, hh * 0.06f, hh * 0.5f), mark);
            break;
        case BrickMark::Studs:
            // Toy-brick studs stand on the top face.
            for (float k : {-0.5f, 0.0f, 0.5f}) {
                const float sx = fx + hw * k + dx * 0.5f, sy = top - dy * 0.5f + 2, rx = hw * 0.17f,
                            ry = dy * 0.28f;
                c.Fill(Union(Ellipse(sx, sy, rx, ry), Box(sx, sy - ry, rx, ry)), Shade(look.face, 0.8f));
                c.Fill(Ellipse(sx, sy - ry * 2, rx, ry), Mix(look.face, WHITE, 0.45f));
            }
            break;
        case BrickMark::Stripes:
            for (int k = -3; k <= 3; ++k) {
                float x = fx + static_cast<float>(k) * hw * 0.32f;
                onFace(Line(x - hh, fy + hh, x + hh * 0.2f, fy - hh, hh * 0.14f), mark);
            }
            break;
        case BrickMark::Sparkle:
            onFace(Polygon({{fx - hw * 0.4f, fy - hh * 0.7f},
                            {fx - hw * 0.32f, fy - hh * 0.1f},
                            {fx - hw * 0.4f, fy + hh * 0.5f},
                            {fx - hw * 0.48f, fy - hh * 0.1f}}),
                   shine);
            onFace(Circle(fx + hw * 0.45f, fy - hh * 0.3f, hh * 0.12f), shine);
            onFace(Circle(fx + hw * 0.15f, fy + hh * 0.4f, hh * 0.08f), shine);
            break;
        case BrickMark::Cracks:
            onFace(
                Union(Line(fx - hw * 0.6f, fy - hh, fx - hw * 0.2f, fy + hh * 0.1f, hh * 0.1f),
                      Union(Line(fx - hw * 0.2f, fy + hh * 0.1f, fx + hw * 0.5f, fy - hh * 0.3f, hh * 0.1f),
                            Line(fx - hw * 0.2f, fy + hh * 0.1f, fx - hw * 0.05f, fy + hh, hh * 0.08f))),
                look.line);
            break;
        case BrickMark::Facets:
            onFace(Polygon({{fx - hw * 0.2f, fy - hh}, {fx + hw * 0.2f, fy - hh}, {fx, fy + hh * 0.6f}}),
                   shine);
            onFace(Polygon({{fx - hw, fy + hh}, {fx - hw * 0.5f, fy - hh}, {fx - hw * 0.35f, fy - hh}}),
                   Hex(0xFFFFFF, 0.3f));
            onFace(
                Polygon({{fx + hw * 0.5f, fy + hh}, {fx + hw * 0.75f, fy - hh}, {fx + hw * 0.85f, fy - hh}}),
                Hex(0xFFFFFF, 0.3f));
            break;
        case BrickMark::Planks:
            for (float k : {-0.34f, 0.34f}) onFace(Box(fx, fy + hh * k, hw, hh * 0.05f), mark);
            for (float k : {-0.82f, 0.82f})
                for (float j : {-0.67f, 0.0f, 0.67f})
                    onFace(Circle(fx + hw * k, fy + hh * j, hh * 0.07f), mark);
            break;
        case BrickMark::Dots:
            for (float kx : {-0.66f, -0.22f, 0.22f, 0.66f})
                for (float ky : {-0.45f, 0.45f})
                    onFace(Circle(fx + hw * kx + (ky > 0 ? hw * 0.11f : 0), fy + hh * ky, hh * 0.14f),
                           Hex(0xFFFFFF, 0.8f));
            break;
        case BrickMark::Rivets: {
            // A metal plate: a pressed frame inside the edge, a rivet in each corner.
            Shape outer = Box(fx, fy, hw - 10, hh - 10, 4);
            onFace([=](float x, float y) { return std::abs(outer(x, y)) - 2.0f; }, mark);
            for (float kx : {-0.86f, 0.86f})
                for (float ky : {-0.66f, 0.66f})
                    onFace(Circle(fx + hw * kx, fy + hh * ky, hh * 0.08f), look.line);
            break;
        }
    }
}

Canvas IconBrick() {
    Canvas c(128, 128);
    Brick(c, BrickSkinLook(0), 64, 68, 54, 34);
    return c;
}

/// The home-screen icon of the browser build: three bricks of the first skin stacked on the sky
/// colour of the game's menu. `maskable` fills the square and keeps the bricks inside the middle
/// 60 %, which a phone's icon mask never cuts.
Canvas AppIcon(int size, bool maskable) {
    Canvas c(size, size);
    const float s = static_cast<float>(size), half = s * 0.5f;
    const Rgba sky = Hex(0x3D8BFF);
    c.Fill(Box(half, half, half, half, maskable ? 0 : s * 0.18f), sky);
    c.Fill(
        Intersect(Box(half, half, half, half, maskable ? 0 : s * 0.18f), Circle(half, s * 1.25f, s * 0.62f)),
        Hex(0x7CE25C));
    const float k = s / 128.0f * (maskable ? 0.5f : 0.62f);
    const float hw = 54 * k, hh = 34 * k * 0.5f, step = 2 * hh + 6 * k;
    const float bottom = half + step;
    // Stacked a little unevenly, as the runner carries them.
    const float shift[] = {0, -5 * k, 4 * k};
    for (int i = 0; i < 3; ++i)
        Brick(c, BrickSkinLook(0), half + 3 * k + shift[i], bottom - step * static_cast<float>(i), hw, hh);
    return c;
}

/// A padlock on a dark veil; `high` lifts it to make room for a label below.
Canvas LockOverlay(bool high) {
    Canvas c(256, 256);
    c.Fill(Box(128, 128, 126, 126, 40), Hex(0x1C2030, 0.62f));
    float cy = high ? 104 : 128, s = high ? 0.8f : 1.0f;
    c.Fill(Intersect(Ring(128, cy - 14 * s, 30 * s, 12 * s), Box(128, cy - 44 * s, 50 * s, 34 * s)), WHITE);
    c.Fill(Box(128, cy + 18 * s, 46 * s, 36 * s, 10 * s), WHITE);
    c.Fill(Union(Circle(128, cy + 10 * s, 9 * s), Box(128, cy + 24 * s, 4 * s, 12 * s)), Hex(0x1C2030));
    return c;
}

// --- Sprites: toggles and badges ---------------------------------------------------------------

void ToggleBase(Canvas& c, bool on) {
    Rgba face = on ? Hex(0x3D8BFF) : Hex(0x9AA5B8);
    c.Fill(Circle(64, 66, 60), Shade(face, 0.72f));
    c.Fill(Circle(64, 62, 58), face);
}

void Slash(Canvas& c) {
    c.Fill(Line(28, 28, 100, 100, 18), Hex(0x9AA5B8));
    c.Fill(Line(28, 28, 100, 100, 10), Hex(0xE84545));
}

Canvas Sound(bool on) {
    Canvas c(128, 128);
    ToggleBase(c, on);
    c.Fill(Union(Box(42, 62, 10, 14, 3), Polygon({{38, 62}, {66, 36}, {66, 88}})), WHITE);
    if (on) {
        Shape right = Box(100, 62, 28, 60);
        c.Fill(Intersect(Ring(62, 62, 16, 7), Cut(right, Box(74, 62, 4, 60))), WHITE);
        c.Fill(Intersect(Ring(62, 62, 30, 7), Cut(right, Box(74, 62, 4, 60))), WHITE);
    } else {
        Slash(c);
    }
    return c;
}

/// The vibration toggle: a shaking phone while vibration is on, a crossed-out one while it is off.
Canvas Vibrations(bool vibrating) {
    Canvas c(128, 128);
    ToggleBase(c, vibrating);
    c.Fill(Cut(Box(64, 62, 20, 32, 7), Box(64, 60, 12, 22, 2)), WHITE);
    if (vibrating) {
        for (float side : {-1.0f, 1.0f}) {
            float x = 64 + side * 32;
            c.Fill(Union(Line(x, 44, x + side * 6, 54, 6),
                         Union(Line(x + side * 6, 54, x, 64, 6), Line(x, 64, x + side * 6, 74, 6))),
                   WHITE);
        }
    } else {
        Slash(c);
    }
    return c;
}

/// A round badge behind a level number on the environment panel.
Canvas Badge(Rgba face, bool glow) {
    Canvas c(128, 128);
    if (glow) c.Fill(Circle(64, 64, 63), Hex(0xFFD23D, 0.55f));
    c.Fill(Circle(64, 64, glow ? 56 : 60), WHITE);
    c.Fill(Circle(64, 64, glow ? 48 : 52), face);
    return c;
}

// --- Sprites: environments ---------------------------------------------------------------------

Canvas Environment(int env) {
    Canvas c(192, 192);
    const unsigned SKIES[] = {0x8FD6FF, 0xFFD9A0, 0xCFE8FF, 0xB9C6FF, 0xFFB08A, 0x2A2F5A};
    Shape tile = Box(96, 96, 92, 92, 36);
    c.Fill(Box(96, 98, 94, 94, 38), WHITE);
    c.Fill(tile, Hex(SKIES[env - 1]));
    auto in = [&](Shape s, Rgba col) { c.Fill(Intersect(tile, std::move(s)), col); };
    switch (env) {
        case 1:  // meadow
            in(Circle(140, 58, 22), Hex(0xFFE15A));
            in(Circle(70, 230, 110), Hex(0x5BC85A));
            in(Circle(170, 240, 90), Hex(0x46A84A));
            break;
        case 2:  // desert
            in(Circle(56, 56, 20), Hex(0xFFF2B0));
            in(Circle(120, 260, 120), Hex(0xE8B060));
            in(Union(Box(96, 112, 10, 40, 10), Union(Box(74, 104, 8, 16, 8), Box(118, 96, 8, 16, 8))),
               Hex(0x3E9A42));
            break;
        case 3:  // snow
            in(Polygon({{20, 170}, {96, 50}, {172, 170}}), Hex(0x8A98B0));
            in(Polygon({{72, 88}, {96, 50}, {120, 88}, {96, 100}}), WHITE);
            in(Box(96, 176, 92, 14), WHITE);
            break;
        case 4:  // city
            in(Box(50, 140, 22, 60), Hex(0x4A5A9A));
            in(Box(96, 120, 22, 80), Hex(0x3A4A8A));
            in(Box(142, 150, 22, 50), Hex(0x5A6AAA));
            for (float y : {70.0f, 100.0f, 130.0f, 160.0f}) in(Box(96, y, 10, 7, 2), Hex(0xFFE15A));
            break;
        case 5:  // volcano
            in(Polygon({{18, 180}, {76, 78}, {116, 78}, {174, 180}}), Hex(0x7A4A3A));
            in(Polygon({{76, 78}, {116, 78}, {104, 100}, {96, 90}, {86, 104}}), Hex(0xFF5A2A));
            in(Circle(96, 52, 14), Hex(0xFF8A3D, 0.8f));
            break;
        default:  // night
            in(Cut(Circle(110, 80, 40), Circle(130, 66, 36)), Hex(0xFFE9A0));
            for (auto [x, y] : {std::pair{40.0f, 50.0f}, {60.0f, 130.0f}, {150.0f, 150.0f}, {160.0f, 40.0f}})
                in(Circle(x, y, 5), WHITE);
            break;
    }
    return c;
}

// --- Sprites: catalogue ------------------------------------------------------------------------

/// A character as a new player's runner wears it: the clothes in colour 0, the colour they take
/// until the player picks another, and the head and headwear of its model in the model's own
/// materials (Material/Characters), so each picture shows the character it sells.
Canvas Character(int i) {
    Canvas c(256, 256);
    struct Build {
        float bodyHalfWidth, bodyHalfHeight, headRadius;
    };
    const Build BUILDS[9] = {{46, 60, 41}, {46, 60, 41}, {44, 50, 37}, {56, 56, 44}, {50, 56, 42},
                             {48, 56, 37}, {48, 58, 46}, {52, 58, 41}, {58, 74, 38}};
    const Build& b = BUILDS[i];
    const Rgba cloth = MATERIALS.character[0], edge = Shade(cloth, 0.62f), ink = INK;
    auto own = [](const char* name) { return MATERIALS.own.at(name); };
    const float bodyY = 244 - b.bodyHalfHeight, headY = bodyY - b.bodyHalfHeight - b.headRadius + 10;
    const float r = b.headRadius, top = headY - r;
    // The head's own colour: skin for the people, fur, metal, a helmet; the penguin's is its clothes.
    const char* HEADS[9] = {"Skin", "Skin", "Fur", "BearFur", "Metal", "Skin", "White", "Skin", ""};
    const Rgba head = i == 8 ? cloth : own(HEADS[i]);
    const Shape body = Box(128, bodyY, b.bodyHalfWidth, b.bodyHalfHeight, b.bodyHalfWidth * 0.7f);
    const Shape skull = i == 4 ? Box(128, headY, r, r * 0.85f, r * 0.3f) : Circle(128, headY, r);

    // What stands behind the figure: a cape, ears.
    if (i == 1)
        c.Fill(Polygon({{128 - b.bodyHalfWidth * 0.8f, bodyY - b.bodyHalfHeight + 8},
                        {128 + b.bodyHalfWidth * 0.8f, bodyY - b.bodyHalfHeight + 8},
                        {128 + b.bodyHalfWidth + 14, 246},
                        {128 - b.bodyHalfWidth - 14, 246}}),
               Shade(cloth, 0.7f));
    if (i == 2)
        for (float s : {-1.f, 1.f}) {
            c.Fill(Ellipse(128 + s * r * 0.45f, top - 26, 15, 32), Shade(head, 0.8f));
            c.Fill(Ellipse(128 + s * r * 0.45f, top - 26, 12, 29), head);
            c.Fill(Ellipse(128 + s * r * 0.45f, top - 22, 6, 21), own("Pink"));
        }
    if (i == 3)
        for (float s : {-1.f, 1.f}) {
            c.Fill(Circle(128 + s * r * 0.72f, top + 6, 17), Shade(head, 0.8f));
            c.Fill(Circle(128 + s * r * 0.72f, top + 6, 14), head);
            c.Fill(Circle(128 + s * r * 0.72f, top + 6, 7), own("Muzzle"));
        }

    c.Fill([&](float x, float y) { return body(x, y) - 5; }, edge);
    c.Fill(body, cloth);
    c.Fill([&](float x, float y) { return skull(x, y) - 5; }, Shade(head, 0.62f));
    c.Fill(skull, head);
    c.Fill(Intersect(skull, Circle(112, headY - r * 0.35f, r * 0.45f)), Hex(0xFFFFFF, 0.28f));

    const float eyeY = headY + 2, eyeDx = r * 0.36f;
    auto eyes = [&](Rgba white, Rgba pupil) {
        c.Fill(Union(Circle(128 - eyeDx, eyeY, 8), Circle(128 + eyeDx, eyeY, 8)), white);
        c.Fill(Union(Circle(128 - eyeDx + 2, eyeY + 1, 4), Circle(128 + eyeDx + 2, eyeY + 1, 4)), pupil);
    };
    switch (i) {
        case 0:
        case 1:  // a cap of hair; the king wears his crown and collar over it
            c.Fill(Intersect(skull, Circle(128, headY - r * 0.75f, r * 0.95f)), own("Hair"));
            eyes(WHITE, ink);
            if (i == 1) {
                const Rgba gold = own("Gold");
                c.Fill(
                    Union(Box(128, top + 2, r * 0.8f, 8),
                          Union(Polygon({{128 - r * 0.8f, top + 6}, {128 - r * 0.7f, top - 24}, {110, top}}),
                                Union(Polygon({{108, top}, {128, top - 30}, {148, top}}),
                                      Polygon({{146, top},
                                               {128 + r * 0.7f, top - 24},
                                               {128 + r * 0.8f, top + 6}})))),
                    gold);
                c.Fill(Circle(128, top - 2, 5), own("Ruby"));
                c.Fill(Box(128, bodyY - b.bodyHalfHeight + 4, b.bodyHalfWidth * 0.75f, 8, 8), own("White"));
            }
            break;
        case 2:  // bunny: pink cheeks
            eyes(WHITE, ink);
            for (float s : {-1.f, 1.f})
                c.Fill(Ellipse(128 + s * r * 0.58f, headY + r * 0.38f, 7, 4), own("Pink"));
            break;
        case 3:  // bear: a pale muzzle with a dark nose
            eyes(WHITE, ink);
            c.Fill(Ellipse(128, headY + r * 0.42f, r * 0.42f, r * 0.3f), own("Muzzle"));
            c.Fill(Ellipse(128, headY + r * 0.3f, 7, 5), own("Dark"));
            break;
        case 4:  // robot: glowing eyes and an antenna
            c.Fill(Union(Line(128, top + 4, 128, top - 24, 5), Circle(128, top - 28, 8)), own("Metal"));
            c.Fill(Circle(128, top - 28, 6), own("Glow"));
            c.Fill(Box(128, eyeY, r * 0.7f, 11, 5), own("Dark"));
            c.Fill(Union(Box(128 - eyeDx, eyeY, 7, 6, 2), Box(128 + eyeDx, eyeY, 7, 6, 2)), own("Glow"));
            break;
        case 5:  // wizard: a pointed hat with a brim, a white beard
            eyes(WHITE, ink);
            c.Fill(Polygon({{128 - r * 0.45f, headY + r * 0.2f},
                            {128 + r * 0.45f, headY + r * 0.2f},
                            {128, headY + r * 1.5f}}),
                   own("White"));
            c.Fill(Union(Polygon({{128 - r * 0.8f, top + 10}, {128 + r * 0.8f, top + 10}, {134, top - 58}}),
                         Ellipse(128, top + 10, r * 1.3f, 8)),
                   own("WizardHat"));
            c.Fill(Circle(124, top - 16, 5), own("Gold"));
            break;
        case 6:  // astronaut: a dark visor across the helmet
            c.Fill(Ellipse(128, headY + 4, r * 0.72f, r * 0.45f), own("Visor"));
            c.Fill(Ellipse(116, headY - 2, r * 0.2f, r * 0.1f), Hex(0xFFFFFF, 0.45f));
            break;
        case 7:  // viking: a metal helmet with ivory horns, a ginger beard
            eyes(WHITE, ink);
            c.Fill(Ellipse(128, headY + r * 0.55f, r * 0.7f, r * 0.42f), own("Ginger"));
            for (float s : {-1.f, 1.f})
                c.Fill(Polygon({{128 + s * r * 0.7f, top + 12},
                                {128 + s * (r + 22), top - 26},
                                {128 + s * r * 0.95f, top + 22}}),
                       own("Ivory"));
            c.Fill(Intersect(Circle(128, headY, r + 2), Box(128, top + r * 0.45f, r + 4, r * 0.5f)),
                   own("Metal"));
            break;
        case 8:  // penguin: a white face and belly, an orange beak
            c.Fill(Ellipse(128, bodyY + 8, b.bodyHalfWidth * 0.55f, b.bodyHalfHeight * 0.6f), own("White"));
            c.Fill(Ellipse(128, headY + 4, r * 0.7f, r * 0.55f), own("White"));
            eyes(own("White"), ink);
            c.Fill(Polygon({{118, headY + 12}, {138, headY + 12}, {128, headY + 26}}), own("Beak"));
            break;
        default:
            break;
    }
    return c;
}

/// Colour k as choosing it shows: a swatch of the character colour, and brick skin 0 in that colour.
Canvas Swatch(size_t k) {
    Canvas c(256, 256);
    const Rgba color = MATERIALS.character[k];
    c.Fill(Circle(118, 128, 96), Shade(color, 0.7f));
    c.Fill(Circle(118, 120, 96), WHITE);
    c.Fill(Circle(118, 120, 84), color);
    c.Fill(Intersect(Circle(118, 120, 84), Circle(92, 92, 30)), Hex(0xFFFFFF, 0.3f));
    const Rgba brick = MATERIALS.brick[k];
    c.Fill(Box(190, 200, 52, 34, 12), WHITE);
    Brick(c, {brick, Shade(brick, 0.7f), BRICK_MARKS[0]}, 190, 200, 44, 26);
    return c;
}

Canvas BrickSkin(int i) {
    Canvas c(256, 256);
    Brick(c, BrickSkinLook(static_cast<size_t>(i)), 128, 134, 98, 52);
    return c;
}

/// The start screen's entries to the three tabs.
Canvas PickEntry(int tab) {
    Canvas c(192, 192);
    const unsigned FACES[] = {0x3D8BFF, 0xFF6FB5, 0xFF8A3D};
    Raised(c, Hex(FACES[tab]), 40, 10);
    if (tab == 0) {
        c.Fill(Union(Box(96, 124, 26, 32, 18), Circle(96, 72, 24)), WHITE);
    } else if (tab == 1) {
        c.Fill(Circle(96, 92, 56), WHITE);
        const float SPOTS[][2] = {{72, 76}, {100, 62}, {124, 84}, {82, 110}};
        for (size_t k = 0; k < 4; ++k)
            c.Fill(Circle(SPOTS[k][0], SPOTS[k][1], 12), MATERIALS.character[k * 2]);
    } else {
        Brick(c, {WHITE, Hex(0xE0E4EC), BrickMark::Mortar}, 96, 96, 62, 38);
    }
    return c;
}

// --- Sprites: build buttons --------------------------------------------------------------------

enum class Piece { Floor, Stair, Ladder };

/// Released: raised with its lip; pressed: darker, pushed down onto the lip.
Canvas BuildButton(Piece piece, bool pressed) {
    Canvas c(256, 256);
    const Rgba face = piece == Piece::Floor   ? Hex(0x3DB2FF)
                      : piece == Piece::Stair ? Hex(0xFF8A3D)
                                              : Hex(0x4CC85A);
    const float lip = 16, down = pressed ? lip : 0;
    c.Fill(Box(128, 128, 124, 124, 44), Shade(face, 0.65f));
    c.Fill(Box(128, 128 - lip * 0.5f + down * 0.5f, 124, 124 - lip * 0.5f - down * 0.5f, 44),
           pressed ? Shade(face, 0.85f) : face);
    const float y = 120 + down * 0.5f;
    Shape glyph;
    if (piece == Piece::Floor) {
        glyph =
            Union(Box(128, y + 24, 80, 14, 5), Union(Box(88, y - 8, 36, 14, 5), Box(168, y - 8, 36, 14, 5)));
    } else if (piece == Piece::Stair) {
        glyph =
            Union(Union(Box(80, y + 40, 32, 16, 4), Box(128, y + 8, 32, 48, 4)), Box(176, y - 24, 32, 80, 4));
    } else {
        glyph = Union(Box(88, y, 10, 80, 5), Box(168, y, 10, 80, 5));
        for (float r : {-48.0f, -16.0f, 16.0f, 48.0f}) glyph = Union(glyph, Box(128, y + r, 44, 7, 3));
    }
    c.Fill(glyph, WHITE);
    return c;
}

}  // namespace

// --- main --------------------------------------------------------------------------------------

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: qb_ui_sprite_gen <output directory> [<material directory>]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    const std::filesystem::path materials = argc == 3 ? argv[2] : QB_MATERIAL_DIR;
    std::string why;
    if (!ReadMaterials(materials, why)) {
        std::fprintf(stderr, "qb_ui_sprite_gen: %s\n", why.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "qb_ui_sprite_gen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::function<Canvas()>>> sprites = {
        {"ButtonGreen", [] { return Button(Hex(0x4CC85A)); }},
        {"ButtonBlue", [] { return Button(Hex(0x3D8BFF)); }},
        {"ButtonPurple", [] { return Button(Hex(0x8E5CF5)); }},
        {"ButtonGrey", [] { return Button(Hex(0x9AA5B8)); }},
        {"RoundButton", RoundButton},
        {"Panel", Panel},
        {"PickPanel", PickPanel},
        {"Ribbon", Ribbon},
        {"Pill", [] { return Pill(Hex(0x1C2030, 0.5f), 256, 96); }},
        {"TapToPlayBg", TapToPlayBg},
        {"BarBg", [] { return Bar(Hex(0x1C2030, 0.55f), false); }},
        {"BarFill", [] { return Bar(Hex(0x7CE25C), true); }},
        {"IconCoin", IconCoin},
        {"IconVideo", IconVideo},
        {"IconRepeat", IconRepeat},
        {"IconClose", IconClose},
        {"IconCheck", IconCheck},
        {"IconBrick", IconBrick},
        // The browser build's home-screen icons, at the sizes phones ask for; not packed into the page's
        // data.
        {"AppIcon180", [] { return AppIcon(180, false); }},
        {"AppIcon192", [] { return AppIcon(192, false); }},
        {"AppIcon512", [] { return AppIcon(512, false); }},
        {"AppIconMaskable512", [] { return AppIcon(512, true); }},
        {"LockOverlay", [] { return LockOverlay(false); }},
        {"ProgressLockOverlay", [] { return LockOverlay(true); }},
        {"SoundOn", [] { return Sound(true); }},
        {"SoundOff", [] { return Sound(false); }},
        // The HUD names the vibration sprites the other way round from sound's: "VibrationsOn" is
        // what it shows once the player has switched vibration off.
        {"VibrationsOn", [] { return Vibrations(false); }},
        {"VibrationsOff", [] { return Vibrations(true); }},
        {"LevelBadge", [] { return Badge(Hex(0x9AA5B8), false); }},
        {"LevelDone", [] { return Badge(Hex(0x4CC85A), false); }},
        {"CurrentLevel1", [] { return Badge(Hex(0xFF8A3D), true); }},
        {"CharacterBg", [] { return Tile(Hex(0xDDEBFF)); }},
        {"ColorBg", [] { return Tile(Hex(0xFFE0EE)); }},
        {"BrickBg", [] { return Tile(Hex(0xFFE8D2)); }},
        {"PickCharacter", [] { return PickEntry(0); }},
        {"PickColor", [] { return PickEntry(1); }},
        {"PickBrick", [] { return PickEntry(2); }},
    };
    for (int env = 1; env <= 6; ++env)
        sprites.emplace_back("Env" + std::to_string(env), [env] { return Environment(env); });
    for (int i = 0; i < 9; ++i) {
        sprites.emplace_back("Character" + std::to_string(i), [i] { return Character(i); });
        sprites.emplace_back("Color" + std::to_string(i), [i] { return Swatch(static_cast<size_t>(i)); });
        sprites.emplace_back("Brick" + std::to_string(i), [i] { return BrickSkin(i); });
    }
    const std::pair<const char*, Piece> PIECES[] = {
        {"Floor", Piece::Floor}, {"Stair", Piece::Stair}, {"Ladder", Piece::Ladder}};
    for (const auto& entry : PIECES) {
        // A structured binding cannot be captured by every compiler we build with (clang 14).
        const Piece piece = entry.second;
        const std::string name = entry.first;
        sprites.emplace_back(name + "Button", [piece] { return BuildButton(piece, false); });
        sprites.emplace_back(name + "ButtonPressed", [piece] { return BuildButton(piece, true); });
    }
    bool ok = true;
    for (auto& [name, draw] : sprites) {
        auto file = dir / (name + ".png");
        if (!draw().WritePng(file)) {
            std::fprintf(stderr, "qb_ui_sprite_gen: cannot write %s\n", file.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
