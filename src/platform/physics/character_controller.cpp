#include "platform/physics/character_controller.h"

#include "platform/physics/physics_world.h"

namespace qb {

void CharacterController::OnEnable() {
    PhysicsWorld::Of(GetGameObject().GetEngine()).Add(*this);
}

void CharacterController::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Find(GetGameObject().GetEngine())) w->Remove(*this);
}

CollisionFlags CharacterController::Move(Vec3 displacement) {
    // OnDisable has taken a disabled controller out of the world, so there is nothing there to
    // move.
    if (!IsActiveAndEnabled()) return CollisionFlags::None;
    return PhysicsWorld::Of(GetGameObject().GetEngine()).Move(*this, displacement);
}

Vec3 CharacterController::WorldCenter() const {
    return GetTransform().TransformPoint(center);
}

}  // namespace qb
