#pragma once
// A small mesh builder for the generated models, in engine space (+X right, +Y up, +Z the model's
// front, metres). Shapes are added to a sub-mesh as surfaces: the triangles of one surface share
// normals across edges flatter than the surface's smoothing angle, so a cylinder is smooth round its
// side and sharp at its caps, and a bevelled box stays faceted. Every triangle is wound so that
// (b - a) x (c - a) points out of the shape; the glTF writer mirrors that into glTF's convention.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::models {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(V3 a, V3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
float Dot(V3 a, V3 b);
V3 Cross(V3 a, V3 b);
float Length(V3 a);
V3 Normalized(V3 a);

struct V2 {
    float x = 0, y = 0;
};

/// An affine transform: a 3 x 3 matrix (columns are the images of the axes) and a translation.
struct Xf {
    V3 cx{1, 0, 0}, cy{0, 1, 0}, cz{0, 0, 1}, t{};

    static Xf At(V3 p);
    static Xf At(float x, float y, float z) { return At(V3{x, y, z}); }
    static Xf Scale(V3 s);
    /// Rotations in degrees about an axis through the origin.
    static Xf RotX(float degrees);
    static Xf RotY(float degrees);
    static Xf RotZ(float degrees);

    V3 Point(V3 p) const { return cx * p.x + cy * p.y + cz * p.z + t; }
    /// This transform applied after `inner`.
    Xf operator*(const Xf& inner) const;
};

struct Vertex {
    V3 position, normal;
    V2 uv;
    uint8_t joint = 0;  // the joint of the model's skeleton it follows (0, the root, when it has one)
};

/// One sub-mesh: drawn with one material slot.
struct SubMesh {
    std::string name;
    std::array<float, 4> color{0.8f, 0.8f, 0.8f, 1};  // the fallback colour written into the file
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    /// The joint that the shapes added from now on follow.
    uint8_t joint = 0;

    size_t Triangles() const { return indices.size() / 3; }
};

/// Collects one surface's triangles, then computes its normals and UVs into a sub-mesh.
class Surface {
public:
    explicit Surface(SubMesh& into, float smoothDegrees = 0) : into_(into), smooth_(smoothDegrees) {}
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    /// A triangle as given; degenerate ones are dropped.
    void Tri(V3 a, V3 b, V3 c);
    /// A triangle turned, if need be, so that its normal points along `out`.
    void TriFacing(V3 a, V3 b, V3 c, V3 out);
    /// A planar quad a b c d, in order round its edge.
    void Quad(V3 a, V3 b, V3 c, V3 d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }

private:
    SubMesh& into_;
    float smooth_;
    std::vector<std::array<V3, 3>> tris_;
};

// --- Shapes ------------------------------------------------------------------------------------
// Each is centred on its own origin and placed by `xf`.

/// The convex hull of `points`, flat shaded: bevelled boxes, ingots, gems, wedges.
void Hull(SubMesh& m, const Xf& xf, const std::vector<V3>& points);
/// A box of `size` with its edges cut off by `bevel` (0 for none).
void Box(SubMesh& m, const Xf& xf, V3 size, float bevel = 0);
/// The points of a bevelled box, for Hull with more points added.
std::vector<V3> BoxPoints(V3 size, float bevel);
/// A surface of revolution about +Y: `profile` is (radius, height) pairs from the bottom up; a radius
/// of 0 closes the shape at that end.
void Lathe(SubMesh& m, const Xf& xf, const std::vector<V2>& profile, int segments, float smoothDegrees = 50);
/// An upright cylinder from y = -h/2 to h/2.
void Cylinder(SubMesh& m, const Xf& xf, float radius, float height, int segments);
/// A cone from a base of `radius` at y = 0 to its tip at y = height.
void Cone(SubMesh& m, const Xf& xf, float radius, float height, int segments);
/// An ellipsoid of half axes `radii`.
void Sphere(SubMesh& m, const Xf& xf, V3 radii, int segments, int rings);
/// An upright capsule of total `height` from y = -h/2 to h/2.
void Capsule(SubMesh& m, const Xf& xf, float radius, float height, int segments, int rings);
/// A simple polygon in the XY plane (either winding) extruded from z = -depth/2 to depth/2.
void Extrude(SubMesh& m, const Xf& xf, const std::vector<V2>& polygon, float depth);

/// Axis-aligned bounds of a sub-mesh list.
struct Bounds {
    V3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    V3 Size() const { return max - min; }
};
Bounds BoundsOf(const std::vector<SubMesh>& meshes);

}  // namespace qb::models
