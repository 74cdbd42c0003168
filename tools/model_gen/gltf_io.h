#pragma once
// Writing a model as one .gltf file (buffer embedded), in glTF's own convention: the engine-space
// shapes are mirrored in X and their triangles rewound, the inverse of what the engine's loader does.
#include <string>
#include <vector>

#include "model_gen/mesh.h"

namespace qb::models {

/// A model to write: `path` is its resource path without the extension ("Models/Bricks/Brick3").
struct Model {
    std::string path;
    std::vector<SubMesh> parts;

    size_t Triangles() const {
        size_t n = 0;
        for (const SubMesh& p : parts) n += p.Triangles();
        return n;
    }
};

/// Writes `model` to `file`; false with `error` set when it cannot.
bool WriteGltf(const Model& model, const std::string& file, std::string& error);

}  // namespace qb::models
