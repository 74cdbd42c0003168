#include "platform/render/mat4.h"

#include <cmath>

namespace qb {

Mat4 Mat4::FromTrs(Vec3 p, Quat q, Vec3 s) {
    // Rotation columns are the images of the unit axes, each stretched by its scale.
    const Vec3 x = q * Vec3::Right() * s.x, y = q * Vec3::Up() * s.y, z = q * Vec3::Forward() * s.z;
    Mat4 r;
    const Vec3 columns[4] = {x, y, z, p};
    for (int c = 0; c < 4; ++c) {
        r.m[c * 4 + 0] = columns[c].x;
        r.m[c * 4 + 1] = columns[c].y;
        r.m[c * 4 + 2] = columns[c].z;
        r.m[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
    return r;
}

Mat4 Mat4::Perspective(float fieldOfView, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(fieldOfView * DEG2RAD * 0.5f);
    Mat4 r;
    r.m[0] = aspect > 0 ? f / aspect : f;
    r.m[5] = f;
    // Left-handed: the eye looks along +z, so w takes +z and depth grows with distance.
    r.m[10] = (farClip + nearClip) / (farClip - nearClip);
    r.m[11] = 1;
    r.m[14] = -2 * farClip * nearClip / (farClip - nearClip);
    r.m[15] = 0;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += At(row, k) * o.At(k, c);
            r.At(row, c) = v;
        }
    return r;
}

Vec3 Mat4::TransformPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::TransformDirection(Vec3 d) const {
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

Mat4 Mat4::RigidInverse() const {
    Mat4 r;
    // The rotation part transposes; the translation is undone in the rotated frame.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) r.At(row, c) = At(c, row);
    const Vec3 t = Translation();
    for (int row = 0; row < 3; ++row)
        r.At(row, 3) = -(r.At(row, 0) * t.x + r.At(row, 1) * t.y + r.At(row, 2) * t.z);
    return r;
}

}  // namespace qb
