#pragma once
// Colliders: the shapes that take part in physics. An enabled collider on an active object is in
// its engine's physics world; disabling it, deactivating or destroying its object takes it out.
#include "platform/core/object.h"
#include "platform/physics/world_link.h"

namespace qb {

class Rigidbody;
namespace detail {
struct Entry;
struct WorldAccess;
}  // namespace detail

class Collider : public Component {
public:
    /// A trigger blocks nothing and reports overlaps through OnTriggerEnter instead.
    Watched<bool, Collider> isTrigger{*this, false};

    /// The rigid body that carries this collider: the nearest one in the world on this object or
    /// above it; null for a static collider.
    Rigidbody* AttachedRigidbody() const;

protected:
    Collider() = default;
    Collider(const Collider&) = default;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldAccess;
    detail::WorldLink<detail::Entry*> entry_;
};

}  // namespace qb
