#include "bot/level_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/physics/box_collider.h"
#include "platform/render/font.h"
#include "platform/render/ui_text.h"

namespace qb {

namespace {

using Colour = std::array<uint8_t, 3>;

bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

// The digit test keeps other names that start with X out of the zones. The cast matters because
// isdigit is undefined for negative char values.
bool IsZoneName(const std::string& name) {
    // Multiplier zones are "X1" .. "X50"; the high-gravity zone names its gravity.
    return (name.size() > 1 && name[0] == 'X' && std::isdigit(static_cast<unsigned char>(name[1]))) ||
           Has(name, "Gravity");
}

/// Ground shaded by height: darker below the start's level, lighter above it.
Colour GroundColour(float top) {
    // A top at 0 gives 120 and one at 1 gives 160; the limits are reached at -1.75 and 2.75. The
    // clamp also keeps the cast to a byte in range.
    const float shade = std::clamp(120.0f + top * 40.0f, 50.0f, 230.0f);
    const auto v = static_cast<uint8_t>(shade);
    return {v, v, static_cast<uint8_t>(std::min(255.0f, shade + 10))};
}

Colour ColourOf(const MapBox& box) {
    switch (box.kind) {
        case MapBox::Kind::Ground:
            return GroundColour(box.top);
        case MapBox::Kind::Obstacle:
            return {220, 40, 40};
        case MapBox::Kind::PickUp:
            return {240, 150, 30};
        case MapBox::Kind::Coin:
            return {60, 220, 230};
        case MapBox::Kind::Zone:
            return Has(box.name, "Gravity") ? Colour{150, 60, 200} : Colour{200, 190, 60};
        case MapBox::Kind::Finish:
            return {250, 250, 250};
        case MapBox::Kind::Marker:
            return {90, 140, 90};
        case MapBox::Kind::Unseen:
            break;
    }
    return {0, 0, 0};
}

/// Drawn later is drawn over: ground low to high, then zones, markers, items and the finish line.
int Layer(MapBox::Kind kind) {
    switch (kind) {
        case MapBox::Kind::Ground:
            return 0;
        case MapBox::Kind::Zone:
            return 1;
        case MapBox::Kind::Marker:
            return 2;
        case MapBox::Kind::Obstacle:
            return 3;
        case MapBox::Kind::PickUp:
            return 4;
        case MapBox::Kind::Coin:
            return 4;
        case MapBox::Kind::Finish:
            return 5;
        case MapBox::Kind::Unseen:
            break;
    }
    return 0;
}

class Canvas {
public:
    explicit Canvas(const MapFrame& frame) : frame_(frame) {
        image_.width = frame.width;
        image_.height = frame.height;
        image_.rgb.assign(static_cast<size_t>(frame.width) * frame.height * 3, 0);
        for (size_t i = 0; i < image_.rgb.size(); i += 3) {
            image_.rgb[i] = 20;
            image_.rgb[i + 1] = 24;
            image_.rgb[i + 2] = 48;
        }
    }
    void Put(int col, int row, Colour c, float alpha = 1) {
        if (col < 0 || row < 0 || col >= image_.width || row >= image_.height) return;
        uint8_t* p = &image_.rgb[(static_cast<size_t>(row) * image_.width + col) * 3];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(p[k] + (c[k] - p[k]) * alpha));
    }
    void Box(float minX, float maxX, float minZ, float maxZ, Colour c, float alpha = 1) {
        auto [c0, r0] = frame_.PixelOf(minX, maxZ);
        auto [c1, r1] = frame_.PixelOf(maxX, minZ);
        for (int r = r0; r <= std::max(r0, r1 - 1); ++r)
            for (int col = c0; col <= std::max(c0, c1 - 1); ++col) Put(col, r, c, alpha);
    }
    /// A line of `width` pixels from one world point to another.
    void Line(Vec2 a, Vec2 b, Colour c, int width) {
        auto [c0, r0] = frame_.PixelOf(a.x, a.y);
        auto [c1, r1] = frame_.PixelOf(b.x, b.y);
        const int steps = std::max({std::abs(c1 - c0), std::abs(r1 - r0), 1});
        for (int i = 0; i <= steps; ++i) {
            const int col = c0 + (c1 - c0) * i / steps, row = r0 + (r1 - r0) * i / steps;
            for (int dy = -width / 2; dy <= width / 2; ++dy)
                for (int dx = -width / 2; dx <= width / 2; ++dx) Put(col + dx, row + dy, c);
        }
    }
    /// Text with its top-left corner at a pixel; nothing without the font.
    void Text(const Font* font, const std::string& text, int col, int row, Colour c, float px) {
        if (!font) return;
        const TextBitmap bitmap = font->Render(DecodeUtf8(text), px);
        const int baseline = row + static_cast<int>(std::lround(font->Ascent(px)));
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                if (const uint8_t a = bitmap.coverage[static_cast<size_t>(y) * bitmap.width + x])
                    Put(col + bitmap.left + x, baseline + bitmap.top + y, c, a / 255.0f);
    }
    void Rect(int col, int row, int w, int h, Colour c) {
        for (int r = row; r < row + h; ++r)
            for (int x = col; x < col + w; ++x) Put(x, r, c);
    }
    FrameImage Take() { return std::move(image_); }

private:
    // Held by reference: the frame must outlive the canvas.
    const MapFrame& frame_;
    FrameImage image_;
};

/// The point at distance d along the path, and the stretch [from, to) as pieces of it.
std::vector<std::pair<Vec2, Vec2>> Stretch(const Plan& plan, float from, float to) {
    std::vector<std::pair<Vec2, Vec2>> pieces;
    float start = 0;
    for (size_t i = 1; i < plan.path.size(); ++i) {
        Vec2 a = plan.path[i - 1], b = plan.path[i];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // Clips the stretch to this segment. With segments of 10 and 5 metres, 8 to 18 gives 8 to
        // 10 on the first and 10 to 18 on the second, where t runs to 1.6, past the end point.
        const float lo = std::max(from, start), hi = std::min(to, start + length);
        // The last segment reaches on past its end point.
        const float hiOpen = i + 1 == plan.path.size() ? to : hi;
        // Skips segments the stretch does not touch, and repeated points, whose zero length would
        // be a divisor in at().
        if (length > 0 && hiOpen > lo) {
            auto at = [&](float d) {
                const float t = (d - start) / length;
                return Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            };
            pieces.push_back({at(lo), at(hiOpen)});
        }
        start += length;
    }
    return pieces;
}

void DrawLegend(Canvas& canvas, const MapFrame& frame) {
    static const std::unique_ptr<Font> font = Font::Load(FontLibrary::DEFAULT_FONT);
    const struct {
        const char* label;
        Colour colour;
    } rows[] = {
        {"ground (lighter is higher)", GroundColour(1)},
        {"obstacle", ColourOf({.kind = MapBox::Kind::Obstacle})},
        {"brick", ColourOf({.kind = MapBox::Kind::PickUp})},
        {"coin", ColourOf({.kind = MapBox::Kind::Coin})},
        {"multiplier zone", ColourOf({.kind = MapBox::Kind::Zone})},
        {"high gravity", ColourOf({.kind = MapBox::Kind::Zone, .name = "HighGravity"})},
        {"finish line", ColourOf({.kind = MapBox::Kind::Finish})},
        {"marker", ColourOf({.kind = MapBox::Kind::Marker})},
        {"path", PATH_COLOUR},
        {"hold floor", ButtonColour("FloorButton")},
        {"hold stair", ButtonColour("StairButton")},
        {"hold ladder", ButtonColour("LadderButton")},
    };
    const int left = frame.width - MapFrame::LEGEND_WIDTH;
    canvas.Rect(left, 0, MapFrame::LEGEND_WIDTH, frame.height, {12, 14, 30});
    int row = 12;
    for (const auto& r : rows) {
        canvas.Rect(left + 12, row + 2, 16, 16, r.colour);
        canvas.Text(font.get(), r.label, left + 36, row, {235, 235, 240}, 15);
        row += 23;
    }
}

}  // namespace

MapBox::Kind MapKindOf(const std::string& name, bool trigger) {
    if (Has(name, "DeadZone") || name.rfind("Pit", 0) == 0) return MapBox::Kind::Unseen;
    if (Has(name, "PickUp")) return MapBox::Kind::PickUp;
    if (Has(name, "diamond")) return MapBox::Kind::Coin;
    if (Has(name, "Obstacle")) return MapBox::Kind::Obstacle;
    if (Has(name, "FinishLine")) return MapBox::Kind::Finish;
    if (IsZoneName(name)) return MapBox::Kind::Zone;
    return trigger ? MapBox::Kind::Marker : MapBox::Kind::Ground;
}

std::vector<MapBox> CollectMapBoxes(const Engine& engine) {
    std::vector<MapBox> boxes;
    for (GameObject* root : engine.RootObjects())
        for (BoxCollider* collider : root->GetComponentsInChildren<BoxCollider>()) {
            const Transform& t = collider->GetTransform();
            // Pick-ups and coins are drawn at their object, whatever their trigger's reach.
            const std::string& name = collider->GetGameObject().Name();
            MapBox box;
            box.name = name;
            box.kind = MapKindOf(name, collider->isTrigger);
            if (box.kind == MapBox::Kind::Unseen) continue;
            const bool item = box.kind == MapBox::Kind::PickUp || box.kind == MapBox::Kind::Coin;
            const Vec3 scale = t.LossyScale();
            const Vec3 size = item ? Vec3{0.4f, 0.4f, 0.4f}
                                   : Vec3{std::fabs(scale.x * collider->size.Get().x),
                                          std::fabs(scale.y * collider->size.Get().y),
                                          std::fabs(scale.z * collider->size.Get().z)};
            const Vec3 centre = item ? t.Position() : t.TransformPoint(collider->center);
            box.minX = centre.x - size.x / 2;
            box.maxX = centre.x + size.x / 2;
            box.minZ = centre.z - size.z / 2;
            box.maxZ = centre.z + size.z / 2;
            box.top = centre.y + size.y / 2;
            boxes.push_back(box);
        }
    return boxes;
}

// Floor, unlike a plain cast, sends a point just left of or above the frame to -1, where Put drops
// it, instead of to pixel 0.
std::pair<int, int> MapFrame::PixelOf(float x, float z) const {
    return {static_cast<int>(std::floor((x - minX) * PIXELS_PER_METRE)),
            static_cast<int>(std::floor((maxZ - z) * PIXELS_PER_METRE))};
}

MapFrame MapFrame::Around(const std::vector<MapBox>& boxes, const Plan* plan) {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool any = false;
    auto take = [&](float x0, float x1, float z0, float z1) {
        minX = any ? std::min(minX, x0) : x0;
        maxX = any ? std::max(maxX, x1) : x1;
        minZ = any ? std::min(minZ, z0) : z0;
        maxZ = any ? std::max(maxZ, z1) : z1;
        any = true;
    };
    for (const MapBox& b : boxes) take(b.minX, b.maxX, b.minZ, b.maxZ);
    if (plan)
        for (Vec2 p : plan->path) take(p.x, p.x, p.y, p.y);
    MapFrame frame;
    frame.minX = minX - MARGIN;
    frame.maxZ = maxZ + MARGIN;
    frame.width = static_cast<int>(std::ceil((maxX - minX + 2 * MARGIN) * PIXELS_PER_METRE)) + LEGEND_WIDTH;
    frame.height =
        std::max(static_cast<int>(std::ceil((maxZ - minZ + 2 * MARGIN) * PIXELS_PER_METRE)), LEGEND_HEIGHT);
    return frame;
}

std::array<uint8_t, 3> ButtonColour(const std::string& button) {
    if (Has(button, "Floor")) return {40, 200, 80};
    if (Has(button, "Stair")) return {50, 110, 240};
    if (Has(button, "Ladder")) return {230, 60, 200};
    return {255, 255, 0};
}

FrameImage DrawLevelMap(const std::vector<MapBox>& boxes, const Plan* plan, const MapFrame& frame) {
    Canvas canvas(frame);
    std::vector<const MapBox*> order;
    for (const MapBox& b : boxes) order.push_back(&b);
    std::stable_sort(order.begin(), order.end(), [](const MapBox* a, const MapBox* b) {
        if (Layer(a->kind) != Layer(b->kind)) return Layer(a->kind) < Layer(b->kind);
        return a->kind == MapBox::Kind::Ground && a->top < b->top;
    });
    for (const MapBox* b : order) {
        const float alpha = b->kind == MapBox::Kind::Zone || b->kind == MapBox::Kind::Marker ? 0.5f : 1.0f;
        canvas.Box(b->minX, b->maxX, b->minZ, b->maxZ, ColourOf(*b), alpha);
    }
    if (plan) {
        for (size_t i = 1; i < plan->path.size(); ++i)
            canvas.Line(plan->path[i - 1], plan->path[i], PATH_COLOUR, 1);
        for (const PlanHold& h : plan->holds)
            for (auto [a, b] : Stretch(*plan, h.from, h.to)) canvas.Line(a, b, ButtonColour(h.button), 7);
    }
    DrawLegend(canvas, frame);
    return canvas.Take();
}

}  // namespace qb
