#pragma once
// The game's models by resource path. Sub-mesh i of a model is drawn with material slot i of its
// renderer, so each builder lists its parts in the order the prefabs' material lists name them.
#include <string>
#include <vector>

#include "model_gen/gltf_io.h"

namespace qb::models {

/// A material colour as 0xRRGGBB; also the fallback colour written into the model.
struct Paint {
    const char* material;  // resource path of the material the prefabs give this part
    unsigned rgb;
};
SubMesh Part(const Paint& paint);

/// The nine characters (Models/Characters/Character0..8) and character 1's crown.
std::vector<Model> Characters();
/// The nine brick skins, each as the carried brick and the floor, stair and ladder pieces.
std::vector<Model> Bricks();
/// Course pieces: ground, obstacle, coin, finish gate, multiplier zones.
std::vector<Model> Course();
/// The environments' props, the bank beside the course and the horizon (model_gen/scenery.h).
std::vector<Model> Props();
std::vector<Paint> PropPaints();

/// Every model, and every own material the models' parts name (the colour-taking parts excluded).
std::vector<Model> AllModels();
std::vector<Paint> OwnPaints();

/// Sizes of the brick pieces: the same boxes the runner's colliders have.
constexpr V3 BRICK_SIZE{0.32f, 0.07f, 0.16f};
constexpr V3 FLOOR_SIZE{0.9f, 0.2f, 0.6f};
constexpr V3 STAIR_SIZE{0.9f, 0.12f, 0.35f};
constexpr V3 LADDER_SIZE{0.9f, 0.1f, 0.3f};

}  // namespace qb::models
