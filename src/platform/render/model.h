#pragma once
// The geometry a renderer's mesh name stands for, on the CPU: a built-in shape ("Cube", "Quad",
// "Capsule", unit size, centred on the origin) or a glTF 2.0 file by resource path without its
// extension ("Models/Brick" is Models/Brick.gltf), read once per engine like materials.
//
// A file is read in glTF's own convention (metres, +Y up, +Z the model's front, right-handed) and
// brought into engine space by negating X and reversing each triangle's winding. The default
// scene's nodes are walked depth first with their transforms applied; every triangle primitive is
// one sub-mesh, in walk order, drawn with the renderer's material slot of the same index.
// A skinned mesh node's vertices each follow their heaviest joint (rigid parts, no blending of
// weights); the skin's joints keep their rest poses for the clips that turn them.
//
// In engine space a triangle's front is the side its (b - a) x (c - a) points to: clockwise as seen
// from the front, because the engine is left-handed. Built-in shapes follow the same rule.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mat4.h"

namespace qb {

class Model;
using ModelPtr = std::shared_ptr<const Model>;

struct MeshVertex {
    Vec3 position;
    Vec3 normal;      // unit length
    Vec2 uv;          // (0, 0) when the file has none
    float joint = 0;  // 1 + the index of the skin joint it follows; 0 for none
};

/// A joint of the model's skin: a vertex that follows it moves as the joint turns away from `rest`.
struct ModelJoint {
    std::string name;  // the joint node's name: what a clip's curve path names
    int parent = -1;   // an earlier joint, or -1
    Mat4 rest;         // its pose in model space, engine convention
    Mat4 local;        // its pose relative to its parent's (to the model for a root)
};

struct SubMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle, each below vertices.size()
    /// The glTF material's baseColorFactor, for a renderer without a material in this slot.
    std::optional<Color> baseColor;
};

class Model {
public:
    Model(std::string name, std::vector<SubMesh> subMeshes, std::vector<ModelJoint> joints = {});
    /// The most joints a skin may have: the renderer keeps one matrix for each.
    static constexpr size_t MAX_JOINTS = 16;

    /// The model a renderer's mesh name stands for, read once per engine; null when it names
    /// nothing or the file is malformed (logged once per name).
    static ModelPtr Load(std::string_view name);
    /// The same, with the reason in `error` when null.
    static ModelPtr Load(std::string_view name, std::string& error);
    /// A built-in shape by name; null for any other name.
    static ModelPtr BuiltIn(std::string_view name);
    /// Reads glTF JSON text as the model `name`; null with the reason in `error` when it is
    /// malformed. Buffers must be embedded (base64 data URIs).
    static ModelPtr FromGltf(std::string name, std::string_view gltf, std::string& error);

    const std::string& Name() const { return name_; }
    const std::vector<SubMesh>& SubMeshes() const { return subMeshes_; }
    /// The skin's joints, parents before children; empty for a rigid model.
    const std::vector<ModelJoint>& Joints() const { return joints_; }
    /// The box around every vertex, in model space.
    Vec3 BoundsMin() const { return min_; }
    Vec3 BoundsMax() const { return max_; }
    /// Unique for the process's lifetime, so back ends can key what they upload by it.
    uint64_t Serial() const { return serial_; }

private:
    std::string name_;
    std::vector<SubMesh> subMeshes_;
    std::vector<ModelJoint> joints_;
    Vec3 min_, max_;
    uint64_t serial_;
};

}  // namespace qb
