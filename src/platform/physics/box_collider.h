#pragma once
// An axis-aligned box in its object's space, scaled and turned with the object.
#include "platform/core/component_type.h"
#include "platform/physics/collider.h"

namespace qb {

class BoxCollider : public Collider {
public:
    /// Centre of the box in the object's local space.
    Watched<Vec3, Collider> center{*this};
    /// Edge lengths in the object's local space, before the object's scale.
    Watched<Vec3, Collider> size{*this, Vec3::One()};

    static void Reflect(TypeBuilder<BoxCollider>& t) {
        t.Field("center", &BoxCollider::center)
            .Field("size", &BoxCollider::size)
            .template Field<Watched<bool, Collider>>("isTrigger", &BoxCollider::isTrigger);
    }

    void OnEnable() override;
    void OnDisable() override;

    /// The box centre in world space.
    Vec3 WorldCenter() const;
    /// Half the edge lengths in world units (object scale applied).
    Vec3 WorldHalfExtents() const;
};

}  // namespace qb
