#include "platform/physics/collider.h"

#include "platform/physics/detail/world_state.h"

namespace qb {

Rigidbody* Collider::AttachedRigidbody() const {
    const detail::Entry* e = entry_.value;
    if (!e || e->kind != detail::Entry::Kind::Collider) return nullptr;
    const auto* cs = static_cast<const detail::ColliderState*>(e);
    // Before the next sync a new collider has no body yet; look it up the way the sync will.
    if (cs->needsBind) {
        for (const Transform* t = &GetTransform(); t; t = t->Parent())
            for (auto& c : t->GetGameObject().Components())
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->IsActiveAndEnabled()) return rb;
        return nullptr;
    }
    return cs->body ? cs->body->rb : nullptr;
}

}  // namespace qb
