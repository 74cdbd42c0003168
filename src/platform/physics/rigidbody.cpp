#include "platform/physics/rigidbody.h"

#include "platform/physics/detail/world_state.h"
#include "platform/physics/physics_world.h"

namespace qb {

void Rigidbody::OnEnable() {
    PhysicsWorld::Of(GetGameObject().GetEngine()).Add(*this);
}

void Rigidbody::OnDisable() {
    // A force not yet stepped is dropped here, so it cannot act after a later enable.
    pendingForce_.value = {};
    if (PhysicsWorld* w = PhysicsWorld::Find(GetGameObject().GetEngine())) w->Remove(*this);
}

void Rigidbody::AddForce(Vec3 force) {
    detail::BodyState* s = state_.value;
    if (!s) return;
    pendingForce_.value += force;
    if (s->world) s->world->NoteForce(*s);
}

bool Rigidbody::IsSleeping() const {
    const detail::BodyState* s = state_.value;
    return s && s->inWorld && !s->kinematic && !s->object->isActive();
}

void Rigidbody::WakeUp() {
    detail::BodyState* s = state_.value;
    if (s && s->inWorld && !s->kinematic) s->object->activate(true);
}

}  // namespace qb
