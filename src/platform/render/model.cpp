#include "platform/render/model.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

// The engine's one copy of tinygltf. Images are the materials' business, and a model is one file.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace qb {

namespace {

// Starts at 1, so no model gets serial 0. Atomic, so models built on different threads still get
// different numbers.
std::atomic<uint64_t> nextSerial{1};

// --- Built-in shapes ---------------------------------------------------------------------------

/// Puts every triangle's front on the side its vertex normals face; drops those without area (at
/// a pole).
void FaceOutwards(SubMesh& m) {
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t t[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
        const MeshVertex &a = m.vertices[t[0]], &b = m.vertices[t[1]], &c = m.vertices[t[2]];
        const Vec3 facing = Cross(b.position - a.position, c.position - a.position);
        // The cross product is twice the area, so this cuts at an area of 5e-7. An exact zero test
        // could miss a pole, where a rounded cosine leaves points a hair apart.
        if (facing.SqrLength() < 1e-12f) continue;
        // Swapping two corners negates the cross product. The normals are summed, not averaged,
        // because only the sign of the dot product counts.
        if (Dot(facing, a.normal + b.normal + c.normal) < 0) std::swap(t[1], t[2]);
        kept.insert(kept.end(), t, t + 3);
    }
    m.indices = std::move(kept);
}

// `right` and `up` are half edges, so each side is twice as long as its vector. `right` must be
// the right-hand side for a viewer the normal faces, or the picture comes out mirrored.
void AddQuad(SubMesh& m, Vec3 centre, Vec3 right, Vec3 up, Vec3 normal) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    const Vec3 corners[4] = {centre - right - up, centre + right - up, centre + right + up,
                             centre - right + up};
    // v runs down the picture, as in glTF.
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) m.vertices.push_back({corners[k], normal, uvs[k]});
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + k);
}

// Each face has its own four corners, 24 in all, because a corner shared by three faces could hold
// only one normal and one uv.
SubMesh Cube() {
    SubMesh m;
    const Vec3 x{0.5f, 0, 0}, y{0, 0.5f, 0}, z{0, 0, 0.5f};
    AddQuad(m, x, z, y, {1, 0, 0});
    AddQuad(m, -x, -z, y, {-1, 0, 0});
    AddQuad(m, y, x, z, {0, 1, 0});
    AddQuad(m, -y, x, -z, {0, -1, 0});
    AddQuad(m, z, -x, y, {0, 0, 1});
    AddQuad(m, -z, x, y, {0, 0, -1});
    FaceOutwards(m);
    return m;
}

SubMesh Quad() {
    // Facing -z: towards a camera that looks along +z at it.
    SubMesh m;
    AddQuad(m, {}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
    FaceOutwards(m);
    return m;
}

SubMesh Capsule() {
    // Within the unit box: a cylinder of radius 0.5 from y -0.25 to 0.25 under rounded caps 0.25 high.
    constexpr int AROUND = 20, CAP_RINGS = 5;
    constexpr float R = 0.5f, HALF = 0.25f, CAP = 0.25f;
    SubMesh m;
    // Rings from the bottom pole to the top pole: (radius factor, y, normal's y before scaling).
    struct Ring {
        float radius, y;
        bool cap;
        float c;  // the cap's centre height
    };
    std::vector<Ring> rings;
    // The angle runs from -90 degrees to 0: i = 0 gives radius 0 at y -0.5, i = 5 gives radius 1
    // at y -0.25.
    for (int i = 0; i <= CAP_RINGS; ++i) {
        float a = -PI / 2 + PI / 2 * static_cast<float>(i) / CAP_RINGS;
        rings.push_back({std::cos(a), -HALF + std::sin(a) * CAP, true, -HALF});
    }
    // Starts again at full radius, at y 0.25. The cylinder has no rings of its own: its wall is
    // the band between the last ring below and this first one.
    for (int i = 0; i <= CAP_RINGS; ++i) {
        float a = PI / 2 * static_cast<float>(i) / CAP_RINGS;
        rings.push_back({std::cos(a), HALF + std::sin(a) * CAP, true, HALF});
    }
    for (size_t r = 0; r < rings.size(); ++r) {
        // One vertex more than there are steps: the last lies on the first but has u = 1 instead
        // of 0. Without it the last strip would run the whole picture backwards.
        for (int k = 0; k <= AROUND; ++k) {
            float t = 2 * PI * static_cast<float>(k) / AROUND;
            Vec3 p{std::cos(t) * R * rings[r].radius, rings[r].y, std::sin(t) * R * rings[r].radius};
            // The cap is half an ellipsoid: its normal is the gradient of its equation.
            Vec3 n{p.x / (R * R), (p.y - rings[r].c) / (CAP * CAP), p.z / (R * R)};
            // v is 0 at the top and 1 at the bottom. Where a cap meets the cylinder p.y equals c,
            // so the normal is level.
            m.vertices.push_back({p, n.Normalized(), {static_cast<float>(k) / AROUND, 0.5f - p.y}});
        }
    }
    const uint32_t row = AROUND + 1;
    for (uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (uint32_t k = 0; k < AROUND; ++k) {
            // a and b are neighbours on ring r, c and d the points above them. At the bottom pole
            // a and b coincide, at the top pole c and d do; FaceOutwards drops the triangles this
            // leaves without area.
            uint32_t a = r * row + k, b = a + 1, c = a + row, d = c + 1;
            for (uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
        }
    FaceOutwards(m);
    return m;
}

// --- glTF --------------------------------------------------------------------------------------

/// A glTF node's matrix (column-major, glTF space).
using GltfMatrix = std::array<double, 16>;

// The product applies b first, then a. Element (row, column) sits at column * 4 + row, so the sum
// runs along a row of a and down a column of b.
GltfMatrix Multiply(const GltfMatrix& a, const GltfMatrix& b) {
    GltfMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double v = 0;
            for (int k = 0; k < 4; ++k) v += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = v;
        }
    return r;
}

// A full matrix wins over the separate parts. Otherwise the result is translation * rotation *
// scale, and a part the node leaves out keeps its neutral value.
GltfMatrix NodeMatrix(const tinygltf::Node& node) {
    GltfMatrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (node.matrix.size() == 16) {
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    if (node.translation.size() == 3) std::copy(node.translation.begin(), node.translation.end(), t);
    if (node.rotation.size() == 4) std::copy(node.rotation.begin(), node.rotation.end(), q);
    if (node.scale.size() == 3) std::copy(node.scale.begin(), node.scale.end(), s);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Written column by column, for a quaternion of unit length; it is not normalized here. A
    // quarter turn about Y, (0, 0.7071, 0, 0.7071), gives the first column (0, 0, -1): +X turns to
    // -Z.
    const double rot[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                           2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                           2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    // Each factor scales a whole column, so the scale acts along the node's own axes before the
    // rotation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m[c * 4 + row] = rot[c * 3 + row] * s[c];
    for (int row = 0; row < 3; ++row) m[12 + row] = t[row];
    return m;
}

/// One accessor's elements, checked to lie inside its buffer.
struct View {
    // Points into the tinygltf model's buffer and owns nothing, so the model must outlive the
    // view. `stride` is in bytes from one element to the next.
    const unsigned char* data = nullptr;
    size_t count = 0, stride = 0;
    int componentType = 0;
};

// Follows accessor to buffer view to buffer, checking each index before it is used. `out` is
// written only on success. ReadFloat and ReadIndex then read without checks, so they need i below
// `count`.
bool ReadAccessor(const tinygltf::Model& model, int index, int type, const std::vector<int>& componentTypes,
                  const std::string& what, View& out, std::string& error) {
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
        error = what + ": no such accessor";
        return false;
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    if (a.type != type) {
        error = what + ": wrong element type";
        return false;
    }
    if (std::find(componentTypes.begin(), componentTypes.end(), a.componentType) == componentTypes.end()) {
        error = what + ": unsupported component type " + std::to_string(a.componentType);
        return false;
    }
    if (a.sparse.isSparse) {
        error = what + ": sparse accessors are not supported";
        return false;
    }
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size()) {
        error = what + ": no buffer view";
        return false;
    }
    const tinygltf::BufferView& v = model.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= model.buffers.size()) {
        error = what + ": no buffer";
        return false;
    }
    const std::vector<unsigned char>& bytes = model.buffers[static_cast<size_t>(v.buffer)].data;
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (componentSize <= 0 || components <= 0) {
        error = what + ": unsupported layout";
        return false;
    }
    const size_t element = static_cast<size_t>(componentSize) * static_cast<size_t>(components);
    const size_t stride = v.byteStride > 0 ? v.byteStride : element;
    // Every size is checked before it is added, so no sum can wrap around.
    constexpr size_t LIMIT = size_t{1} << 31;
    // A count of 0 must be refused here, because count - 1 below would wrap round. A stride below
    // the element size would make neighbours overlap.
    if (a.count == 0 || a.count > LIMIT || stride > LIMIT || stride < element || v.byteOffset > LIMIT ||
        v.byteLength > LIMIT || a.byteOffset > LIMIT) {
        error = what + ": malformed sizes";
        return false;
    }
    // The last element needs only its own size, not a full stride: 3 elements of 12 bytes at
    // stride 16 take 2 * 16 + 12 = 44 bytes.
    if (v.byteOffset + v.byteLength > bytes.size() ||
        a.byteOffset + (a.count - 1) * stride + element > v.byteLength) {
        error = what + ": reaches past the end of its buffer";
        return false;
    }
    out = {bytes.data() + v.byteOffset + a.byteOffset, a.count, stride, a.componentType};
    return true;
}

// Integer components map to 0..1: byte 51 becomes 0.2, byte 255 becomes 1. Wider types go through
// memcpy because nothing here makes their address aligned. The default case is float, the only
// other type the callers admit.
float ReadFloat(const View& v, size_t i, int component) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return static_cast<float>(p[component]) / 255.0f;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p + 2 * component, 2);
            return static_cast<float>(s) / 65535.0f;
        }
        default: {
            float f;
            std::memcpy(&f, p + 4 * component, 4);
            return f;
        }
    }
}

uint32_t ReadIndex(const View& v, size_t i) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return p[0];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p, 2);
            return s;
        }
        default: {
            uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
    }
}

int Attribute(const tinygltf::Primitive& p, const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
}

/// Each vertex's heaviest joint of JOINTS_0 by WEIGHTS_0, as 1 + its index in the skin.
bool ReadJoints(const tinygltf::Model& model, const tinygltf::Primitive& p, size_t jointCount,
                const std::string& where, SubMesh& out, std::string& error) {
    const int joints = Attribute(p, "JOINTS_0"), weights = Attribute(p, "WEIGHTS_0");
    if (joints < 0 || weights < 0) {
        error = where + ": a skinned mesh needs JOINTS_0 and WEIGHTS_0";
        return false;
    }
    View j, w;
    if (!ReadAccessor(model, joints, TINYGLTF_TYPE_VEC4,
                      {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                      where + ": JOINTS_0", j, error) ||
        !ReadAccessor(model, weights, TINYGLTF_TYPE_VEC4,
                      {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                      where + ": WEIGHTS_0", w, error))
        return false;
    if (j.count != out.vertices.size() || w.count != out.vertices.size()) {
        error = where + ": JOINTS_0, WEIGHTS_0 and POSITION differ in count";
        return false;
    }
    for (size_t i = 0; i < j.count; ++i) {
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (ReadFloat(w, i, c) > ReadFloat(w, i, best)) best = c;
        const unsigned char* at = j.data + i * j.stride;
        uint32_t joint = at[best];
        if (j.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t wide;
            std::memcpy(&wide, at + 2 * best, 2);
            joint = wide;
        }
        if (joint >= jointCount) {
            error = where + ": joint " + std::to_string(joint) + " out of range (" +
                    std::to_string(jointCount) + " joints)";
            return false;
        }
        out.vertices[i].joint = static_cast<float>(joint + 1);
    }
    return true;
}

// Needs POSITION and NORMAL; uvs, indices and material are optional. `out` may be partly filled on
// failure, so the caller must throw it away then.
bool ReadPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& p, const GltfMatrix& world,
                   const std::string& where, SubMesh& out, std::string& error) {
    const int position = Attribute(p, "POSITION"), normal = Attribute(p, "NORMAL");
    if (position < 0) {
        error = where + ": no POSITION";
        return false;
    }
    if (normal < 0) {
        error = where + ": no NORMAL";
        return false;
    }
    const std::vector<int> floats{TINYGLTF_COMPONENT_TYPE_FLOAT};
    View positions, normals, uvs;
    if (!ReadAccessor(model, position, TINYGLTF_TYPE_VEC3, floats, where + ": POSITION", positions, error) ||
        !ReadAccessor(model, normal, TINYGLTF_TYPE_VEC3, floats, where + ": NORMAL", normals, error))
        return false;
    // The vertex loop reads all streams with one index, so a shorter one would be read past its
    // end.
    if (normals.count != positions.count) {
        error = where + ": NORMAL and POSITION differ in count";
        return false;
    }
    const int uv = Attribute(p, "TEXCOORD_0");
    if (uv >= 0) {
        const std::vector<int> uvTypes{TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
        if (!ReadAccessor(model, uv, TINYGLTF_TYPE_VEC2, uvTypes, where + ": TEXCOORD_0", uvs, error))
            return false;
        if (uvs.count != positions.count) {
            error = where + ": TEXCOORD_0 and POSITION differ in count";
            return false;
        }
    }
    // Normals go through the inverse transpose of the node's linear part: its cofactors.
    auto at = [&](int row, int col) { return world[col * 4 + row]; };
    // Cofactors keep a normal at right angles to its surface under uneven scale, without a
    // division. With scale (2, 1, 1) the normal (1, 1, 0) becomes (1, 2, 0), still perpendicular
    // to the edge (1, -1, 0), which becomes (2, -1, 0).
    double cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking rows and columns in cyclic order builds the cofactor's sign in, so no
            // alternating factor is needed.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    const double det = at(0, 0) * cof[0][0] + at(0, 1) * cof[0][1] + at(0, 2) * cof[0][2];
    out.vertices.resize(positions.count);
    for (size_t i = 0; i < positions.count; ++i) {
        const double x = ReadFloat(positions, i, 0), y = ReadFloat(positions, i, 1),
                     z = ReadFloat(positions, i, 2);
        const double nx = ReadFloat(normals, i, 0), ny = ReadFloat(normals, i, 1),
                     nz = ReadFloat(normals, i, 2);
        double wp[3], wn[3];
        for (int r = 0; r < 3; ++r) {
            wp[r] = at(r, 0) * x + at(r, 1) * y + at(r, 2) * z + at(r, 3);
            wn[r] = cof[r][0] * nx + cof[r][1] * ny + cof[r][2] * nz;
        }
        MeshVertex& v = out.vertices[i];
        // glTF is right-handed, the engine left-handed: X turns over.
        v.position = {static_cast<float>(-wp[0]), static_cast<float>(wp[1]), static_cast<float>(wp[2])};
        v.normal = Vec3{static_cast<float>(-wn[0]), static_cast<float>(wn[1]), static_cast<float>(wn[2])}
                       .Normalized();
        if (uv >= 0) v.uv = {ReadFloat(uvs, i, 0), ReadFloat(uvs, i, 1)};
    }
    if (p.indices >= 0) {
        const std::vector<int> indexTypes{TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT};
        View indices;
        if (!ReadAccessor(model, p.indices, TINYGLTF_TYPE_SCALAR, indexTypes, where + ": indices", indices,
                          error))
            return false;
        out.indices.resize(indices.count);
        for (size_t i = 0; i < indices.count; ++i) {
            out.indices[i] = ReadIndex(indices, i);
            // Keeps the SubMesh rule that each index is below the vertex count; an index equal to
            // the count is already too high.
            if (out.indices[i] >= positions.count) {
                error = where + ": index " + std::to_string(out.indices[i]) + " out of range (" +
                        std::to_string(positions.count) + " vertices)";
                return false;
            }
        }
    } else {
        out.indices.resize(positions.count);
        for (size_t i = 0; i < positions.count; ++i) out.indices[i] = static_cast<uint32_t>(i);
    }
    // Checked before the winding swap, which reads i + 1 and i + 2 and would run off the end of a
    // broken triple.
    if (out.indices.size() % 3 != 0) {
        error = where + ": not a whole number of triangles";
        return false;
    }
    // Mirroring X turns every triangle over, and so does a node that mirrors; two turns cancel.
    if (det >= 0)
        for (size_t i = 0; i < out.indices.size(); i += 3) std::swap(out.indices[i + 1], out.indices[i + 2]);
    // A missing or out-of-range material is not an error: baseColor just stays empty.
    if (p.material >= 0 && static_cast<size_t>(p.material) < model.materials.size()) {
        const std::vector<double>& f =
            model.materials[static_cast<size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4)
            out.baseColor = Color{static_cast<float>(f[0]), static_cast<float>(f[1]),
                                  static_cast<float>(f[2]), static_cast<float>(f[3])};
    }
    return true;
}

/// What the walk learns of the nodes: each one's pose in the scene and its parent.
struct Walked {
    std::map<int, GltfMatrix> world;
    std::map<int, int> parent;
    int skin = -1;  // the first skin a mesh node uses
};

bool WalkNode(const tinygltf::Model& model, int index, const GltfMatrix& parent, std::set<int>& path,
              std::vector<SubMesh>& out, Walked& walked, std::string& error) {
    if (index < 0 || static_cast<size_t>(index) >= model.nodes.size()) {
        error = "node " + std::to_string(index) + ": no such node";
        return false;
    }
    if (!path.insert(index).second) {
        error = "node " + std::to_string(index) + ": is its own ancestor";
        return false;
    }
    const tinygltf::Node& node = model.nodes[static_cast<size_t>(index)];
    const GltfMatrix world = Multiply(parent, NodeMatrix(node));
    walked.world[index] = world;
    for (int child : node.children) walked.parent[child] = index;
    if (node.skin >= 0) {
        if (static_cast<size_t>(node.skin) >= model.skins.size()) {
            error = "node " + std::to_string(index) + ": no such skin";
            return false;
        }
        if (walked.skin >= 0 && walked.skin != node.skin) {
            error = "node " + std::to_string(index) + ": a model has one skin";
            return false;
        }
        walked.skin = node.skin;
    }
    if (node.mesh >= 0) {
        if (static_cast<size_t>(node.mesh) >= model.meshes.size()) {
            error = "node " + std::to_string(index) + ": no such mesh";
            return false;
        }
        const tinygltf::Mesh& mesh = model.meshes[static_cast<size_t>(node.mesh)];
        for (size_t k = 0; k < mesh.primitives.size(); ++k) {
            const tinygltf::Primitive& p = mesh.primitives[k];
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) continue;  // points and lines draw nothing
            SubMesh sub;
            const std::string where = "mesh " + std::to_string(node.mesh) + " primitive " + std::to_string(k);
            if (!ReadPrimitive(model, p, world, where, sub, error)) return false;
            if (node.skin >= 0 &&
                !ReadJoints(model, p, model.skins[static_cast<size_t>(node.skin)].joints.size(), where, sub,
                            error))
                return false;
            out.push_back(std::move(sub));
        }
    }
    for (int child : node.children)
        if (!WalkNode(model, child, world, path, out, walked, error)) return false;
    path.erase(index);
    return true;
}

// A model is one file: nothing outside it is read. Every name "exists", so the refusal below is
// what a maker sees.
bool AnyFileExists(const std::string&, void*) {
    return true;
}
std::string SameName(const std::string& name, void*) {
    return name;
}
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& name, void*) {
    if (err) *err += "'" + name + "' is outside the file: buffers must be embedded as data URIs\n";
    return false;
}
bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are never written here\n";
    return false;
}
// Reports success without storing anything, so embedded images do not stop the geometry from
// loading.
bool KeepNoImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                 void*) {
    return true;
}

/// A glTF pose in the engine's convention: X turns over on both sides.
Mat4 EngineMatrix(const GltfMatrix& g) {
    Mat4 m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.At(r, c) = static_cast<float>(g[c * 4 + r] * ((r == 0) != (c == 0) ? -1 : 1));
    return m;
}

/// The skin's joints with their rest poses, parents first; false when a joint is not in the scene or
/// comes after a joint below it.
bool ReadSkin(const tinygltf::Model& model, const Walked& walked, std::vector<ModelJoint>& out,
              std::string& error) {
    const tinygltf::Skin& skin = model.skins[static_cast<size_t>(walked.skin)];
    if (skin.joints.size() > Model::MAX_JOINTS) {
        error = "skin " + std::to_string(walked.skin) + ": more than " + std::to_string(Model::MAX_JOINTS) +
                " joints";
        return false;
    }
    for (size_t k = 0; k < skin.joints.size(); ++k) {
        const int node = skin.joints[k];
        auto world = walked.world.find(node);
        if (world == walked.world.end()) {
            error = "skin " + std::to_string(walked.skin) + ": joint node " + std::to_string(node) +
                    " is not in the scene";
            return false;
        }
        ModelJoint j;
        j.name = model.nodes[static_cast<size_t>(node)].name;
        j.rest = EngineMatrix(world->second);
        // The nearest ancestor that is a joint, which must come earlier.
        for (auto up = walked.parent.find(node); up != walked.parent.end();
             up = walked.parent.find(up->second)) {
            auto at = std::find(skin.joints.begin(), skin.joints.end(), up->second);
            if (at == skin.joints.end()) continue;
            j.parent = static_cast<int>(at - skin.joints.begin());
            break;
        }
        if (j.parent >= static_cast<int>(k)) {
            error = "skin " + std::to_string(walked.skin) + ": joint " + std::to_string(k) +
                    " comes before its parent";
            return false;
        }
        j.local = j.parent < 0 ? j.rest : out[static_cast<size_t>(j.parent)].rest.RigidInverse() * j.rest;
        out.push_back(std::move(j));
    }
    return true;
}

std::string FirstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.substr(0, text.find('\n'));
}

}  // namespace

Model::Model(std::string name, std::vector<SubMesh> subMeshes, std::vector<ModelJoint> joints)
    : name_(std::move(name)),
      subMeshes_(std::move(subMeshes)),
      joints_(std::move(joints)),
      serial_(nextSerial++) {
    bool first = true;
    for (const SubMesh& s : subMeshes_)
        for (const MeshVertex& v : s.vertices) {
            if (first) min_ = max_ = v.position, first = false;
            min_ = {std::min(min_.x, v.position.x), std::min(min_.y, v.position.y),
                    std::min(min_.z, v.position.z)};
            max_ = {std::max(max_.x, v.position.x), std::max(max_.y, v.position.y),
                    std::max(max_.z, v.position.z)};
        }
}

ModelPtr Model::Load(std::string_view name) {
    return RenderSystem::Of(Engine::Current()).LoadModel(name);
}

ModelPtr Model::Load(std::string_view name, std::string& error) {
    return RenderSystem::Of(Engine::Current()).LoadModel(name, error);
}

// The first call builds all three shapes, whatever the name, and C++ makes that thread-safe. Later
// calls return the same objects, so their serials do not change. Names must match exactly,
// including case.
ModelPtr Model::BuiltIn(std::string_view name) {
    static const ModelPtr cube = std::make_shared<const Model>("Cube", std::vector<SubMesh>{Cube()});
    static const ModelPtr quad = std::make_shared<const Model>("Quad", std::vector<SubMesh>{Quad()});
    static const ModelPtr capsule = std::make_shared<const Model>("Capsule", std::vector<SubMesh>{Capsule()});
    if (name == "Cube") return cube;
    if (name == "Quad") return quad;
    if (name == "Capsule") return capsule;
    return nullptr;
}

ModelPtr Model::FromGltf(std::string name, std::string_view gltf, std::string& error) {
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({AnyFileExists, SameName, NoRead, NoWrite, nullptr});
    loader.SetImageLoader(KeepNoImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadASCIIFromString(&model, &err, &warn, gltf.data(), static_cast<unsigned>(gltf.size()),
                                    "")) {
        error = err.empty() ? "not a glTF file" : FirstLine(err);
        return nullptr;
    }
    int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (scene >= static_cast<int>(model.scenes.size())) {
        error = "no scene";
        return nullptr;
    }
    std::vector<SubMesh> subMeshes;
    std::set<int> path;
    Walked walked;
    const GltfMatrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int node : model.scenes[static_cast<size_t>(scene)].nodes)
        if (!WalkNode(model, node, identity, path, subMeshes, walked, error)) return nullptr;
    if (subMeshes.empty()) {
        error = "no triangles";
        return nullptr;
    }
    std::vector<ModelJoint> joints;
    if (walked.skin >= 0 && !ReadSkin(model, walked, joints, error)) return nullptr;
    return std::make_shared<const Model>(std::move(name), std::move(subMeshes), std::move(joints));
}

}  // namespace qb
