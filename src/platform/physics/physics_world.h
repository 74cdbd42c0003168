#pragma once
// The physics world of one engine: a Bullet dynamics world stepped at the fixed step (frame step 5),
// followed by the trigger enter events of pairs that began to overlap in that step.
//
// Who meets whom:
//   - a collider belongs to the nearest rigid body on its object or above it, else it is static;
//   - dynamic bodies collide with everything solid; static and kinematic solids ignore each other;
//   - a character controller sweeps against every solid except those of its own object and below;
//   - a trigger reports overlaps with any other collider (the controller's capsule included) when
//     at least one of the two belongs to a rigid body or is a controller;
//   - colliders of one rigid body never meet each other.
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/physics/character_controller.h"

namespace qb {

class BoxCollider;
class Rigidbody;
namespace detail {
struct WorldImpl;
}

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The engine's physics world; every engine has one from the start.
    static PhysicsWorld& Of(Engine& engine);
    /// The engine's physics world if it has one.
    static PhysicsWorld* Find(Engine& engine);

    /// One fixed step: transforms in, simulation, poses out, then trigger enter events.
    void FixedStep(float dt) override;
    /// Brings moved, added and changed colliders and bodies into the world now (the fixed step and
    /// every controller move do this themselves).
    void SyncTransforms();

    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    /// Number of collision objects in the Bullet world (for tests and diagnostics).
    int ObjectCount() const;

private:
    friend class BoxCollider;
    friend class Rigidbody;
    friend class CharacterController;

    void Add(BoxCollider& collider);
    void Remove(BoxCollider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Add(CharacterController& controller);
    void Remove(CharacterController& controller);
    CollisionFlags Move(CharacterController& controller, Vec3 displacement);

    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace qb
