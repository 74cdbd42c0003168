#pragma once
// Colliders: the shapes that take part in physics. An enabled collider on an active object is in
// its engine's physics world; disabling it, deactivating or destroying its object takes it out.
#include "platform/core/object.h"

namespace qb {

class Rigidbody;
namespace detail {
struct Entry;
struct WorldAccess;
}  // namespace detail

class Collider : public Component {
public:
    /// A trigger blocks nothing and reports overlaps through OnTriggerEnter instead.
    bool isTrigger = false;

    /// The rigid body that carries this collider: the nearest one in the world on this object or
    /// above it; null for a static collider.
    Rigidbody* AttachedRigidbody() const;

protected:
    Collider() = default;
    // A copy is a new collider: it takes the settings, not the place in the world.
    Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger) {}

private:
    friend class PhysicsWorld;
    friend struct detail::WorldAccess;
    detail::Entry* entry_ = nullptr;
};

}  // namespace qb
