// Keeping Bullet in step with the scene: colliders, bodies and controllers follow their transforms
// and settings; dynamic bodies write their poses back after the step.
#include <algorithm>
#include <cmath>

#include "platform/core/float_math.h"
#include "platform/core/time.h"
#include "platform/physics/detail/bullet_math.h"
#include "platform/physics/detail/world_state.h"

namespace qb::detail {

namespace {
constexpr float MIN_HALF_EXTENT = 0.0005f;
constexpr float BOX_MARGIN = 0.005f;
constexpr float MIN_MASS = 1e-4f;
constexpr float MIN_RADIUS = 0.001f;
constexpr float MIN_SKIN = 0.001f;
constexpr float WAKE_MARGIN = 0.05f;

Vec3 Abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
}  // namespace

std::unique_ptr<btBoxShape> MakeBox(Vec3 halfExtents) {
    Vec3 h = Abs(halfExtents);
    auto box = std::make_unique<btBoxShape>(btVector3(
        std::max(h.x, MIN_HALF_EXTENT), std::max(h.y, MIN_HALF_EXTENT), std::max(h.z, MIN_HALF_EXTENT)));
    // Bullet rounds a box's edges, inside the box, by its margin (0.04 by default): over the seam of
    // two floor boxes that rounding is a crease a capsule dips into. A small margin keeps it flat.
    box->setMargin(std::min(box->getMargin(), BOX_MARGIN));
    return box;
}

namespace {

/// Bullet scales velocity by (1 - d)^dt each step; this d gives 1 / (1 + drag × dt) per fixed step.
float DampingOf(float drag) {
    if (!(drag > 0)) return 0;
    const float dt = Time::fixedDeltaTime;
    float keep = 1.0f / (1.0f + drag * dt);
    return std::clamp(1.0f - Pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

btVector3 InertiaOf(const BodyState& bs, float mass) {
    // A body without colliders still needs a finite inertia: that of a unit cube.
    if (bs.parts.empty()) return btVector3(1, 1, 1) * (mass / 6.0f);
    btVector3 inertia(0, 0, 0);
    bs.shape->calculateLocalInertia(mass, inertia);
    return inertia;
}

void BuildShape(BodyState& bs, const Transform& bodyTransform) {
    bs.builtPoses.clear();
    for (ColliderState* p : bs.parts) bs.builtPoses.push_back(PartPoseOf(*p->box, bodyTransform));
    bs.boxes.clear();
    bs.compound.reset();
    if (bs.parts.size() == 1) {
        // One box is simulated as itself, its centre the centre of mass: no compound overhead.
        const BodyState::PartPose& pose = bs.builtPoses[0];
        bs.boxes.push_back(MakeBox(pose.halfExtents));
        bs.shape = bs.boxes.back().get();
        bs.comOffset = MakePose(pose.position, pose.rotation);
        return;
    }
    bs.compound = std::make_unique<btCompoundShape>();
    btVector3 com(0, 0, 0);
    btScalar volume = 0;
    for (const BodyState::PartPose& pose : bs.builtPoses) {
        btScalar v = pose.halfExtents.x * pose.halfExtents.y * pose.halfExtents.z;
        com += ToBt(pose.position) * v;
        volume += v;
    }
    if (volume > 0) com /= volume;
    bs.comOffset = btTransform(btQuaternion::getIdentity(), com);
    for (const BodyState::PartPose& pose : bs.builtPoses) {
        bs.boxes.push_back(MakeBox(pose.halfExtents));
        bs.compound->addChildShape(btTransform(ToBt(pose.rotation), ToBt(pose.position) - com),
                                   bs.boxes.back().get());
    }
    bs.shape = bs.compound.get();
}

btTransform BodyPoseOf(const BodyState& bs) {
    const Transform& t = bs.rb->GetTransform();
    return MakePose(t.Position(), t.Rotation()) * bs.comOffset;
}

/// Makes the body kinematic or dynamic as its component says; returns its collision group.
int SetMotionKind(BodyState& bs) {
    btRigidBody& body = *bs.object;
    bs.kinematic = bs.rb->isKinematic;
    bs.mass = bs.rb->mass;
    if (bs.kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Mass 0 marks a Bullet body static; a kinematic one is not, so it is stepped and pushes.
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
        return GROUP_KINEMATIC;
    }
    float m = std::max(bs.rb->mass.Get(), MIN_MASS);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(m, InertiaOf(bs, m));
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    return GROUP_DYNAMIC;
}

struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (btRigidBody* body = btRigidBody::upcast(o); body && !body->isStaticOrKinematicObject())
            body->activate(true);
        return true;
    }
};
}  // namespace

BodyState::PartPose PartPoseOf(const BoxCollider& c, const Transform& bodyTransform) {
    Vec3 p = c.center;
    Quat r = Quat::Identity();
    Vec3 scale = Vec3::One();
    for (const Transform* t = &c.GetTransform(); t && t != &bodyTransform; t = t->Parent()) {
        p = t->LocalPosition() + t->LocalRotation() * Scale(t->LocalScale(), p);
        r = t->LocalRotation() * r;
        scale = Scale(t->LocalScale(), scale);
    }
    Vec3 bodyScale = bodyTransform.LossyScale();
    return {Scale(bodyScale, p), r, Abs(Scale(Scale(bodyScale, scale), c.size) * 0.5f)};
}

void WorldImpl::Track(Entry& e) {
    if (!changeReader) changeReader = engine.Changes().Open();
    e.world = this;
    auto [it, joined] = onTransform.try_emplace(e.transform);
    if (joined) it->second.hearing = Hearing::None;  // followed by nobody yet
    e.hearing = Hearing::All;                        // until its first sync says otherwise
    it->second.entries.push_back(&e);
    Follow(*e.transform, it->second);
    switch (e.kind) {
        case Entry::Kind::Collider:
            colliderEdits.Add(*static_cast<ColliderState&>(e).box, e);
            break;
        case Entry::Kind::Body:
            bodyEdits.Add(*static_cast<BodyState&>(e).rb, e);
            break;
        case Entry::Kind::Controller:
            controllerEdits.Add(*static_cast<ControllerState&>(e).controller, e);
            break;
    }
    Queue(e);
}

void WorldImpl::Seen(const Entry& e) {
    switch (e.kind) {
        case Entry::Kind::Collider:
            colliderEdits.Seen(e);
            break;
        case Entry::Kind::Body:
            bodyEdits.Seen(e);
            break;
        case Entry::Kind::Controller:
            controllerEdits.Seen(e);
            break;
    }
}

void WorldImpl::Untrack(Entry& e) {
    if (auto it = onTransform.find(e.transform); it != onTransform.end()) {
        std::erase(it->second.entries, &e);
        Follow(*e.transform, it->second);
        if (it->second.entries.empty()) onTransform.erase(it);
    }
    switch (e.kind) {
        case Entry::Kind::Collider:
            colliderEdits.Remove(e);
            break;
        case Entry::Kind::Body:
            bodyEdits.Remove(e);
            break;
        case Entry::Kind::Controller:
            controllerEdits.Remove(e);
            break;
    }
    if (e.queued) {
        std::erase(queued[static_cast<int>(e.kind)], &e);
        std::erase(held, &e);
        e.queued = false;
    }
    if (heldFor == &e) {
        // What the controller carried waits for its moves no longer: a controller switched off in
        // its own move would otherwise leave its body unsynced for good.
        for (Entry* h : held) queued[static_cast<int>(h->kind)].push_back(h);
        held.clear();
        heldFor = nullptr;
    }
    if (e.edited) {
        std::erase(edited, &e);
        e.edited = false;
    }
    if (e.kind == Entry::Kind::Body && static_cast<BodyState&>(e).forced) {
        std::erase(forced, &e);
        static_cast<BodyState&>(e).forced = false;
    }
    e.world = nullptr;
}

void WorldImpl::Refollow(Entry& e) {
    Hearing need = Hearing::All;
    if (e.kind == Entry::Kind::Body && MovesUnseen(e)) need = Hearing::None;
    if (e.kind == Entry::Kind::Collider && static_cast<const ColliderState&>(e).carrier) need = Hearing::Own;
    if (need == e.hearing) return;
    e.hearing = need;
    if (auto it = onTransform.find(e.transform); it != onTransform.end()) Follow(*e.transform, it->second);
}

void WorldImpl::Follow(Transform& t, OnTransform& on) {
    Hearing need = Hearing::None;
    for (const Entry* e : on.entries) need = std::max(need, e->hearing);
    if (need == on.hearing) return;
    if (on.hearing == Hearing::All) t.Unfollow();
    if (on.hearing == Hearing::Own) t.UnfollowLocal();
    if (need == Hearing::All) t.Follow();
    if (need == Hearing::Own) t.FollowLocal();
    on.hearing = need;
}

void WorldImpl::Queue(Entry& e) {
    if (e.queued) return;
    e.queued = true;
    queued[static_cast<int>(e.kind)].push_back(&e);
}

void WorldImpl::MarkShapeDirty(BodyState& bs) {
    bs.shapeDirty = true;
    Queue(bs);
}

void WorldImpl::NoteEdit(Entry& e) {
    if (e.edited) return;
    e.edited = true;
    edited.push_back(&e);
}

void WorldImpl::NoteForce(BodyState& bs) {
    if (bs.forced) return;
    bs.forced = true;
    forced.push_back(&bs);
}

void WorldImpl::QueueEdited() {
    // Only what was written is compared; the order does not matter, as a sync sorts what it visits.
    for (Entry* e : edited) {
        e->edited = false;
        bool differs = false;
        switch (e->kind) {
            case Entry::Kind::Collider:
                differs = colliderEdits.Differs(*e);
                break;
            case Entry::Kind::Body:
                differs = bodyEdits.Differs(*e);
                break;
            case Entry::Kind::Controller:
                differs = controllerEdits.Differs(*e);
                break;
        }
        if (differs) Queue(*e);
    }
    edited.clear();
}

void NoteEdit(Collider& owner) {
    if (Entry* e = WorldAccess::EntryOf(owner); e && e->world) e->world->NoteEdit(*e);
}

void NoteEdit(Rigidbody& owner) {
    if (BodyState* e = WorldAccess::StateOf(owner); e && e->world) e->world->NoteEdit(*e);
}

void WorldImpl::CollectMoved() {
    changed.clear();
    if (!changeReader) return;
    engine.Changes().Read(*changeReader, changed);
    for (const Transform* t : changed) {
        auto it = onTransform.find(t);
        if (it == onTransform.end()) continue;
        for (Entry* e : it->second.entries)
            if (e->seenCount != t->ChangeCount() && !MovesUnseen(*e)) Queue(*e);
    }
}

void WorldImpl::Sync(const ControllerState* mover) {
    CollectMoved();
    QueueEdited();
    // What one controller carries may wait only for that controller's moves.
    if (mover != heldFor) {
        for (Entry* e : held) queued[static_cast<int>(e->kind)].push_back(e);
        held.clear();
        heldFor = mover;
    }
    // Colliders first, as they bind to bodies that then build; each kind in order of arrival,
    // so Bullet sees the same calls in the same order whatever moved first.
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<Entry*> work;
        work.swap(queued[kind]);
        std::sort(work.begin(), work.end(),
                  [](const Entry* a, const Entry* b) { return a->serial < b->serial; });
        for (Entry* e : work) {
            // The move cannot meet what it carries: that follows at the step or the next full sync.
            if (mover && e != mover && e->transform->IsChildOf(*mover->transform)) {
                held.push_back(e);
                continue;
            }
            e->queued = false;
            switch (e->kind) {
                case Entry::Kind::Collider:
                    SyncCollider(static_cast<ColliderState&>(*e));
                    break;
                case Entry::Kind::Body:
                    SyncBody(static_cast<BodyState&>(*e));
                    break;
                case Entry::Kind::Controller:
                    SyncController(static_cast<ControllerState&>(*e));
                    break;
            }
            Seen(*e);
            Refollow(*e);
        }
    }
}

BodyState* WorldImpl::FindBody(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
        for (auto& comp : t->GetGameObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (BodyState* bs = WorldAccess::StateOf(*rb)) return bs;
    return nullptr;
}

void WorldImpl::SyncCollider(ColliderState& cs) {
    BoxCollider& c = *cs.box;
    Transform& t = *cs.transform;
    cs.seenCount = t.ChangeCount();

    BodyState* body = FindBody(c);
    bool part = body && !c.isTrigger;
    if (cs.needsBind || body != cs.body || part != cs.part || c.isTrigger != cs.isTrigger) {
        cs.isTrigger = c.isTrigger;
        Bind(cs, body, part);
    }
    cs.needsBind = false;
    if (cs.part) {
        cs.body->partsMoved = true;
        Queue(*cs.body);
        return;
    }
    if (const Transform* carrier = CarrierOf(cs)) {
        if (!cs.carrier) world.removeCollisionObject(cs.object.get());
        cs.carrier = carrier;
        return;
    }
    if (cs.carrier) {
        cs.carrier = nullptr;
        cs.object->setWorldTransform(MakePose(c.WorldCenter(), t.Rotation()));
        world.addCollisionObject(cs.object.get(), GROUP_BODY_TRIGGER, MaskOf(GROUP_BODY_TRIGGER));
    }
    Vec3 he = c.WorldHalfExtents();
    if (he != cs.halfExtents) {
        auto shape = MakeBox(he);
        int group = cs.object->getBroadphaseHandle()->m_collisionFilterGroup;
        world.removeCollisionObject(cs.object.get());
        cs.object->setCollisionShape(shape.get());
        cs.shape = std::move(shape);
        cs.halfExtents = he;
        world.addCollisionObject(cs.object.get(), group, MaskOf(group));
    }
    // Whatever rested on or against a moved solid must notice it; triggers push nothing.
    if (!cs.isTrigger) WakeAround(*cs.object);
    cs.object->setWorldTransform(MakePose(c.WorldCenter(), t.Rotation()));
    world.updateSingleAabb(cs.object.get());
    if (!cs.isTrigger) WakeAround(*cs.object);
}

bool WorldImpl::MovesUnseen(const Entry& e) const {
    if (e.kind == Entry::Kind::Body) {
        // A carried brick's body: it meets nothing, and whatever brings it into Bullet (an edit,
        // a part joining) places it from its transform as it is then.
        const auto& bs = static_cast<const BodyState&>(e);
        return bs.built && !bs.inWorld && bs.kinematic && !bs.shapeDirty && bs.parts.empty();
    }
    // While carried: its body brings it back when it is loose, placed where it is then.
    if (e.kind == Entry::Kind::Collider) {
        const auto& cs = static_cast<const ColliderState&>(e);
        return cs.carrier && e.transform->IsChildOf(*cs.carrier);
    }
    return false;
}

void WorldImpl::Bind(ColliderState& cs, BodyState* body, bool part) {
    if (cs.object) {
        // A solid leaving its place may have held something up.
        if (cs.object->hasContactResponse()) WakeAround(*cs.object);
        world.removeCollisionObject(cs.object.get());
        cs.object.reset();
        cs.shape.reset();
    }
    cs.carrier = nullptr;
    if (cs.body) std::erase(cs.body->triggers, &cs);
    if (cs.part && cs.body) {
        std::erase(cs.body->parts, &cs);
        MarkShapeDirty(*cs.body);
    }
    cs.body = body;
    cs.part = part;
    if (part) {
        auto& parts = body->parts;
        auto at = std::lower_bound(parts.begin(), parts.end(), cs.serial,
                                   [](const ColliderState* p, uint64_t s) { return p->serial < s; });
        parts.insert(at, &cs);
        MarkShapeDirty(*body);
        return;
    }
    const bool trigger = cs.isTrigger;
    cs.halfExtents = cs.box->WorldHalfExtents();
    cs.shape = MakeBox(cs.halfExtents);
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setCollisionShape(cs.shape.get());
    cs.object->setUserPointer(static_cast<Entry*>(&cs));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    cs.object->setCollisionFlags(flags);
    cs.object->setFriction(FRICTION);
    cs.object->setWorldTransform(MakePose(cs.box->WorldCenter(), cs.box->GetTransform().Rotation()));
    // Like Bullet's own static bodies, statics rest: they take part only when something awake meets
    // them. A trigger riding on a body must stay awake to notice what it passes.
    cs.object->setActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    int group = !trigger ? GROUP_STATIC : (body ? GROUP_BODY_TRIGGER : GROUP_STATIC_TRIGGER);
    if (body) {
        auto& triggers = body->triggers;
        triggers.insert(std::lower_bound(triggers.begin(), triggers.end(), cs.serial,
                                         [](const ColliderState* p, uint64_t s) { return p->serial < s; }),
                        &cs);
    }
    if ((cs.carrier = CarrierOf(cs))) return;
    world.addCollisionObject(cs.object.get(), group, MaskOf(group));
}

const Transform* WorldImpl::CarrierOf(const ColliderState& cs) const {
    if (originalOrder || !cs.body || !cs.isTrigger || cs.part || !cs.body->built || cs.body->inWorld)
        return nullptr;
    for (const auto& ks : controllers)
        if (cs.transform->IsChildOf(*ks->transform)) return ks->transform;
    return nullptr;
}

void WorldImpl::PlaceTriggers(BodyState& bs) {
    for (ColliderState* cs : bs.triggers)
        if ((CarrierOf(*cs) != nullptr) != (cs->carrier != nullptr)) {
            SyncCollider(*cs);
            Refollow(*cs);
        }
}

void WorldImpl::SyncBody(BodyState& bs) {
    Rigidbody& rb = *bs.rb;
    Transform& t = *bs.transform;
    const bool moved = t.ChangeCount() != bs.seenCount;
    bs.seenCount = t.ChangeCount();
    if (bs.partsMoved) {
        bs.partsMoved = false;
        if (bs.builtPoses.size() != bs.parts.size()) bs.shapeDirty = true;
        for (size_t i = 0; !bs.shapeDirty && i < bs.parts.size(); ++i)
            if (!(PartPoseOf(*bs.parts[i]->box, t) == bs.builtPoses[i])) bs.shapeDirty = true;
    }
    if (bs.shapeDirty || rb.isKinematic != bs.kinematic || !bs.built) {
        RebuildBody(bs);
        return;
    }
    ApplyBodySettings(bs);
    if (!moved || !bs.inWorld) return;
    btRigidBody& body = *bs.object;
    btTransform pose = BodyPoseOf(bs);
    body.setWorldTransform(pose);
    // A kinematic body keeps its previous pose as the start of this step's motion, which gives
    // it a velocity to push with; a dynamic one is simply put there.
    if (!bs.kinematic) {
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
    }
    world.updateSingleAabb(&body);
}

void WorldImpl::RebuildBody(BodyState& bs) {
    Rigidbody& rb = *bs.rb;
    btVector3 linear = ToBt(rb.velocity);
    btVector3 angular(0, 0, 0);
    if (bs.inWorld && !bs.kinematic && !rb.isKinematic && rb.velocity == bs.lastVelocity) {
        linear = bs.object->getLinearVelocity();
        angular = bs.object->getAngularVelocity();
    }
    if (bs.inWorld) {
        WakeAround(*bs.object);
        world.removeRigidBody(bs.object.get());
        bs.inWorld = false;
    }
    // The old shapes stay alive until the body holds the new one.
    auto oldCompound = std::move(bs.compound);
    auto oldBoxes = std::move(bs.boxes);
    BuildShape(bs, rb.GetTransform());
    if (!bs.object) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, bs.shape);
        info.m_friction = FRICTION;
        bs.object = std::make_unique<btRigidBody>(info);
        bs.object->setUserPointer(static_cast<Entry*>(&bs));
    } else {
        bs.object->setCollisionShape(bs.shape);
    }
    btRigidBody& body = *bs.object;
    int group = SetMotionKind(bs);
    if (bs.kinematic) {
        linear = angular = btVector3(0, 0, 0);
        rb.velocity = {};
    }
    body.updateInertiaTensor();
    btTransform pose = BodyPoseOf(bs);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    body.setInterpolationLinearVelocity(linear);
    body.setInterpolationAngularVelocity(angular);
    body.clearForces();
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // A carried brick is such a body: out of Bullet, it costs the step nothing.
    bs.inWorld = !(bs.kinematic && bs.parts.empty());
    if (bs.inWorld) world.addRigidBody(&body, group, MaskOf(group));
    bs.built = true;
    bs.shapeDirty = false;
    bs.wasActive = true;
    bs.useGravity = !rb.useGravity;  // forces the settings below to be applied
    bs.freezeRotation = !rb.freezeRotation;
    bs.drag = bs.angularDrag = -1;
    bs.lastVelocity = rb.velocity;
    ApplyBodySettings(bs);
    PlaceTriggers(bs);
}

void WorldImpl::ApplyBodySettings(BodyState& bs) {
    Rigidbody& rb = *bs.rb;
    btRigidBody& body = *bs.object;
    if (!bs.kinematic) {
        if (rb.mass != bs.mass) {
            float m = std::max(rb.mass.Get(), MIN_MASS);
            body.setMassProps(m, InertiaOf(bs, m));
            body.updateInertiaTensor();
            bs.mass = rb.mass;
            body.activate(true);
        }
        if (rb.velocity != bs.lastVelocity) {
            body.setLinearVelocity(ToBt(rb.velocity));
            bs.lastVelocity = rb.velocity;
            body.activate(true);
        }
    }
    if (rb.useGravity != bs.useGravity) {
        bs.useGravity = rb.useGravity;
        body.setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        if (!bs.kinematic) body.activate(true);
    }
    if (rb.freezeRotation != bs.freezeRotation) {
        bs.freezeRotation = rb.freezeRotation;
        body.setAngularFactor(rb.freezeRotation ? 0 : 1);
        if (rb.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (rb.drag != bs.drag || rb.angularDrag != bs.angularDrag) {
        bs.drag = rb.drag;
        bs.angularDrag = rb.angularDrag;
        body.setDamping(DampingOf(rb.drag), DampingOf(rb.angularDrag));
    }
}

void WorldImpl::ApplyForces() {
    // Each body's force is its own, so the order they are applied in changes nothing.
    for (BodyState* bs : forced) {
        bs->forced = false;
        Vec3& force = WorldAccess::PendingForce(*bs->rb);
        if (force == Vec3{}) continue;
        if (bs->inWorld && !bs->kinematic) {
            bs->object->applyCentralForce(ToBt(force));
            bs->object->activate(true);
        }
        force = {};
    }
    forced.clear();
}

void WorldImpl::WriteBack() {
    for (auto& bs : bodies) {
        if (!bs->inWorld || bs->kinematic) continue;
        btRigidBody& body = *bs->object;
        const bool active = body.isActive();
        // The step that puts a body to sleep still moved it: write that pose too.
        if (active || bs->wasActive) {
            Rigidbody& rb = *bs->rb;
            btTransform pose = body.getWorldTransform() * bs->comOffset.inverse();
            Transform& t = rb.GetTransform();
            const uint64_t before = t.ChangeCount();
            t.SetPosition(FromBt(pose.getOrigin()));
            t.SetRotation(FromBt(pose.getRotation()));
            // Our own write, not a move by the game: the body and its parts, placed as one, were
            // up to date and still are (everyone else still sees the count go up).
            const uint64_t written = t.ChangeCount() - before;
            bs->seenCount = t.ChangeCount();
            for (ColliderState* p : bs->parts)
                if (p->seenCount + written == p->transform->ChangeCount())
                    p->seenCount = p->transform->ChangeCount();
            rb.velocity = FromBt(body.getLinearVelocity());
            bs->lastVelocity = rb.velocity;
            bodyEdits.Seen(*bs);
        }
        bs->wasActive = active;
    }
}

void WorldImpl::BalanceStaticTree() {
    // Bullet's broadphase moves an object into its tree of resting ones two steps after it last
    // moved, one by one in the order they joined: a scene's worth at once makes that tree a hundred
    // levels deep, and every sweep and query of the runner walks it. A tree sorted top-down is a
    // dozen or so. A few at a time (a laid brick) are filed in as they come.
    if (originalOrder) return;
    btDbvt& resting = broadphase.m_sets[1];
    balancedLeaves = std::min(balancedLeaves, resting.m_leaves);
    if (resting.m_leaves < balancedLeaves + std::max(64, balancedLeaves / 4)) return;
    resting.optimizeTopDown();
    // Nothing is left for Bullet to sort bit by bit.
    broadphase.m_fixedleft = 0;
    balancedLeaves = resting.m_leaves;
}

void WorldImpl::WakeAround(const btCollisionObject& object) {
    if (!object.getBroadphaseHandle()) return;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    btVector3 margin(WAKE_MARGIN, WAKE_MARGIN, WAKE_MARGIN);
    Waker waker;
    broadphase.aabbTest(lo - margin, hi + margin, waker);
}

void WorldImpl::SyncController(ControllerState& ks) {
    CharacterController& cc = *ks.controller;
    Transform& t = *ks.transform;
    ks.seenCount = t.ChangeCount();

    // The capsule stays upright: radius scales with the wider horizontal axis, height with y.
    Vec3 s = Abs(t.LossyScale());
    float r = std::max(std::fabs(cc.radius) * std::max(s.x, s.z), MIN_RADIUS);
    float h = std::max(std::fabs(cc.height) * s.y, 2 * r);
    float skin = std::max(cc.skinWidth.Get(), MIN_SKIN);
    if (r != ks.radius || h != ks.height || skin != ks.skin) {
        ks.radius = r;
        ks.height = h;
        ks.skin = skin;
        float cylinder = h - 2 * r;
        auto shape = std::make_unique<btCapsuleShape>(r, cylinder);
        ks.sweepShape = std::make_unique<btCapsuleShape>(r + skin, cylinder);
        ks.probeShape = std::make_unique<btCapsuleShape>(r + skin + PROBE_MARGIN, cylinder);
        if (!ks.query) ks.query = std::make_unique<btCollisionObject>();
        ks.query->setCollisionShape(ks.sweepShape.get());
        if (!ks.object) {
            ks.object = std::make_unique<btCollisionObject>();
            ks.object->setUserPointer(static_cast<Entry*>(&ks));
            ks.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            ks.object->setFriction(FRICTION);
            ks.object->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            world.removeCollisionObject(ks.object.get());
        }
        ks.object->setCollisionShape(shape.get());
        ks.shape = std::move(shape);
        ks.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(cc.WorldCenter())));
        world.addCollisionObject(ks.object.get(), GROUP_CONTROLLER, MaskOf(GROUP_CONTROLLER));
    }
    ks.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(cc.WorldCenter())));
    world.updateSingleAabb(ks.object.get());
}

}  // namespace qb::detail
