#include "course_compiler/scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model_gen/scenery.h"

// The world around a laid-out course: banks of the environment's own ground beside every piece of
// the course, a little lower than the track so its edge reads, their cliffs going down to a horizon
// far below, and props standing on the banks. Nothing here has a collider, and nothing lies on the
// runner's path: neither over the course nor over a gap, at any turn.
namespace qb::course {

namespace {

using nlohmann::json;
using scenery::Scatter;

constexpr float LANE_HALF = 1.5f;
constexpr float BANK_DROP = 0.25f;  // how much lower than the track the bank lies
constexpr float HORIZON_DEPTH = 6;  // below the course's lowest ground
constexpr float CHUNK = 8;          // banks come in pieces of at most this length
constexpr float WIDTHS[] = {7, 3.5f, 1.6f};

json Vec(float a, float b, float c) {
    return json::array({a, b, c});
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.z0 < b.z1 && b.z0 < a.z1;
}

}  // namespace

std::vector<Rect> RunnersPath(const Course& course) {
    std::vector<Rect> out;
    // The path through its turns and over its gaps, as wide as the track and reaching past its
    // corners; and every piece of ground, wherever it lies.
    for (size_t i = 0; i + 1 < course.path.size(); ++i) {
        const auto [ax, az] = course.path[i];
        const auto [bx, bz] = course.path[i + 1];
        out.push_back({std::min(ax, bx) - LANE_HALF, std::min(az, bz) - LANE_HALF,
                       std::max(ax, bx) + LANE_HALF, std::max(az, bz) + LANE_HALF});
    }
    for (const Piece& p : course.pieces)
        if (p.kind == Piece::Kind::Ground)
            out.push_back({p.x - p.sx / 2, p.z - p.sz / 2, p.x + p.sx / 2, p.z + p.sz / 2});
    return out;
}

json Scenery(const Course& course, int environment) {
    const std::vector<Rect> path = RunnersPath(course);
    const auto clear = [&](const Rect& r) {
        return std::none_of(path.begin(), path.end(), [&](const Rect& p) { return Overlaps(r, p); });
    };
    const std::string env = std::to_string(environment);
    const auto& props = scenery::PROPS[environment - 1];

    float lowest = 0, minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (const Piece& p : course.pieces) {
        if (p.kind != Piece::Kind::Ground) continue;
        lowest = std::min(lowest, p.y + p.sy / 2);
        minX = std::min(minX, p.x - p.sx / 2), maxX = std::max(maxX, p.x + p.sx / 2);
        minZ = std::min(minZ, p.z - p.sz / 2), maxZ = std::max(maxZ, p.z + p.sz / 2);
    }
    const float horizon = lowest - HORIZON_DEPTH;

    json banks = json::array(), standing = json::array();
    Scatter scatter{static_cast<uint32_t>(course.level) * 7919u + 17u};
    int bankCount = 0, propCount = 0;
    for (const Piece& p : course.pieces) {
        if (p.kind != Piece::Kind::Ground) continue;
        const bool alongZ = p.heading == 0;
        const float top = p.y + p.sy / 2 - BANK_DROP;
        const float from = alongZ ? p.z - p.sz / 2 : p.x - p.sx / 2;
        const float length = alongZ ? p.sz : p.sx;
        const float centre = alongZ ? p.x : p.z;  // across
        const float half = (alongZ ? p.sx : p.sz) / 2;
        const int chunks = std::max(1, static_cast<int>(std::ceil(length / CHUNK)));
        for (int c = 0; c < chunks; ++c) {
            const float a = from + length * static_cast<float>(c) / static_cast<float>(chunks);
            const float b = from + length * static_cast<float>(c + 1) / static_cast<float>(chunks);
            for (float side : {-1.f, 1.f}) {
                float width = 0;
                Rect r{};
                for (float w : WIDTHS) {
                    const float near = centre + side * (half + 0.01f), far = centre + side * (half + w);
                    const float lo = std::min(near, far), hi = std::max(near, far);
                    r = alongZ ? Rect{lo, a, hi, b} : Rect{a, lo, b, hi};
                    if (clear(r)) {
                        width = w;
                        break;
                    }
                }
                if (width == 0) continue;
                const float height = top - horizon;
                banks.push_back(
                    {{"name", "Bank" + std::to_string(bankCount++)},
                     {"position", Vec((r.x0 + r.x1) / 2, top - height / 2, (r.z0 + r.z1) / 2)},
                     {"scale", Vec(r.x1 - r.x0, height, r.z1 - r.z0)},
                     {"components",
                      {{{"type", "MeshRenderer"},
                        {"mesh", scenery::BANK},
                        {"materials", {"Material/Env/Bank" + env, "Material/Env/BankSide" + env}}}}}});
                // Props in rows: short ones near the track, tall ones only further out.
                for (float along = a + scatter.Range(0.3f, 1.2f); along < b;
                     along += scatter.Range(1.4f, 2.2f)) {
                    for (int row = 0; row < 3; ++row) {
                        const float lo = row == 0 ? 0.9f : row == 1 ? 2.6f : 4.6f;
                        const float hi = row == 0 ? 1.9f : row == 1 ? 4.2f : width - 0.4f;
                        if (hi <= lo || scatter.Next() < 0.3f) continue;
                        const scenery::Prop* prop = &props[static_cast<size_t>(scatter.Next() * 2.999f)];
                        if (prop->tall && row == 0) prop = &props[1 + static_cast<size_t>(propCount % 2)];
                        if (prop->tall && row == 0) continue;
                        const float scale = scatter.Range(0.85f, 1.2f);
                        const float d = scatter.Range(lo, hi), radius = prop->radius * scale;
                        const float at = along + scatter.Range(-0.5f, 0.5f);
                        if (d - radius < 0.35f || d + radius > width || at - radius < a || at + radius > b)
                            continue;
                        const float across = centre + side * (half + d);
                        const float x = alongZ ? across : at, z = alongZ ? at : across;
                        json materials = json::array();
                        for (const char* m : prop->materials)
                            if (m) materials.push_back(m);
                        standing.push_back({{"name", "Prop" + std::to_string(propCount++)},
                                            {"position", Vec(x, top, z)},
                                            {"rotation", Vec(0, std::round(scatter.Range(0, 360)), 0)},
                                            {"scale", Vec(scale, scale, scale)},
                                            {"components",
                                             {{{"type", "MeshRenderer"},
                                               {"mesh", prop->model},
                                               {"materials", materials}}}}});
                    }
                }
            }
        }
    }
    const float span = 600;
    json horizonObject = {{"name", "Horizon"},
                          {"position", Vec((minX + maxX) / 2, horizon - 0.5f, (minZ + maxZ) / 2)},
                          {"scale", Vec(span, 1, span)},
                          {"components",
                           {{{"type", "MeshRenderer"},
                             {"mesh", scenery::HORIZON},
                             {"materials", {"Material/Env/Horizon" + env}}}}}};
    return {{"name", "Scenery"},
            {"children",
             {horizonObject,
              {{"name", "Banks"}, {"children", banks}},
              {{"name", "Props"}, {"children", standing}}}}};
}

}  // namespace qb::course
