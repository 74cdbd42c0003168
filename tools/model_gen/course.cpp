// Course pieces, facing +Z (the way the runner comes): the ground, the obstacle bar, the coin, the
// finish gate and the multiplier zones' pads. The ground is the one model built to be stretched: a
// unit box that the course's ground pieces scale to their length and width (their height is always
// 1), so it has detail only in height.
#include <algorithm>
#include <cmath>
#include <string>

#include "model_gen/palette.h"

namespace qb::models {

namespace {

using namespace paint;

Xf At(float x, float y, float z) {
    return Xf::At(x, y, z);
}

Model Ground() {
    Model m{"Models/Course/Ground", {Part(GROUND), Part(EARTH)}};
    Box(m.parts[0], At(0, 0.44f, 0), {1, 0.12f, 1});
    Box(m.parts[1], At(0, -0.06f, 0), {1, 0.88f, 1});
    return m;
}

/// A 3 x 0.4 x 0.4 bar across the course in diagonal hazard stripes.
Model Obstacle() {
    Model m{"Models/Course/Obstacle", {Part(RED), Part(C_WHITE)}};
    const float hx = 1.5f, h = 0.2f, w = 0.3f, skew = 0.12f;
    for (int i = -1; i <= 11; ++i) {
        float x0 = -hx + w * static_cast<float>(i), x1 = x0 + w;
        std::vector<V3> pts;
        for (float y : {-h, h}) {
            float shift = y > 0 ? skew : -skew;
            float a = std::clamp(x0 + shift, -hx, hx), b = std::clamp(x1 + shift, -hx, hx);
            for (float z : {-h, h}) {
                pts.push_back({a, y, z});
                pts.push_back({b, y, z});
            }
        }
        Hull(m.parts[static_cast<size_t>((i + 2) % 2)], Xf{}, pts);
    }
    return m;
}

/// A gold coin standing up, facing the runner.
Model Coin() {
    Model m{"Models/Course/Coin", {Part(COIN), Part(COIN_RIM), Part(COIN_SHINE)}};
    const Xf up = Xf::RotX(90);
    Cylinder(m.parts[0], up, 0.115f, 0.03f, 12);
    std::vector<V2> rim;
    for (int i = 0; i <= 6; ++i) {
        float a = -3.14159265f / 2 + 2 * 3.14159265f * static_cast<float>(i) / 6;
        rim.push_back({0.12f + 0.022f * std::cos(a), 0.022f * std::sin(a)});
    }
    Lathe(m.parts[1], up, rim, 12, 70);
    Box(m.parts[2], Xf{}, {0.03f, 0.11f, 0.044f}, 0.01f);
    return m;
}

/// A chequered line across the course under an arch, origin on the ground at the line.
Model FinishGate() {
    Model m{"Models/Course/FinishGate", {Part(C_WHITE), Part(BLACK), Part(RED), Part(YELLOW)}};
    const float cell = 0.25f;
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 2; ++k)
            Box(m.parts[static_cast<size_t>((i + k) % 2)],
                At(-1.5f + cell * (static_cast<float>(i) + 0.5f), 0.012f,
                   cell * (static_cast<float>(k) - 0.5f)),
                {cell, 0.024f, cell});
    for (float s : {-1.f, 1.f}) {
        Cylinder(m.parts[3], At(s * 1.42f, 1.1f, 0), 0.06f, 2.2f, 10);
        Sphere(m.parts[3], At(s * 1.42f, 2.26f, 0), {0.09f, 0.09f, 0.09f}, 10, 5);
    }
    Box(m.parts[2], At(0, 2.0f, 0), {2.84f, 0.44f, 0.05f}, 0.02f);
    const float bc = 2.6f / 13;
    for (int i = 0; i < 13; ++i)
        for (int k = 0; k < 2; ++k)
            Box(m.parts[static_cast<size_t>((i + k) % 2)],
                At(-1.3f + bc * (static_cast<float>(i) + 0.5f), 1.92f + 0.16f * static_cast<float>(k), 0),
                {bc, 0.16f, 0.07f});
    return m;
}

/// Blocky glyphs, 3 x 5 cells; "x" is drawn apart.
const char* Glyph(char c) {
    switch (c) {
        case '0':
            return "####.##.##.####";
        case '1':
            return ".#.##..#..#.###";
        case '2':
            return "###..#####..###";
        case '3':
            return "###..####..####";
        case '4':
            return "#.##.####..#..#";
        case '5':
            return "####..###..####";
        default:
            return "...............";
    }
}

/// Text lying flat on the pad, reading from the runner's side: glyph rows run along +X, up is +Z.
void FlatText(SubMesh& m, const std::string& text, float y, float cell, float thick) {
    const float width = static_cast<float>(text.size()) * 4 * cell - cell;
    float left = -width / 2;
    const Xf flat = At(0, y + thick / 2, 0) * Xf::RotX(90);
    for (char c : text) {
        if (c == 'x') {
            for (float a : {45.f, -45.f})
                Box(m, flat * At(left + 1.5f * cell, -cell, 0) * Xf::RotZ(a),
                    {cell * 0.9f, cell * 3.6f, thick}, 0.01f);
        } else {
            const char* g = Glyph(c);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3;) {
                    if (g[row * 3 + col] != '#') {
                        ++col;
                        continue;
                    }
                    int end = col;
                    while (end < 3 && g[row * 3 + end] == '#') ++end;
                    float x0 = left + cell * static_cast<float>(col),
                          x1 = left + cell * static_cast<float>(end);
                    Box(m, flat * At((x0 + x1) / 2, cell * (2.0f - static_cast<float>(row)), 0),
                        {x1 - x0, cell, thick}, 0.01f);
                    col = end;
                }
        }
        left += 4 * cell;
    }
}

/// A multiplier zone's pad on the finish area's floor, origin at its centre on the floor.
Model Zone(int k, const std::string& label) {
    Model m{"Models/Course/Zone" + label, {Part(ZONES[k]), Part(C_WHITE)}};
    Box(m.parts[0], At(0, 0.03f, 0), {2.9f, 0.06f, 2.9f}, 0.025f);
    FlatText(m.parts[1], "x" + label.substr(1), 0.06f, 0.18f, 0.03f);
    return m;
}

}  // namespace

std::vector<Model> Course() {
    std::vector<Model> out{Ground(), Obstacle(), Coin(), FinishGate()};
    const char* zones[] = {"X1", "X2", "X3", "X4", "X5", "X10"};
    for (int k = 0; k < 6; ++k) out.push_back(Zone(k, zones[k]));
    return out;
}

}  // namespace qb::models
