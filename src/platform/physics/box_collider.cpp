#include "platform/physics/box_collider.h"

#include <cmath>

#include "platform/physics/physics_world.h"

namespace qb {

void BoxCollider::OnEnable() {
    PhysicsWorld::Of(GetGameObject().GetEngine()).Add(*this);
}

void BoxCollider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Find(GetGameObject().GetEngine())) w->Remove(*this);
}

Vec3 BoxCollider::WorldCenter() const {
    return GetTransform().TransformPoint(center);
}

Vec3 BoxCollider::WorldHalfExtents() const {
    Vec3 s = Scale(GetTransform().LossyScale(), size) * 0.5f;
    // Mirroring makes scale negative: size 1 at scale -2 gives -1, stored as 1.
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace qb
