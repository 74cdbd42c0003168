#pragma once
// Conversions between the engine's math types and Bullet's. Both use Hamilton quaternions with
// the same component order, so a rotation maps one to one.
#include <LinearMath/btTransform.h>

#include "platform/core/math.h"

namespace qb::detail {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform MakePose(Vec3 position, Quat rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace qb::detail
