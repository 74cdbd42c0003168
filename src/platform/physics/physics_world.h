#pragma once
// The physics world of one engine: a Bullet dynamics world stepped at the fixed step (frame step 5),
// followed by the trigger enter events of pairs that began to overlap in that step.
//
// Who meets whom:
//   - a collider belongs to the nearest rigid body on its object or above it, else it is static;
//   - dynamic bodies collide with everything solid; static and kinematic solids ignore each other;
//   - a character controller sweeps against every solid except those of its own object and below;
//   - a trigger reports overlaps with any other collider (the controller's capsule included) when
//     at least one of the two belongs to a rigid body or is a controller; but one carried below a
//     controller on a body out of Bullet (a brick on the runner's stack) meets nothing until it is
//     loose or no longer carried (unless KeepOriginalOrder);
//   - colliders of one rigid body never meet each other.
//
// Keeping up with the scene: before each step, each controller move and each query the world
// brings in what changed since it last looked: colliders, bodies and controllers added, whose
// transforms moved (their change count went up, a parent's move included), or whose fields were
// edited (found by comparing, so an edit applies at the next step, move or query). A move leaves
// what its own controller carries for later, as it cannot meet it. Writing a dynamic body's pose
// back after the step raises the count, so other followers (rendering) see the body move, but it
// is not a move by the game.
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/physics/character_controller.h"

namespace qb {

class BoxCollider;
class Rigidbody;
namespace detail {
struct WorldImpl;
}

/// What a query looks at: every solid (boxes, capsules), and triggers when asked.
struct QueryFilter {
    bool triggers = false;
    /// This object and everything below it stay unseen (a runner looking ahead past its own stack).
    Ref<GameObject> ignore;
};

/// Where a ray met a collider.
struct RaycastHit {
    Ref<Collider> collider;
    Vec3 point;
    /// The surface normal at the point, facing the ray's origin.
    Vec3 normal;
    float distance = 0;
};

class PhysicsWorld : public System {
public:
    static constexpr SystemSlot SLOT = SystemSlot::Physics;
    SystemSlot Slot() const override { return SLOT; }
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
    /// Reads the engine's change journal every frame, so that it stays short even without steps.
    void Update() override;
    /// Brings moved, added and changed colliders and bodies into the world now (the fixed step,
    /// every controller move and every query do this themselves).
    void SyncTransforms();

    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    /// Feeds Bullet as builds before this one did, for runs recorded on them: a carried brick's
    /// triggers stay in the broadphase, whose tree of resting objects is never sorted. Either way
    /// the game meets the same things; the order in which Bullet pairs and solves loose bodies
    /// differs, and with it their rounding, so a recording replays only as it was made.
    /// Before the first step.
    void KeepOriginalOrder();

    /// Number of collision objects in the Bullet world (for tests and diagnostics); a kinematic
    /// body without colliders, which meets nothing, has none.
    int ObjectCount() const;

    // Queries sync first, so they see every move and edit made so far. A ray does not see a
    // collider it starts inside; a direction of zero length or a distance of zero sees nothing.
    /// The first collider along the ray within maxDistance; false when there is none.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, QueryFilter filter = {});
    /// Every collider along the ray within maxDistance, nearest first.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                       QueryFilter filter = {});
    /// Every collider that overlaps the box, in the order they entered the world.
    std::vector<Ref<Collider>> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat::Identity(),
                                          QueryFilter filter = {});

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

/// The running engine's physics queries; without a physics world there is nothing to meet.
struct Physics {
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                        QueryFilter filter = {}) {
        PhysicsWorld* w = PhysicsWorld::Find(Engine::Current());
        return w && w->Raycast(origin, direction, maxDistance, hit, std::move(filter));
    }
    static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                              QueryFilter filter = {}) {
        PhysicsWorld* w = PhysicsWorld::Find(Engine::Current());
        return w ? w->RaycastAll(origin, direction, maxDistance, std::move(filter))
                 : std::vector<RaycastHit>{};
    }
    static std::vector<Ref<Collider>> OverlapBox(Vec3 center, Vec3 halfExtents,
                                                 Quat rotation = Quat::Identity(), QueryFilter filter = {}) {
        PhysicsWorld* w = PhysicsWorld::Find(Engine::Current());
        return w ? w->OverlapBox(center, halfExtents, rotation, std::move(filter))
                 : std::vector<Ref<Collider>>{};
    }
};

}  // namespace qb
