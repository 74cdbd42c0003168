// The brick skins. Each skin is one look drawn at four sizes: the carried brick (also lying on the
// course and in the preview) and the floor, stair and ladder pieces laid from it. Every model fills
// exactly the box of its piece's collider, centred on the origin, so nothing in play changes.
// Skin 0 is one part, which takes the chosen colour; the others keep their own two materials.
#include <algorithm>
#include <cmath>
#include <functional>

#include "model_gen/palette.h"

namespace qb::models {

namespace {

using namespace paint;

Xf At(float x, float y, float z) {
    return Xf::At(x, y, z);
}

// The carried brick is known only by its width, so its x must stay under 0.5 and that of the laid
// pieces at 0.5 or more. Otherwise skins that ask would draw the wrong amount of detail.
bool IsBrick(V3 size) {
    return size.x < 0.5f;
}

/// Cells across the piece: the carried brick is one block, the pieces are made of several.
int Cells(float length, float pitch) {
    // Rounds to the nearest count, so cells only come near the pitch: 1.0 at 0.3 gives 3. The
    // floor of 1 keeps short pieces from dividing by zero later.
    return std::max(1, static_cast<int>(std::lround(length / pitch)));
}

/// A deterministic wobble in [0, 1) for the rough stones.
float Wobble(int a, int b) {
    // Unsigned arithmetic wraps by definition, so the same pair gives the same value on each run
    // and the models come out alike. The largest result is 0.999.
    unsigned h = static_cast<unsigned>(a) * 73856093u ^ static_cast<unsigned>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h % 1000) / 1000.0f;
}

std::vector<SubMesh> Classic(V3 s) {
    std::vector<SubMesh> m{Part(BRICK_TINT)};
    const bool brick = IsBrick(s), rail = s.x < 0.12f;
    const int nx = rail ? 1 : brick ? 4 : 3, nz = rail ? 2 : brick ? 2 : Cells(s.z, 0.3f);
    const float studH = brick ? 0.02f : 0.04f;
    const float px = s.x / static_cast<float>(nx), pz = s.z / static_cast<float>(nz);
    const float r = 0.3f * std::min(px, pz), top = s.y / 2 - studH;
    const float body = s.y - studH;
    Box(m[0], At(0, -studH / 2, 0), {s.x, body, s.z}, std::min(0.012f, body * 0.15f));
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            float x = -s.x / 2 + px * (static_cast<float>(i) + 0.5f),
                  z = -s.z / 2 + pz * (static_cast<float>(k) + 0.5f);
            // A chamfered rim catches the light, so a stud reads as a bump on its plate of one colour.
            const float h = studH + 0.002f;
            if (brick)
                Lathe(m[0], At(x, top - 0.002f, z), {{r, 0}, {r, h}, {0, h}}, 6, 70);
            else
                Lathe(m[0], At(x, top - 0.002f, z), {{r, 0}, {r, h * 0.7f}, {r * 0.75f, h}, {0, h}}, 10, 30);
        }
    return m;
}

std::vector<SubMesh> Wood(V3 s) {
    std::vector<SubMesh> m{Part(B_WOOD), Part(B_WOOD_DARK)};
    const int n = Cells(s.z, 0.2f);
    const float gap = n > 1 ? 0.014f : 0, nail = IsBrick(s) ? 0.004f : 0.006f;
    // Planks and the gaps between them fill the depth exactly: a depth of 1 gives 5 planks with 4
    // gaps of 0.014, so each is 0.1888 wide.
    const float w = (s.z - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
    // A dark core shows through the gaps; a single plank has none, so it is left out. It runs from
    // 45 percent of the height below the centre to 15 percent above, well under the plank tops.
    if (n > 1) Box(m[1], At(0, -s.y * 0.15f, 0), {s.x - 0.03f, s.y * 0.6f, s.z - 0.03f});
    for (int k = 0; k < n; ++k) {
        float z = -s.z / 2 + w / 2 + (w + gap) * static_cast<float>(k);
        // The plank's top is lowered by nail while its bottom stays on the box, which leaves room
        // for the nail heads and the grain.
        Box(m[0], At(0, -nail / 2, z), {s.x, s.y - nail, w}, std::min({0.012f, w * 0.12f, s.y * 0.15f}));
        float head = std::min(0.03f, w * 0.18f);
        // A head at each end of the plank, half sunk: its centre is on the wood's surface and its
        // top on the collider's.
        for (float x : {-1.f, 1.f})
            Box(m[1], At(x * (s.x / 2 - head * 1.6f), s.y / 2 - nail, z), {head, nail * 2, head});
        // A line of grain, off the middle.
        Box(m[1], At(-s.x * 0.08f, s.y / 2 - nail * 0.75f, z + w * 0.22f),
            {s.x * 0.5f, nail * 1.5f, w * 0.06f});
    }
    return m;
}

/// Rough blocks over a darker filling that shows in the joints: stone, and lava with glowing cracks.
std::vector<SubMesh> Blocks(V3 s, const Paint& block, const Paint& joint, int nx, int nz, float gap,
                            int seed) {
    std::vector<SubMesh> m{Part(block), Part(joint)};
    // The filling stops a tenth of the height short of the top and bottom, so joints look like
    // grooves. It is also slightly narrower than the box, to keep it off the blocks' outer faces.
    Box(m[1], At(0, 0, 0), {s.x - 0.006f, s.y * 0.8f, s.z - 0.006f});
    const float cx = (s.x - gap * static_cast<float>(nx - 1)) / static_cast<float>(nx);
    const float cz = (s.z - gap * static_cast<float>(nz - 1)) / static_cast<float>(nz);
    // Taken from the smallest side. The deepest cut below is about 1.35 times this, or 0.3 of that
    // side, which is less than half, so opposite corners can't cross.
    const float bevel = std::min({cx, cz, s.y}) * 0.22f;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            V3 size{cx, s.y, cz};
            V3 h = size * 0.5f;
            std::vector<V3> pts;
            // Each corner cut by its own amount; the outer faces stay on the collider's box.
            int n = 0;
            for (float sx : {-1.f, 1.f})
                for (float sy : {-1.f, 1.f})
                    for (float sz : {-1.f, 1.f}) {
                        // The counter n gives the eight corners of a block different cuts, and
                        // seed with i and k sets the blocks apart.
                        float cut = bevel * (0.45f + 0.9f * Wobble(seed + i * 7 + k * 31, n++));
                        V3 in{h.x - cut, h.y - cut, h.z - cut};
                        // Three points for each corner, each lying on one face and pulled in along
                        // the other two axes. Their hull cuts the corner off and still reaches all
                        // six sides of the block.
                        pts.push_back({sx * h.x, sy * in.y, sz * in.z});
                        pts.push_back({sx * in.x, sy * h.y, sz * in.z});
                        pts.push_back({sx * in.x, sy * in.y, sz * h.z});
                    }
            float x = -s.x / 2 + cx / 2 + (cx + gap) * static_cast<float>(i);
            float z = -s.z / 2 + cz / 2 + (cz + gap) * static_cast<float>(k);
            Hull(m[0], At(x, 0, z), pts);
        }
    return m;
}

std::vector<SubMesh> Stone(V3 s) {
    const bool brick = IsBrick(s);
    return Blocks(s, B_STONE, B_STONE_DARK, brick ? 1 : 3, brick ? 1 : Cells(s.z, 0.3f), 0.012f, 11);
}

std::vector<SubMesh> Lava(V3 s) {
    const bool brick = IsBrick(s);
    // Even the carried brick is split in two here, so that it has a glowing seam; the stone one is
    // a single block.
    return Blocks(s, B_LAVA, B_LAVA_GLOW, brick ? 2 : 3, brick ? 1 : Cells(s.z, 0.3f), brick ? 0.01f : 0.02f,
                  5);
}

std::vector<SubMesh> Ice(V3 s) {
    std::vector<SubMesh> m{Part(B_ICE), Part(B_FROST)};
    const float cap = s.y * 0.32f, b = std::min(s.y, s.z) * 0.2f;
    // The ice is shortened by half the cap and, with the shift below, still rests on the box's
    // bottom. The cap covers the top 32 percent of the height, so its lower half is sunk in the
    // ice.
    std::vector<V3> pts = BoxPoints({s.x, s.y - cap * 0.5f, s.z}, b);
    for (V3 p : BoxPoints({s.x, s.y - cap * 0.5f, s.z}, b * 0.4f)) pts.push_back(p);
    Hull(m[0], At(0, -cap * 0.25f, 0), pts);
    const float inset = b * 0.5f;
    Box(m[1], At(0, s.y / 2 - cap / 2, 0), {s.x - 2 * inset, cap, s.z - 2 * inset}, cap * 0.4f);
    return m;
}

std::vector<SubMesh> Gold(V3 s) {
    std::vector<SubMesh> m{Part(B_GOLD), Part(B_GOLD_DARK)};
    const bool brick = IsBrick(s);
    const int nx = brick ? 1 : 3, nz = brick ? 1 : Cells(s.z, 0.3f);
    const float gap = brick ? 0 : 0.01f, stamp = brick ? 0.003f : 0.006f;
    const float cx = (s.x - gap * static_cast<float>(nx - 1)) / static_cast<float>(nx);
    const float cz = (s.z - gap * static_cast<float>(nz - 1)) / static_cast<float>(nz);
    const float h = s.y - stamp;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            float x = -s.x / 2 + cx / 2 + (cx + gap) * static_cast<float>(i);
            float z = -s.z / 2 + cz / 2 + (cz + gap) * static_cast<float>(k);
            std::vector<V3> pts;
            for (float sx : {-1.f, 1.f})
                for (float sz : {-1.f, 1.f}) {
                    // Each ingot tapers from the full cell at the bottom to 78 percent of its
                    // width and 66 percent of its depth at the top.
                    pts.push_back({sx * cx / 2, -h / 2, sz * cz / 2});
                    pts.push_back({sx * cx * 0.39f, h / 2, sz * cz * 0.33f});
                }
            Hull(m[0], At(x, -stamp / 2, z), pts);
            // The stamp is centred on the ingot's top face, half sunk, and its upper side meets
            // the collider's top.
            Box(m[1], At(x, s.y / 2 - stamp, z), {cx * 0.45f, stamp * 2, cz * 0.3f}, stamp * 0.4f);
        }
    return m;
}

std::vector<SubMesh> Grass(V3 s) {
    std::vector<SubMesh> m{Part(B_GRASS), Part(B_DIRT)};
    const bool brick = IsBrick(s);
    // From the top: room for the tufts, then turf, then dirt. Dirt reaches 0.3 of the turf's
    // thickness up into it, so no gap opens. At a height of 0.216 with tuft 0.016, turf is 0.084
    // and dirt 0.1412.
    const float tuft = brick ? 0.016f : 0.04f, turf = (s.y - tuft) * 0.42f, dirt = s.y - tuft - turf * 0.7f;
    const float b = std::min(s.y, s.z) * 0.1f;
    Box(m[1], At(0, -s.y / 2 + dirt / 2, 0), {s.x - 0.004f, dirt, s.z - 0.004f}, b);
    Box(m[0], At(0, s.y / 2 - tuft - turf / 2, 0), {s.x, turf, s.z}, b);
    // Grass hanging over the sides.
    for (int i = 0; i < (brick ? 3 : 6); ++i) {
        float x = s.x * (-0.42f + 0.84f * (static_cast<float>(i) + 0.5f) / (brick ? 3.f : 6.f));
        float len = turf * (0.5f + 0.5f * Wobble(i, 4));
        // Both long sides get the same blades. Each starts 0.001 inside the turf, and its outer
        // face lies on the collider's side.
        for (float side : {-1.f, 1.f})
            Box(m[0], At(x, s.y / 2 - tuft - turf - len / 2 + 0.001f, side * (s.z / 2 - b * 0.5f)),
                {s.x * 0.08f, len, b});
    }
    const int tufts = brick ? 3 : 9;
    for (int i = 0; i < tufts; ++i) {
        // The second argument of Wobble differs for x, z and the blade length above, so the three
        // don't move together.
        float x = s.x * (-0.4f + 0.8f * Wobble(i, 1)), z = s.z * (-0.35f + 0.7f * Wobble(i, 2));
        float r = tuft * 0.6f;
        // A three-sided spike with its tip a little off centre; the tip just reaches the
        // collider's top.
        Hull(m[0], At(x, s.y / 2 - tuft, z),
             {{-r, 0, -r * 0.6f}, {r, 0, -r * 0.6f}, {0, 0, r}, {0.2f * r, tuft, 0}});
    }
    return m;
}

std::vector<SubMesh> Candy(V3 s) {
    std::vector<SubMesh> m{Part(B_CANDY), Part(B_CANDY_STRIPE)};
    const float bevel = std::min(s.y, s.z) * 0.25f;
    // Too short a bar for a stripe (a ladder's rail) fills its box with the bar alone.
    const float e = s.x > 0.12f ? 0.003f : 0;
    Box(m[0], Xf{}, {s.x, s.y - 2 * e, s.z - 2 * e}, bevel);
    // Slanted stripes wrapped round the bar, a little proud of it.
    const int n = Cells(s.x, 0.075f);
    const float pitch = s.x / static_cast<float>(n), w = pitch * 0.38f,
                skew = std::min(s.z * 0.35f, pitch * 0.9f);
    const float hy = s.y / 2, hz = s.z / 2, limit = s.x / 2 - bevel;
    for (int i = 0; i < n; ++i) {
        float x = -s.x / 2 + pitch * (static_cast<float>(i) + 0.5f);
        if (std::fabs(x) + w / 2 + skew / 2 > limit) continue;
        std::vector<V3> pts;
        for (float sy : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f})
                for (V2 c : {V2{hy, hz - bevel}, V2{hy - bevel, hz}})
                    for (float sx : {-1.f, 1.f}) {
                        float z = sz * c.y;
                        pts.push_back({x + sx * w / 2 + z / hz * skew / 2, sy * c.x, z});
                    }
        Hull(m[1], Xf{}, pts);
    }
    return m;
}

std::vector<SubMesh> Diamond(V3 s) {
    std::vector<SubMesh> m{Part(B_DIAMOND), Part(B_DIAMOND_DARK)};
    const float h = s.y / 2, girdle = h * 0.2f, c = std::min(s.x, s.z) * 0.22f;
    std::vector<V3> ring;
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f}) {
            // Eight points make a rectangle with cut corners that touches all four sides of the
            // box.
            ring.push_back({sx * s.x / 2, girdle, sz * (s.z / 2 - c)});
            ring.push_back({sx * (s.x / 2 - c), girdle, sz * s.z / 2});
        }
    // Both halves start from the same ring, so they meet without a gap at the girdle, a little
    // above the middle. The crown narrows to a flat top and the pavilion to a smaller flat base.
    std::vector<V3> crown = ring, pavilion = ring;
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f}) {
            crown.push_back({sx * (s.x / 2 - c * 1.6f), h, sz * (s.z / 2 - c * 1.6f)});
            pavilion.push_back({sx * (s.x / 2 - c * 1.2f), -h, sz * (s.z / 2 - c * 1.8f)});
        }
    Hull(m[0], Xf{}, crown);
    Hull(m[1], Xf{}, pavilion);
    return m;
}

/// Adds `from`'s shapes to `to`, moved by `offset`.
void Append(SubMesh& to, const SubMesh& from, V3 offset) {
    const auto base = static_cast<uint32_t>(to.vertices.size());
    for (Vertex v : from.vertices) {
        v.position = v.position + offset;
        to.vertices.push_back(v);
    }
    for (uint32_t i : from.indices) to.indices.push_back(base + i);
}

/// A ladder rung: two rails of the skin at the ends and a round bar of its first material across.
std::vector<SubMesh> Ladder(const std::function<std::vector<SubMesh>(V3)>& skin, V3 s) {
    const float railW = 0.09f;
    std::vector<SubMesh> rail = skin({railW, s.y, s.z});
    std::vector<SubMesh> m;
    for (const SubMesh& p : rail) {
        m.push_back(p);
        m.back().vertices.clear();
        m.back().indices.clear();
        for (float side : {-1.f, 1.f}) Append(m.back(), p, {side * (s.x - railW) / 2, 0, 0});
    }
    const float r = s.y * 0.32f;
    Cylinder(m[0], At(0, 0, 0) * Xf::RotZ(90), r, s.x - 2 * railW + 0.01f, 10);
    // A second material the rails had no room for (candy's stripes) rings the rung.
    for (size_t i = 1; i < m.size(); ++i)
        if (m[i].indices.empty())
            for (float x : {-0.2f, 0.0f, 0.2f})
                Cylinder(m[i], At(x, 0, 0) * Xf::RotZ(90), r * 1.12f, 0.05f, 10);
    return m;
}

}  // namespace

std::vector<Model> Bricks() {
    const std::function<std::vector<SubMesh>(V3)> skins[9] = {Classic, Wood,  Stone, Ice,    Gold,
                                                              Lava,    Grass, Candy, Diamond};
    const std::pair<const char*, V3> pieces[] = {
        {"Brick", BRICK_SIZE}, {"Floor", FLOOR_SIZE}, {"Stair", STAIR_SIZE}, {"Ladder", LADDER_SIZE}};
    std::vector<Model> out;
    for (int k = 0; k < 9; ++k)
        for (const auto& [name, size] : pieces)
            out.push_back({"Models/Bricks/" + std::string(name) + std::to_string(k),
                           size.x == LADDER_SIZE.x && size.z == LADDER_SIZE.z ? Ladder(skins[k], size)
                                                                              : skins[k](size)});
    return out;
}

}  // namespace qb::models
