/*
 * Turns a glTF file into a flat list of triangle parts with bounds, and offers the small vector
 * helpers the tests need to check them. `Model` is the usual way in: it calls `Load` on the first
 * request for a path, `Load` starts `Walk` at each root node of the scene, and `Walk` multiplies
 * transforms down the tree while `Read` unpacks the vertex and index data. Failures are not thrown
 * by the parser but left in `ModelFile::error`, so a test checks that field before it relies on
 * the parts. Positions, normals and bounds stay in glTF's space, and only `EngineMin` and
 * `EngineMax` convert.
 */
#pragma once
// A model file read the way the engine's loader reads it (docs/models.md), with the glTF library the
// generator writes with: for the model tests only.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// As the generator compiles the library: geometry only, no image code.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace qb::test::models {

namespace fs = std::filesystem;
using Vec = std::array<double, 3>;

// Neither macro is defined in this header, so the build has to supply both directories.
inline const fs::path RESOURCES = QB_TEST_RESOURCE_DIR;
inline const fs::path SOURCE = QB_SOURCE_DIR;

/// A model file flattened the way the engine's loader reads it: the default scene's nodes depth
/// first, each node's transform applied, one part per triangle primitive. Still in glTF's space.
struct ModelFile {
    // Positions and normals run in parallel, so one index picks both. An empty `material` means
    // the primitive named none.
    struct Part {
        std::vector<Vec> positions, normals;
        std::vector<uint32_t> indices;
        std::string material;
    };
    std::vector<Part> parts;
    std::string error;
    // Starts inverted so that the first vertex replaces both ends. A model without vertices keeps
    // min above max.
    Vec min{1e9, 1e9, 1e9}, max{-1e9, -1e9, -1e9};

    size_t Triangles() const {
        size_t n = 0;
        for (const Part& p : parts) n += p.indices.size() / 3;
        return n;
    }
    /// Bounds in engine space: the loader negates x.
    Vec EngineMin() const { return {-max[0], min[1], min[2]}; }
    // Negating x also swaps its ends: a glTF range of -1 to 3 becomes -3 to 1, so the engine's
    // maximum comes from the glTF minimum.
    Vec EngineMax() const { return {-min[0], max[1], max[2]}; }
};

using Mat = std::array<double, 16>;  // column-major, as glTF gives it
// Gives a * b, which applies b first and then a. Element (row r, column c) sits at c * 4 + r.
inline Mat Multiply(const Mat& a, const Mat& b) {
    // The zero fill matters because the loop below accumulates into each element.
    Mat m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}
inline Mat NodeMatrix(const tinygltf::Node& n) {
    // A full matrix is used as it stands, and the separate translation, rotation and scale are
    // then ignored.
    if (n.matrix.size() == 16) {
        Mat m;
        std::copy(n.matrix.begin(), n.matrix.end(), m.begin());
        return m;
    }
    Vec t = n.translation.size() == 3 ? Vec{n.translation[0], n.translation[1], n.translation[2]} : Vec{};
    Vec s = n.scale.size() == 3 ? Vec{n.scale[0], n.scale[1], n.scale[2]} : Vec{1, 1, 1};
    double x = 0, y = 0, z = 0, w = 1;
    // glTF stores quaternions as x, y, z, w. Without one the identity rotation set above remains.
    if (n.rotation.size() == 4) x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
    // Listed column by column. A quarter turn about z (z = w = 0.7071) gives a first column of 0,
    // 1, 0, so +X turns to +Y.
    Mat r{1 - 2 * (y * y + z * z),
          2 * (x * y + z * w),
          2 * (x * z - y * w),
          0,
          2 * (x * y - z * w),
          1 - 2 * (x * x + z * z),
          2 * (y * z + x * w),
          0,
          2 * (x * z + y * w),
          2 * (y * z - x * w),
          1 - 2 * (x * x + y * y),
          0,
          0,
          0,
          0,
          1};
    // Scaling whole columns gives rotation times scale, so a point is scaled along the node's own
    // axes before it is turned.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) r[c * 4 + k] *= s[c];
    // Set after the scaling, so the translation itself is not scaled.
    r[12] = t[0], r[13] = t[1], r[14] = t[2];
    return r;
}

/// Reads an accessor's elements as doubles, `width` per element.
inline std::vector<double> Read(const tinygltf::Model& g, int index, int width) {
    const tinygltf::Accessor& a = g.accessors.at(static_cast<size_t>(index));
    const tinygltf::BufferView& v = g.bufferViews.at(static_cast<size_t>(a.bufferView));
    const unsigned char* data =
        g.buffers.at(static_cast<size_t>(v.buffer)).data.data() + v.byteOffset + a.byteOffset;
    const size_t size = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(a.componentType));
    // A stride of zero means tightly packed elements: three floats then lie 12 bytes apart.
    // Interleaved data brings its own stride.
    const size_t stride = v.byteStride ? v.byteStride : size * static_cast<size_t>(width);
    std::vector<double> out;
    for (size_t i = 0; i < a.count; ++i)
        for (size_t c = 0; c < static_cast<size_t>(width); ++c) {
            const unsigned char* p = data + i * stride + c * size;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    out.push_back(*reinterpret_cast<const float*>(p));
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    out.push_back(*p);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                    out.push_back(*reinterpret_cast<const uint16_t*>(p));
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                    out.push_back(*reinterpret_cast<const uint32_t*>(p));
                    break;
                default:
                    // An unsupported component type gives an empty list rather than a partial one.
                    return {};
            }
        }
    return out;
}

// Adds the node's triangles to `out` and then descends, so parts appear in depth-first order with
// a parent ahead of its children.
inline void Walk(const tinygltf::Model& g, int node, const Mat& parent, ModelFile& out) {
    const tinygltf::Node& n = g.nodes.at(static_cast<size_t>(node));
    const Mat m = Multiply(parent, NodeMatrix(n));
    if (n.mesh >= 0) {
        for (const tinygltf::Primitive& prim : g.meshes.at(static_cast<size_t>(n.mesh)).primitives) {
            // Points, lines, strips and fans are passed over and make no part. A mode of -1 is
            // taken as triangles, which is glTF's default.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
            if (!prim.attributes.count("POSITION") || !prim.attributes.count("NORMAL")) {
                out.error = "a triangle primitive without POSITION or NORMAL";
                return;
            }
            ModelFile::Part part;
            std::vector<double> pos = Read(g, prim.attributes.at("POSITION"), 3);
            std::vector<double> nrm = Read(g, prim.attributes.at("NORMAL"), 3);
            for (size_t i = 0; i + 2 < pos.size(); i += 3) {
                Vec p{};
                for (int r = 0; r < 3; ++r)
                    p[r] = m[r] * pos[i] + m[4 + r] * pos[i + 1] + m[8 + r] * pos[i + 2] + m[12 + r];
                part.positions.push_back(p);
                for (int r = 0; r < 3; ++r)
                    out.min[r] = std::min(out.min[r], p[r]), out.max[r] = std::max(out.max[r], p[r]);
            }
            // The translation column is left out because a normal is a direction. The result is
            // not brought back to unit length, so use its direction only.
            for (size_t i = 0; i + 2 < nrm.size(); i += 3) {
                Vec q{};
                for (int r = 0; r < 3; ++r)
                    q[r] = m[r] * nrm[i] + m[4 + r] * nrm[i + 1] + m[8 + r] * nrm[i + 2];
                part.normals.push_back(q);
            }
            if (prim.indices >= 0) {
                // A double holds every 32-bit integer exactly, so indices survive the detour
                // through `Read`.
                for (double v : Read(g, prim.indices, 1)) part.indices.push_back(static_cast<uint32_t>(v));
            } else {
                // Without an index list each run of three vertices is a triangle, so counting up
                // from 0 gives `Triangles` and the tests the same form to work on.
                for (size_t i = 0; i < part.positions.size(); ++i)
                    part.indices.push_back(static_cast<uint32_t>(i));
            }
            if (prim.material >= 0) part.material = g.materials.at(static_cast<size_t>(prim.material)).name;
            out.parts.push_back(std::move(part));
        }
    }
    for (int child : n.children) Walk(g, child, m, out);
}

inline ModelFile Load(const fs::path& file) {
    ModelFile out;
    tinygltf::TinyGLTF reader;
    tinygltf::Model g;
    std::string error, warning;
    // A mere warning also counts as a failure, and the returned model then has no parts.
    if (!reader.LoadASCIIFromFile(&g, &error, &warning, file.string()) || !warning.empty()) {
        out.error = error + warning;
        return out;
    }
    // The library leaves the default scene negative when the file names none, and the first scene
    // is used then.
    const int scene = g.defaultScene >= 0 ? g.defaultScene : 0;
    const Mat identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int node : g.scenes.at(static_cast<size_t>(scene)).nodes) Walk(g, node, identity, out);
    return out;
}

/// Models read once per test program.
inline const ModelFile& Model(const std::string& path) {
    static std::map<std::string, ModelFile> cache;
    auto it = cache.find(path);
    // A failed load is cached too, with its error. Entries of a std::map stay put when others are
    // added, so references returned earlier remain valid.
    if (it == cache.end()) it = cache.emplace(path, Load(RESOURCES / (path + ".gltf"))).first;
    return it->second;
}

// Tells by a file of the same path under the source tree's content directory. The generated-model
// tests use it to leave such models out.
inline bool MadeByHand(const std::string& path) {
    return fs::exists(SOURCE / "content" / (path + ".gltf"));
}

inline Vec Sub(Vec a, Vec b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec Cross(Vec a, Vec b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace qb::test::models
