// The scenery beside the course: small groups of props per environment (trees and flowers, cacti
// and rocks, snowmen and pines, firs and mushrooms, basalt and embers, crystals and lamps), each
// with its origin on the ground at the group's centre, within the radius scenery.h gives it; and the
// bank and horizon, unit boxes that the scenes stretch.
#include <cmath>
#include <cstdint>

#include "model_gen/models.h"
#include "model_gen/scenery.h"

namespace qb::models {

namespace {

Xf At(float x, float y, float z) {
    return Xf::At(x, y, z);
}

namespace prop {
inline constexpr Paint BARK{"Material/Props/Bark", 0x7A4E2D};
inline constexpr Paint BARK_LIGHT{"Material/Props/BarkLight", 0xD9B27C};
inline constexpr Paint LEAVES{"Material/Props/Leaves", 0x2F9E44};
inline constexpr Paint LEAVES_LIGHT{"Material/Props/LeavesLight", 0x5CC45A};
inline constexpr Paint STEM{"Material/Props/Stem", 0x3C8A3A};
inline constexpr Paint PETAL_RED{"Material/Props/PetalRed", 0xF0454F};
inline constexpr Paint PETAL_YELLOW{"Material/Props/PetalYellow", 0xFFD23F};
inline constexpr Paint PETAL_WHITE{"Material/Props/PetalWhite", 0xFFF6EC};
inline constexpr Paint CACTUS{"Material/Props/Cactus", 0x4E9A3E};
inline constexpr Paint SANDSTONE{"Material/Props/Sandstone", 0xC7814A};
inline constexpr Paint SANDSTONE_DARK{"Material/Props/SandstoneDark", 0x96583A};
inline constexpr Paint SNOW{"Material/Props/Snow", 0xF7FAFF};
inline constexpr Paint COAL{"Material/Props/Coal", 0x24242C};
inline constexpr Paint CARROT{"Material/Props/Carrot", 0xFF8A1F};
inline constexpr Paint SCARF{"Material/Props/Scarf", 0xE23B4E};
inline constexpr Paint PINE{"Material/Props/Pine", 0x2E7D4F};
inline constexpr Paint ICE_ROCK{"Material/Props/IceRock", 0x8FB8DE};
inline constexpr Paint FIR_DARK{"Material/Props/FirDark", 0x1F5E3A};
inline constexpr Paint BASALT{"Material/Props/Basalt", 0x2A2630};
inline constexpr Paint BASALT_TOP{"Material/Props/BasaltTop", 0x4A4452};
inline constexpr Paint EMBER{"Material/Props/Ember", 0xFF7A1A};
inline constexpr Paint CRYSTAL_BLUE{"Material/Props/CrystalBlue", 0x55E6FF};
inline constexpr Paint CRYSTAL_PINK{"Material/Props/CrystalPink", 0xFF6AD5};
inline constexpr Paint NIGHT_ROCK{"Material/Props/NightRock", 0x3A3F66};
inline constexpr Paint LAMP_GLOW{"Material/Props/LampGlow", 0xFFE27A};

inline constexpr Paint ALL[] = {BARK,           BARK_LIGHT,   LEAVES,       LEAVES_LIGHT, STEM,
                                PETAL_RED,      PETAL_YELLOW, PETAL_WHITE,  CACTUS,       SANDSTONE,
                                SANDSTONE_DARK, SNOW,         COAL,         CARROT,       SCARF,
                                PINE,           ICE_ROCK,     FIR_DARK,     BASALT,       BASALT_TOP,
                                EMBER,          CRYSTAL_BLUE, CRYSTAL_PINK, NIGHT_ROCK,   LAMP_GLOW};
}  // namespace prop

using namespace prop;
using scenery::Scatter;

/// A rough stone: a box's corners pushed about.
void Rock(SubMesh& m, const Xf& xf, V3 size, Scatter& s) {
    std::vector<V3> pts;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f})
                pts.push_back(V3{x * s.Range(0.6f, 1.0f), y * s.Range(0.7f, 1.0f), z * s.Range(0.6f, 1.0f)} *
                              size);
    pts.push_back(V3{0, 0.5f, 0} * size);
    Hull(m, xf, pts);
}

Model Tree() {
    Model m{"Models/Props/Tree", {Part(BARK), Part(LEAVES), Part(LEAVES_LIGHT)}};
    Cylinder(m.parts[0], At(0, 0.6f, 0), 0.12f, 1.2f, 7);
    Sphere(m.parts[1], At(0, 1.45f, 0), {0.7f, 0.62f, 0.7f}, 9, 6);
    Sphere(m.parts[2], At(0.18f, 1.85f, -0.1f), {0.45f, 0.4f, 0.45f}, 8, 5);
    Sphere(m.parts[1], At(-0.35f, 1.3f, 0.25f), {0.4f, 0.36f, 0.4f}, 8, 5);
    return m;
}

Model Flowers() {
    Model m{"Models/Props/Flowers", {Part(STEM), Part(PETAL_RED), Part(PETAL_YELLOW), Part(PETAL_WHITE)}};
    Scatter s{11};
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 2.4f, r = 0.15f + 0.6f * s.Next();
        const float x = r * std::cos(a), z = r * std::sin(a), h = s.Range(0.22f, 0.4f);
        Cylinder(m.parts[0], At(x, h / 2, z), 0.018f, h, 4);
        Sphere(m.parts[1 + static_cast<size_t>(i % 3)], At(x, h + 0.04f, z), {0.09f, 0.05f, 0.09f}, 6, 3);
    }
    for (int i = 0; i < 4; ++i)
        Cone(m.parts[0], At(s.Range(-0.7f, 0.7f), 0, s.Range(-0.7f, 0.7f)), 0.08f, 0.2f, 4);
    return m;
}

Model Bush() {
    Model m{"Models/Props/Bush", {Part(LEAVES), Part(PETAL_RED)}};
    Sphere(m.parts[0], At(0, 0.28f, 0), {0.55f, 0.36f, 0.5f}, 9, 5);
    Sphere(m.parts[0], At(0.35f, 0.22f, 0.2f), {0.35f, 0.26f, 0.33f}, 8, 4);
    Scatter s{5};
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 1.05f;
        Sphere(m.parts[1], At(0.5f * std::cos(a), 0.35f + s.Range(0, 0.2f), 0.45f * std::sin(a)),
               {0.06f, 0.06f, 0.06f}, 5, 3);
    }
    return m;
}

Model Cactus() {
    Model m{"Models/Props/Cactus", {Part(CACTUS), Part(PETAL_RED)}};
    Capsule(m.parts[0], At(0, 0.9f, 0), 0.18f, 1.8f, 8, 3);
    for (float side : {-1.f, 1.f}) {
        const float y = side > 0 ? 0.8f : 1.05f;
        Capsule(m.parts[0], At(side * 0.3f, y, 0) * Xf::RotZ(90), 0.1f, 0.4f, 6, 2);
        Capsule(m.parts[0], At(side * 0.45f, y + 0.28f, 0), 0.1f, 0.6f, 6, 2);
    }
    Sphere(m.parts[1], At(0, 1.82f, 0), {0.08f, 0.06f, 0.08f}, 6, 3);
    return m;
}

Model Rocks() {
    Model m{"Models/Props/Rocks", {Part(SANDSTONE), Part(SANDSTONE_DARK)}};
    Scatter s{23};
    Rock(m.parts[0], At(0, 0.35f, 0) * Xf::RotY(20), {1.0f, 0.7f, 0.8f}, s);
    Rock(m.parts[1], At(0.6f, 0.2f, 0.3f) * Xf::RotY(-35), {0.5f, 0.4f, 0.5f}, s);
    Rock(m.parts[0], At(-0.55f, 0.15f, -0.35f), {0.4f, 0.3f, 0.35f}, s);
    Box(m.parts[1], At(0, 0.72f, 0), {0.7f, 0.08f, 0.55f}, 0.02f);
    return m;
}

Model Barrels() {
    Model m{"Models/Props/Barrels", {Part(CACTUS), Part(PETAL_YELLOW), Part(SANDSTONE)}};
    const V3 at[3] = {{0, 0, 0}, {0.45f, 0, 0.3f}, {-0.35f, 0, 0.4f}};
    const float size[3] = {0.3f, 0.22f, 0.18f};
    for (int i = 0; i < 3; ++i) {
        Sphere(m.parts[0], At(at[i].x, size[i], at[i].z), {size[i], size[i] * 1.1f, size[i]}, 8, 5);
        Sphere(m.parts[1], At(at[i].x, size[i] * 2.1f, at[i].z), {0.06f, 0.04f, 0.06f}, 5, 3);
    }
    Scatter s{3};
    Rock(m.parts[2], At(-0.4f, 0.08f, -0.4f), {0.3f, 0.16f, 0.25f}, s);
    return m;
}

Model Snowman() {
    Model m{"Models/Props/Snowman", {Part(SNOW), Part(COAL), Part(CARROT), Part(SCARF)}};
    Sphere(m.parts[0], At(0, 0.32f, 0), {0.36f, 0.34f, 0.36f}, 10, 6);
    Sphere(m.parts[0], At(0, 0.82f, 0), {0.26f, 0.25f, 0.26f}, 10, 6);
    Sphere(m.parts[0], At(0, 1.22f, 0), {0.18f, 0.18f, 0.18f}, 9, 5);
    for (float x : {-0.06f, 0.06f}) Sphere(m.parts[1], At(x, 1.27f, 0.16f), {0.025f, 0.03f, 0.02f}, 5, 3);
    for (float y : {0.72f, 0.86f}) Sphere(m.parts[1], At(0, y, 0.25f), {0.03f, 0.03f, 0.02f}, 5, 3);
    Cylinder(m.parts[1], At(0, 1.4f, 0), 0.14f, 0.03f, 10);
    Cylinder(m.parts[1], At(0, 1.5f, 0), 0.1f, 0.2f, 10);
    Cone(m.parts[2], At(0, 1.22f, 0.16f) * Xf::RotX(90), 0.035f, 0.16f, 6);
    Cylinder(m.parts[3], At(0, 1.05f, 0), 0.19f, 0.07f, 10);
    Box(m.parts[3], At(0.12f, 0.92f, 0.16f) * Xf::RotZ(-10), {0.07f, 0.2f, 0.03f});
    return m;
}

Model SnowPine() {
    Model m{"Models/Props/SnowPine", {Part(BARK), Part(PINE), Part(SNOW)}};
    Cylinder(m.parts[0], At(0, 0.2f, 0), 0.1f, 0.4f, 6);
    const float tiers[3][3] = {{0.3f, 0.75f, 0.9f}, {0.9f, 0.58f, 0.75f}, {1.45f, 0.4f, 0.65f}};
    for (const auto& t : tiers) {
        Cone(m.parts[1], At(0, t[0], 0), t[1], t[2], 8);
        Cone(m.parts[2], At(0, t[0] + t[2] * 0.55f, 0), t[1] * 0.47f, t[2] * 0.46f, 8);
    }
    return m;
}

Model IceRocks() {
    Model m{"Models/Props/IceRocks", {Part(ICE_ROCK), Part(SNOW)}};
    Scatter s{41};
    Rock(m.parts[0], At(0, 0.3f, 0) * Xf::RotY(30), {0.8f, 0.6f, 0.7f}, s);
    Rock(m.parts[0], At(0.5f, 0.15f, -0.3f), {0.4f, 0.3f, 0.4f}, s);
    Sphere(m.parts[1], At(0, 0.6f, 0), {0.3f, 0.08f, 0.25f}, 8, 3);
    Sphere(m.parts[1], At(-0.4f, 0.05f, 0.35f), {0.35f, 0.1f, 0.3f}, 8, 3);
    return m;
}

Model Fir() {
    Model m{"Models/Props/Fir", {Part(BARK), Part(FIR_DARK), Part(PINE)}};
    Cylinder(m.parts[0], At(0, 0.3f, 0), 0.13f, 0.6f, 6);
    const float tiers[4][3] = {
        {0.4f, 0.85f, 1.0f}, {1.0f, 0.7f, 0.9f}, {1.55f, 0.55f, 0.8f}, {2.05f, 0.38f, 0.7f}};
    for (size_t i = 0; i < 4; ++i)
        Cone(m.parts[1 + i % 2], At(0, tiers[i][0], 0), tiers[i][1], tiers[i][2], 8);
    return m;
}

Model Mushrooms() {
    Model m{"Models/Props/Mushrooms", {Part(PETAL_WHITE), Part(PETAL_RED)}};
    const float spots[3][3] = {{0, 0, 1.0f}, {0.4f, 0.25f, 0.7f}, {-0.3f, 0.35f, 0.55f}};
    for (const auto& sp : spots) {
        const float k = sp[2];
        Cylinder(m.parts[0], At(sp[0], 0.15f * k, sp[1]), 0.06f * k, 0.3f * k, 7);
        Lathe(m.parts[1], At(sp[0], 0.28f * k, sp[1]),
              {{0, 0}, {0.24f * k, 0}, {0.22f * k, 0.08f * k}, {0.14f * k, 0.16f * k}, {0, 0.19f * k}}, 9,
              60);
        for (int d = 0; d < 3; ++d) {
            const float a = static_cast<float>(d) * 2.1f;
            Sphere(m.parts[0], At(sp[0] + 0.13f * k * std::cos(a), 0.4f * k, sp[1] + 0.13f * k * std::sin(a)),
                   {0.03f * k, 0.02f * k, 0.03f * k}, 4, 2);
        }
    }
    return m;
}

Model Stump() {
    Model m{"Models/Props/Stump", {Part(BARK), Part(BARK_LIGHT), Part(LEAVES)}};
    Cylinder(m.parts[0], At(0, 0.2f, 0), 0.3f, 0.4f, 9);
    Cylinder(m.parts[1], At(0, 0.41f, 0), 0.26f, 0.02f, 9);
    Cylinder(m.parts[0], At(0.45f, 0.12f, 0.2f) * Xf::RotY(30) * Xf::RotZ(90), 0.12f, 0.8f, 7);
    Sphere(m.parts[2], At(-0.4f, 0.12f, -0.3f), {0.25f, 0.15f, 0.22f}, 7, 4);
    return m;
}

Model Basalt() {
    Model m{"Models/Props/Basalt", {Part(BASALT), Part(BASALT_TOP)}};
    Scatter s{61};
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 1.05f, r = i == 0 ? 0 : 0.45f;
        const float x = r * std::cos(a), z = r * std::sin(a), h = i == 0 ? 1.9f : s.Range(0.6f, 1.5f);
        Cylinder(m.parts[0], At(x, h / 2, z), 0.24f, h, 6);
        Cylinder(m.parts[1], At(x, h + 0.02f, z), 0.23f, 0.04f, 6);
    }
    return m;
}

Model Vent() {
    Model m{"Models/Props/Vent", {Part(BASALT), Part(EMBER)}};
    Lathe(m.parts[0], Xf{}, {{0, 0}, {0.85f, 0}, {0.7f, 0.25f}, {0.38f, 0.55f}, {0.3f, 0.6f}, {0, 0.6f}}, 9,
          35);
    Cylinder(m.parts[1], At(0, 0.61f, 0), 0.28f, 0.04f, 9);
    Scatter s{7};
    Rock(m.parts[1], At(0.7f, 0.08f, 0.4f), {0.22f, 0.14f, 0.2f}, s);
    return m;
}

Model Embers() {
    Model m{"Models/Props/Embers", {Part(BASALT_TOP), Part(EMBER)}};
    Scatter s{19};
    Rock(m.parts[0], At(0, 0.25f, 0), {0.9f, 0.5f, 0.7f}, s);
    Rock(m.parts[0], At(-0.5f, 0.15f, 0.3f), {0.4f, 0.3f, 0.4f}, s);
    for (int i = 0; i < 4; ++i)
        Rock(m.parts[1], At(s.Range(-0.6f, 0.6f), 0.05f, s.Range(-0.6f, 0.6f)), {0.18f, 0.1f, 0.18f}, s);
    return m;
}

Model Crystals() {
    Model m{"Models/Props/Crystals", {Part(CRYSTAL_BLUE), Part(CRYSTAL_PINK), Part(NIGHT_ROCK)}};
    Scatter s{29};
    Rock(m.parts[2], At(0, 0.15f, 0), {1.0f, 0.3f, 0.8f}, s);
    const float tilts[5][4] = {{0, 0, 0, 1.4f},
                               {0.3f, 0.1f, 25, 0.9f},
                               {-0.3f, -0.1f, -20, 1.0f},
                               {0.1f, 0.3f, 15, 0.7f},
                               {-0.15f, -0.3f, -30, 0.6f}};
    for (size_t i = 0; i < 5; ++i) {
        const auto& t = tilts[i];
        const Xf xf = At(t[0], 0.2f, t[1]) * Xf::RotZ(t[2]) * Xf::RotX(t[2] * 0.5f);
        std::vector<V3> pts;
        for (int k = 0; k < 6; ++k) {
            const float a = static_cast<float>(k) * 1.0472f;
            pts.push_back({0.12f * std::cos(a), 0, 0.12f * std::sin(a)});
            pts.push_back({0.12f * std::cos(a), t[3] * 0.75f, 0.12f * std::sin(a)});
        }
        pts.push_back({0, t[3], 0});
        Hull(m.parts[i % 2], xf, pts);
    }
    return m;
}

Model Lamp() {
    Model m{"Models/Props/Lamp", {Part(COAL), Part(LAMP_GLOW)}};
    Cylinder(m.parts[0], At(0, 0.05f, 0), 0.18f, 0.1f, 8);
    Cylinder(m.parts[0], At(0, 1.1f, 0), 0.05f, 2.1f, 6);
    Cone(m.parts[0], At(0, 2.3f, 0), 0.2f, 0.15f, 8);
    Sphere(m.parts[1], At(0, 2.2f, 0), {0.17f, 0.17f, 0.17f}, 8, 5);
    return m;
}

Model GlowShrooms() {
    Model m{"Models/Props/GlowShrooms", {Part(LAMP_GLOW), Part(CRYSTAL_BLUE), Part(NIGHT_ROCK)}};
    const float spots[4][3] = {{0, 0, 1.0f}, {0.35f, 0.2f, 0.7f}, {-0.3f, 0.3f, 0.6f}, {0.1f, -0.4f, 0.5f}};
    for (size_t i = 0; i < 4; ++i) {
        const float k = spots[i][2];
        Cylinder(m.parts[0], At(spots[i][0], 0.14f * k, spots[i][1]), 0.05f * k, 0.28f * k, 6);
        Lathe(m.parts[1 - i % 2], At(spots[i][0], 0.26f * k, spots[i][1]),
              {{0, 0}, {0.2f * k, 0}, {0.16f * k, 0.1f * k}, {0, 0.16f * k}}, 8, 60);
    }
    Scatter s{37};
    Rock(m.parts[2], At(-0.4f, 0.1f, -0.3f), {0.35f, 0.2f, 0.3f}, s);
    return m;
}

/// The ground beside the course: a unit box with a top and sides like the course's own ground.
Model Bank() {
    Model m{scenery::BANK,
            {Part({"Material/Env/Bank1", 0x7CC05E}), Part({"Material/Env/BankSide1", 0x5A8A45})}};
    Box(m.parts[0], At(0, 0.47f, 0), {1, 0.06f, 1});
    Box(m.parts[1], At(0, -0.03f, 0), {1, 0.94f, 1});
    return m;
}

/// The distant ground or water: one flat slab.
Model Horizon() {
    Model m{scenery::HORIZON, {Part({"Material/Env/Horizon1", 0x4FA3D9})}};
    Box(m.parts[0], Xf{}, {1, 1, 1});
    return m;
}

}  // namespace

std::vector<Model> Props() {
    return {Tree(),     Flowers(),  Bush(), Cactus(),      Rocks(), Barrels(), Snowman(),
            SnowPine(), IceRocks(), Fir(),  Mushrooms(),   Stump(), Basalt(),  Vent(),
            Embers(),   Crystals(), Lamp(), GlowShrooms(), Bank(),  Horizon()};
}

std::vector<Paint> PropPaints() {
    return {std::begin(ALL), std::end(ALL)};
}

}  // namespace qb::models
