#pragma once
// Inside the physics world: what each collider, body and controller has in Bullet. Only the
// physics layer's own sources and tests include this.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/detail/lean_world.h"
#include "platform/physics/rigidbody.h"

namespace qb::detail {

// Collision filter groups: what a Bullet object stands for.
enum Group : int {
    GROUP_STATIC = 1,          // solid collider without a rigid body
    GROUP_STATIC_TRIGGER = 2,  // trigger without a rigid body
    GROUP_KINEMATIC = 4,
    GROUP_DYNAMIC = 8,
    GROUP_BODY_TRIGGER = 16,  // trigger carried by a rigid body
    GROUP_CONTROLLER = 32,
};
/// The groups a group pairs with in the simulation (contacts and trigger overlaps).
int MaskOf(int group);
/// The groups that block a controller's sweeps.
/// Friction of every collider; Bullet multiplies the two of a contact, giving 0.6.
inline constexpr float FRICTION = 0.7745967f;
/// How much farther than its skin a controller looks for what it touches.
inline constexpr float PROBE_MARGIN = 0.01f;
inline constexpr int CONTROLLER_BLOCKERS = GROUP_STATIC | GROUP_KINEMATIC | GROUP_DYNAMIC | GROUP_CONTROLLER;

struct BodyState;
struct WorldImpl;

/// How much of a transform's moves an entry needs to hear of: none (a carried brick's body, which
/// nothing brings back but an edit), its own changes only (a carried trigger, which a change of
/// parent brings back), or every move. Carried bricks, moved with the runner every step, then cost
/// the journal nothing.
enum class Hearing : uint8_t { None, Own, All };

/// What a Bullet object's user pointer leads to.
struct Entry {
    enum class Kind : uint8_t { Collider, Body, Controller };
    explicit Entry(Kind k) : kind(k) {}
    virtual ~Entry() = default;

    Kind kind;
    bool queued = false;             // waiting in the world's queue for the next sync
    bool edited = false;             // a setting was written since the world last looked
    uint64_t serial = 0;             // order of arrival in the world: orders pairs and events
    uint64_t seenCount = 0;          // the transform's change count when the world last placed this
    size_t watchAt = 0;              // its place in the world's watch for edits of its kind
    GameObject* owner = nullptr;     // the component's object
    Transform* transform = nullptr;  // the owner's, kept to spare the sync a hop per component
    Collider* collider = nullptr;    // null for a body
    WorldImpl* world = nullptr;      // the world it is a member of, for the marks of its settings
    Hearing hearing = Hearing::All;  // what it needed when the world last looked
};

struct ColliderState : Entry {
    ColliderState() : Entry(Kind::Collider) {}

    BoxCollider* box = nullptr;
    BodyState* body = nullptr;  // the rigid body it belongs to, if any
    bool part = false;          // a solid part of the body's shape, with no Bullet object of its own
    // Set aside: a trigger carried (below a controller) on a body out of Bullet is out too; this is
    // the carrier's transform, for as long as it carries it.
    const Transform* carrier = nullptr;
    bool needsBind = true;  // its body or kind may have changed
    // Standalone colliders (static ones and triggers) have their own object.
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCollisionObject> object;
    // What the Bullet side was built from.
    Vec3 halfExtents;
    bool isTrigger = false;
};

struct BodyState : Entry {
    BodyState() : Entry(Kind::Body) {}

    struct PartPose {
        Vec3 position;  // in the rigid body's frame, its scale applied
        Quat rotation;
        Vec3 halfExtents;
        friend bool operator==(const PartPose&, const PartPose&) = default;
    };

    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> object;
    std::unique_ptr<btCompoundShape> compound;  // several parts, or none
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    btCollisionShape* shape = nullptr;
    std::vector<ColliderState*> parts;     // by serial; compound child i is parts[i]
    std::vector<ColliderState*> triggers;  // its standalone triggers, by serial
    std::vector<PartPose> builtPoses;
    btTransform comOffset = btTransform::getIdentity();  // body frame within the rigid body's frame
    bool built = false;
    bool inWorld = false;  // in Bullet's world: not while kinematic without parts (it meets nothing)
    bool shapeDirty = true;
    bool partsMoved = false;
    bool wasActive = false;
    bool forced = false;  // listed in the world's `forced`
    // The settings Bullet has.
    bool kinematic = false;
    bool useGravity = true;
    bool freezeRotation = false;
    float mass = 0, drag = -1, angularDrag = -1;
    Vec3 lastVelocity;
};

struct ControllerState : Entry {
    ControllerState() : Entry(Kind::Controller) {}

    CharacterController* controller = nullptr;
    std::unique_ptr<btCapsuleShape> shape;       // the capsule itself, in the world
    std::unique_ptr<btCapsuleShape> sweepShape;  // grown by the skin width
    std::unique_ptr<btCapsuleShape> probeShape;  // grown a little more, to find what it touches
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionObject> query;  // never in the world: carries shapes for contact tests
    // As built, with the object's scale applied.
    float radius = -1, height = -1, skin = -1;
};

/// The fields of a component as the world last took them, packed beside a pointer to it: a
/// component whose settings were written is compared with them at the next sync.
template <class C, class Fields>
class EditWatch {
public:
    void Add(const C& c, Entry& e) {
        e.watchAt = items_.size();
        items_.push_back({&c, &e, Fields(c)});
    }
    void Remove(const Entry& e) {
        Item& gone = items_[e.watchAt];
        gone = items_.back();
        gone.entry->watchAt = e.watchAt;
        items_.pop_back();
    }
    void Seen(const Entry& e) {
        Item& item = items_[e.watchAt];
        item.seen = Fields(*item.component);
    }
    /// Whether the component's fields differ from those last taken (a write may have put back
    /// what was there).
    bool Differs(const Entry& e) const {
        const Item& item = items_[e.watchAt];
        return !(Fields(*item.component) == item.seen);
    }

private:
    struct Item {
        const C* component;
        Entry* entry;
        Fields seen;
    };
    std::vector<Item> items_;
};

struct ColliderFields {
    explicit ColliderFields(const BoxCollider& c) : center(c.center), size(c.size), isTrigger(c.isTrigger) {}
    Vec3 center, size;
    bool isTrigger;
    friend bool operator==(const ColliderFields&, const ColliderFields&) = default;
};

struct BodyFields {
    explicit BodyFields(const Rigidbody& r)
        : velocity(r.velocity),
          mass(r.mass),
          drag(r.drag),
          angularDrag(r.angularDrag),
          useGravity(r.useGravity),
          isKinematic(r.isKinematic),
          freezeRotation(r.freezeRotation) {}
    Vec3 velocity;
    float mass, drag, angularDrag;
    bool useGravity, isKinematic, freezeRotation;
    friend bool operator==(const BodyFields&, const BodyFields&) = default;
};

struct ControllerFields {
    explicit ControllerFields(const CharacterController& c)
        : radius(c.radius), height(c.height), skinWidth(c.skinWidth) {}
    float radius, height, skinWidth;
    friend bool operator==(const ControllerFields&, const ControllerFields&) = default;
};

/// A trigger overlap between two colliders, by serial (a < b).
struct Overlap {
    uint64_t a = 0, b = 0;
    // Component ids, looked up in the world's own engine; first: the trigger (or the earlier of two).
    SlotId first, second;
    friend bool operator<(const Overlap& x, const Overlap& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
    friend bool operator==(const Overlap& x, const Overlap& y) { return x.a == y.a && x.b == y.b; }
};

struct WorldImpl;

/// Decides which pairs the broadphase keeps, beyond the group masks.
class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// Reaches the private parts of the physics components.
struct WorldAccess {
    static Entry*& EntryOf(Collider& c) { return c.entry_.value; }
    static BodyState*& StateOf(Rigidbody& r) { return r.state_.value; }
    static Vec3& PendingForce(Rigidbody& r) { return r.pendingForce_.value; }
    static CollisionFlags& Flags(CharacterController& c) { return c.lastFlags_.value; }
};

/// Bullet's parts (`world`, `broadphase`, `dispatcher`...) and what the scene has in them.
struct WorldImpl : BulletWorld<LeanWorld> {
    explicit WorldImpl(Engine& engine);
    ~WorldImpl();
    WorldImpl(const WorldImpl&) = delete;
    WorldImpl& operator=(const WorldImpl&) = delete;

    Engine& engine;
    PairFilter filter;
    /// Feed Bullet as the builds before the lean one did (PhysicsWorld::KeepOriginalOrder).
    bool originalOrder = false;
    Vec3 gravity{0, -9.81f, 0};
    uint64_t nextSerial = 1;

    // In order of arrival; removal keeps the order of the rest.
    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<std::unique_ptr<ControllerState>> controllers;
    std::vector<Overlap> overlaps;  // sorted

    // What the next sync visits: entries moved, added, rebound or edited, by kind, and those a
    // controller's move left for later because it cannot meet them.
    // Opened with the first entry: an engine whose scenes have no physics keeps no journal for it.
    std::optional<ChangeJournal::Reader> changeReader;
    struct OnTransform {
        std::vector<Entry*> entries;
        Hearing hearing = Hearing::All;  // the most any of them needs: how the transform is followed
    };
    std::unordered_map<const Transform*, OnTransform> onTransform;
    std::vector<Entry*> queued[3];
    std::vector<Entry*> held;
    const Entry* heldFor = nullptr;  // the controller whose move left them
    std::vector<Transform*> changed;
    std::vector<Entry*> edited;      // entries whose settings were written since the last sync
    std::vector<BodyState*> forced;  // bodies given a force since the last step
    EditWatch<BoxCollider, ColliderFields> colliderEdits;
    EditWatch<Rigidbody, BodyFields> bodyEdits;
    EditWatch<CharacterController, ControllerFields> controllerEdits;

    // world_sync.cpp
    /// Brings what changed into Bullet; what a moving controller carries may wait (`mover`).
    void Sync(const ControllerState* mover = nullptr);
    /// Queues the entries on transforms the journal lists as moved since the last read.
    void CollectMoved();
    void Track(Entry& e);
    /// The component's fields as they are now count as taken.
    void Seen(const Entry& e);
    void Untrack(Entry& e);
    /// After a sync of the entry: when what it needs changed, follows its transform as its entries
    /// need now.
    void Refollow(Entry& e);
    /// Follows the transform as much as the most its entries need.
    static void Follow(Transform& t, OnTransform& on);
    void Queue(Entry& e);
    /// A setting of the entry's component was written.
    void NoteEdit(Entry& e);
    /// A force was added to the body; the next step applies it.
    void NoteForce(BodyState& bs);
    void QueueEdited();
    void MarkShapeDirty(BodyState& bs);
    void SyncCollider(ColliderState& cs);
    /// Whether a move of the entry's transform can be left alone: a kinematic body with no Bullet
    /// object of its own.
    bool MovesUnseen(const Entry& e) const;
    /// The carrier a trigger belongs out of Bullet with, or null: one on a body out of Bullet
    /// (kinematic, no solid parts) below a controller, as a carried brick's is. It meets nothing the
    /// game hears of, and in the broadphase it cost every step a re-filing and a pair per neighbour.
    const Transform* CarrierOf(const ColliderState& cs) const;
    /// Takes the body's triggers out of Bullet or puts them back, as CarrierOf says.
    void PlaceTriggers(BodyState& bs);
    void SyncBody(BodyState& bs);
    void SyncController(ControllerState& ks);
    void Bind(ColliderState& cs, BodyState* body, bool part);
    void RebuildBody(BodyState& bs);
    void ApplyBodySettings(BodyState& bs);
    BodyState* FindBody(const Collider& c) const;
    void WriteBack();
    void ApplyForces();
    /// After a step: sorts the broadphase's tree of resting objects anew when many joined it.
    void BalanceStaticTree();
    int balancedLeaves = 0;  // the tree's leaves when it was last sorted (or fewer, after removals)
    /// Wakes dynamic bodies whose bounds meet the object's (before it moves away or leaves).
    void WakeAround(const btCollisionObject& object);

    // physics_world.cpp
    /// The collider a Bullet object stands for; `child` picks a part of a body's compound.
    Entry* EntryOfHit(const btCollisionObject* object, int child) const;
    /// A collider by component id, null once it is gone or out of the world.
    Collider* LiveCollider(SlotId id) const;
    void DispatchTriggers();
    void ForgetOverlaps(uint64_t serial);
};

/// A box shape for a collider or a query, its edges kept sharp.
std::unique_ptr<btBoxShape> MakeBox(Vec3 halfExtents);
/// The pose of a part in its rigid body's frame, from local poses only (no world round trip).
BodyState::PartPose PartPoseOf(const BoxCollider& c, const Transform& bodyTransform);
/// Calls `hook` on every enabled component of an active object, tolerating changes made by hooks.
void SendToComponents(Engine& engine, GameObject& target, const std::function<void(Component&)>& hook);

// controller_motion.cpp
CollisionFlags MoveController(WorldImpl& w, ControllerState& ks, Vec3 displacement);

}  // namespace qb::detail
