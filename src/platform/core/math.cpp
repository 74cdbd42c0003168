/*
 * Converts between axis-angle, Euler angles and quaternions, and measures and blends rotations.
 * Angles come in and go out in degrees and are radians only in between. AngleAxis is the building
 * block of Euler, whose product order EulerAngles has to mirror when it takes the angles back out.
 */
#include "platform/core/math.h"

#include <algorithm>

#include "platform/core/float_math.h"

namespace qb {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    float h = degrees * DEG2RAD * 0.5f;
    float s = Sin(h);
    return {n.x * s, n.y * s, n.z * s, Cos(h)};
}

Quat Quat::Euler(Vec3 d) {
    Quat qx = AngleAxis(d.x, Vec3::Right());
    Quat qy = AngleAxis(d.y, Vec3::Up());
    Quat qz = AngleAxis(d.z, Vec3::Forward());
    return qy * qx * qz;
}

Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return Identity();
    return {x / l, y / l, z / l, w / l};
}

static float Wrap360(float deg) {
    // fmod keeps the sign of its input: -450 gives -90, then 270.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // fmod can return 360 for tiny negative inputs after the addition.
    return r >= 360.0f ? 0.0f : r;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): rotation matrix R = Ry * Rx * Rz.
    float m12 = 2 * (y * z - w * x);  // -sin(pitch)
    // Rounding can push the sine just past 1, where the arcsine is undefined.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sx) > 0.99999f) {
        // Gimbal lock: fold roll into yaw.
        ex = Asin(sx);
        // Only yaw minus roll is defined at pitch +90: Euler(90, 50, 20) reads back as about (90,
        // 30, 0).
        ey = Atan2(-(2 * (x * z - w * y)), 1 - 2 * (y * y + z * z));
        ez = 0;
    } else {
        ex = Asin(sx);
        ey = Atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = Atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    }
    return {Wrap360(ex * RAD2DEG), Wrap360(ey * RAD2DEG), Wrap360(ez * RAD2DEG)};
}

float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, hence the absolute value.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * Acos(std::min(d, 1.0f)) * RAD2DEG;
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Negating b keeps its rotation and takes the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close to parallel, sin(th) nears zero and the division below would lose precision.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float th = Acos(d);
    float s = Sin(th);
    float wa = Sin((1 - t) * th) / s, wb = Sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace qb
