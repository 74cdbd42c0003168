#include "platform/physics/rigidbody.h"

#include "platform/physics/detail/world_state.h"
#include "platform/physics/physics_world.h"

namespace qb {

void Rigidbody::OnEnable() { PhysicsWorld::Of(GetGameObject().GetEngine()).Add(*this); }

void Rigidbody::OnDisable() {
    pendingForce_ = {};
    if (PhysicsWorld* w = PhysicsWorld::Find(GetGameObject().GetEngine())) w->Remove(*this);
}

void Rigidbody::AddForce(Vec3 force) {
    if (!state_) return;
    pendingForce_ += force;
}

bool Rigidbody::IsSleeping() const {
    return state_ && state_->inWorld && !state_->kinematic && !state_->object->isActive();
}

void Rigidbody::WakeUp() {
    if (state_ && state_->inWorld && !state_->kinematic) state_->object->activate(true);
}

}  // namespace qb
