#pragma once
// Writing a model as one .gltf file (buffer embedded), in glTF's own convention: the engine-space
// shapes are mirrored in X and their triangles rewound, the inverse of what the engine's loader does.
#include <string>
#include <vector>

#include "model_gen/mesh.h"

namespace qb::models {

/// A joint of a character's skeleton: it turns its vertices, and its children, about `pivot`.
struct Joint {
    std::string name;
    int parent = -1;  // an earlier joint, or -1 for the root
    V3 pivot;         // in model space
};

/// A model to write: `path` is its resource path without the extension ("Models/Bricks/Brick3").
/// With `joints`, every vertex follows the joint its `joint` names (written as a glTF skin whose
/// vertices each have one joint at weight 1).
struct Model {
    std::string path;
    std::vector<SubMesh> parts;
    std::vector<Joint> joints;

    size_t Triangles() const {
        size_t n = 0;
        for (const SubMesh& p : parts) n += p.Triangles();
        return n;
    }
};

/// Writes `model` to `file`; false with `error` set when it cannot.
bool WriteGltf(const Model& model, const std::string& file, std::string& error);

}  // namespace qb::models
