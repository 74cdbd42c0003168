#pragma once
// A rigid body moves its object, and the colliders of its object and of the objects below it that
// have no rigid body of their own, as one solid. Kinematic bodies follow their transforms; dynamic
// ones are moved by the simulation and write their pose back after each fixed step.
#include "platform/core/component_type.h"
#include "platform/core/object.h"
#include "platform/physics/world_link.h"

namespace qb {

namespace detail {
struct BodyState;
struct WorldAccess;
}  // namespace detail

class Rigidbody : public Component {
public:
    Watched<float, Rigidbody> mass{*this, 1};
    /// Linear and angular drag per second: each step scales velocity by 1 / (1 + drag × dt).
    Watched<float, Rigidbody> drag{*this, 0};
    Watched<float, Rigidbody> angularDrag{*this, 0.05f};
    Watched<bool, Rigidbody> useGravity{*this, true};
    Watched<bool, Rigidbody> isKinematic{*this, false};
    /// Keeps the body from turning: contacts and forces move it without rotating it.
    Watched<bool, Rigidbody> freezeRotation{*this, false};
    /// World velocity in units per second: refreshed after every fixed step; a value written here
    /// takes effect at the next step. Becoming kinematic clears it.
    Watched<Vec3, Rigidbody> velocity{*this};

    static void Reflect(TypeBuilder<Rigidbody>& t) {
        t.Field("mass", &Rigidbody::mass)
            .Field("drag", &Rigidbody::drag)
            .Field("angularDrag", &Rigidbody::angularDrag)
            .Field("useGravity", &Rigidbody::useGravity)
            .Field("isKinematic", &Rigidbody::isKinematic)
            .Field("freezeRotation", &Rigidbody::freezeRotation)
            .Field("velocity", &Rigidbody::velocity);
    }

    void OnEnable() override;
    void OnDisable() override;

    /// Adds a force in newtons that acts over the next fixed step only; ignored while kinematic.
    void AddForce(Vec3 force);
    /// True while the simulation has put the body to rest.
    bool IsSleeping() const;
    /// Wakes a resting body so that the next steps move it again.
    void WakeUp();

private:
    friend struct detail::WorldAccess;
    detail::WorldLink<Vec3> pendingForce_;
    detail::WorldLink<detail::BodyState*> state_;
};

}  // namespace qb
