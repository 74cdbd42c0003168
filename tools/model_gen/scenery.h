#pragma once
// The scenery of the six environments, shared by the model generator (which builds the props) and
// the course compiler (which places them beside the course): each prop's model, the materials its
// sub-meshes take in order, and the room it needs.
#include <array>
#include <cstdint>

namespace qb::scenery {

/// A fixed scatter from a seed, so every build writes the same models and scenes.
struct Scatter {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

struct Prop {
    const char* model;                     // resource path
    std::array<const char*, 4> materials;  // one per sub-mesh; unused entries null
    float radius;                          // its footprint, from its origin on the ground
    bool tall;                             // kept further from the track, so it never hides it
};

inline constexpr int PROPS_PER_ENVIRONMENT = 3;

/// Per environment (0 meadow, 1 desert, 2 snow, 3 forest, 4 lava, 5 night), its props.
inline constexpr Prop PROPS[6][PROPS_PER_ENVIRONMENT] = {
    {{"Models/Props/Tree",
      {"Material/Props/Bark", "Material/Props/Leaves", "Material/Props/LeavesLight"},
      1.1f,
      true},
     {"Models/Props/Flowers",
      {"Material/Props/Stem", "Material/Props/PetalRed", "Material/Props/PetalYellow",
       "Material/Props/PetalWhite"},
      0.9f,
      false},
     {"Models/Props/Bush", {"Material/Props/Leaves", "Material/Props/PetalRed"}, 0.8f, false}},
    {{"Models/Props/Cactus", {"Material/Props/Cactus", "Material/Props/PetalRed"}, 0.7f, true},
     {"Models/Props/Rocks", {"Material/Props/Sandstone", "Material/Props/SandstoneDark"}, 1.0f, false},
     {"Models/Props/Barrels",
      {"Material/Props/Cactus", "Material/Props/PetalYellow", "Material/Props/Sandstone"},
      0.8f,
      false}},
    {{"Models/Props/Snowman",
      {"Material/Props/Snow", "Material/Props/Coal", "Material/Props/Carrot", "Material/Props/Scarf"},
      0.6f,
      false},
     {"Models/Props/SnowPine",
      {"Material/Props/Bark", "Material/Props/Pine", "Material/Props/Snow"},
      1.0f,
      true},
     {"Models/Props/IceRocks", {"Material/Props/IceRock", "Material/Props/Snow"}, 0.9f, false}},
    {{"Models/Props/Fir",
      {"Material/Props/Bark", "Material/Props/FirDark", "Material/Props/Pine"},
      1.0f,
      true},
     {"Models/Props/Mushrooms", {"Material/Props/PetalWhite", "Material/Props/PetalRed"}, 0.7f, false},
     {"Models/Props/Stump",
      {"Material/Props/Bark", "Material/Props/BarkLight", "Material/Props/Leaves"},
      0.8f,
      false}},
    {{"Models/Props/Basalt", {"Material/Props/Basalt", "Material/Props/BasaltTop"}, 1.0f, true},
     {"Models/Props/Vent", {"Material/Props/Basalt", "Material/Props/Ember"}, 0.9f, false},
     {"Models/Props/Embers", {"Material/Props/BasaltTop", "Material/Props/Ember"}, 0.8f, false}},
    {{"Models/Props/Crystals",
      {"Material/Props/CrystalBlue", "Material/Props/CrystalPink", "Material/Props/NightRock"},
      0.9f,
      true},
     {"Models/Props/Lamp", {"Material/Props/Coal", "Material/Props/LampGlow"}, 0.4f, true},
     {"Models/Props/GlowShrooms",
      {"Material/Props/LampGlow", "Material/Props/CrystalBlue", "Material/Props/NightRock"},
      0.7f,
      false}},
};

/// The ground beside the course and the distant horizon: unit boxes, stretched by the scene.
inline constexpr const char* BANK = "Models/Props/Bank";
inline constexpr const char* HORIZON = "Models/Props/Horizon";

}  // namespace qb::scenery
