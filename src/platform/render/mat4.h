#pragma once
// 4×4 matrices for rendering, column-major (m[column * 4 + row]) so an OpenGL back end can upload
// them as they are. Same convention as the rest of the engine: y up, z forward, left-handed.
#include "platform/core/math.h"

namespace qb {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }

    static Mat4 Identity() { return {}; }
    /// Translation × rotation × scale: scale first, then turn, then move.
    static Mat4 FromTrs(Vec3 position, Quat rotation, Vec3 scale);
    /// A perspective projection for a camera looking along +z, into OpenGL's clip space
    /// (depth -1 at `nearClip`, +1 at `farClip`); vertical field of view in degrees.
    static Mat4 Perspective(float fieldOfView, float aspect, float nearClip, float farClip);

    Mat4 operator*(const Mat4& o) const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const;
    /// The translation column: where the local origin lands.
    Vec3 Translation() const { return {m[12], m[13], m[14]}; }
    /// The inverse of a matrix made of rotations and translations only (a camera's pose).
    Mat4 RigidInverse() const;

    friend bool operator==(const Mat4&, const Mat4&) = default;
};

}  // namespace qb
