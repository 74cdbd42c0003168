#include "platform/physics/physics_world.h"

#include <algorithm>
#include <iterator>

#include "platform/physics/detail/bullet_math.h"
#include "platform/physics/detail/world_state.h"

namespace qb {

namespace detail {

int MaskOf(int group) {
    switch (group) {
        case GROUP_STATIC:
            return GROUP_DYNAMIC | GROUP_BODY_TRIGGER;
        case GROUP_STATIC_TRIGGER:
            return GROUP_KINEMATIC | GROUP_DYNAMIC | GROUP_BODY_TRIGGER | GROUP_CONTROLLER;
        case GROUP_KINEMATIC:
            return GROUP_DYNAMIC | GROUP_STATIC_TRIGGER | GROUP_BODY_TRIGGER;
        case GROUP_DYNAMIC:
            return GROUP_STATIC | GROUP_STATIC_TRIGGER | GROUP_KINEMATIC | GROUP_DYNAMIC |
                   GROUP_BODY_TRIGGER | GROUP_CONTROLLER;
        case GROUP_BODY_TRIGGER:
            return GROUP_STATIC | GROUP_STATIC_TRIGGER | GROUP_KINEMATIC | GROUP_DYNAMIC |
                   GROUP_BODY_TRIGGER | GROUP_CONTROLLER;
        case GROUP_CONTROLLER:
            return GROUP_DYNAMIC | GROUP_STATIC_TRIGGER | GROUP_BODY_TRIGGER;
        default:
            return 0;
    }
}

namespace {
const Entry* EntryOfProxy(const btBroadphaseProxy* p) {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    return o ? static_cast<const Entry*>(o->getUserPointer()) : nullptr;
}

const BodyState* BodyOf(const Entry& e) {
    if (e.kind == Entry::Kind::Body) return static_cast<const BodyState*>(&e);
    if (e.kind == Entry::Kind::Collider) return static_cast<const ColliderState&>(e).body;
    return nullptr;
}

bool Within(const GameObject* o, const GameObject* root) {
    return o && root && o->GetTransform().IsChildOf(root->GetTransform());
}
}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // An installed overlap callback replaces Bullet's own group and mask test, so that test has to
    // be made here.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const Entry* a = EntryOfProxy(p0);
    const Entry* b = EntryOfProxy(p1);
    if (!a || !b) return true;
    const BodyState* ba = BodyOf(*a);
    // The null check matters: two colliders without a body would otherwise compare equal and never
    // pair. A match is a body meeting a trigger it carries, or two such triggers.
    if (ba && ba == BodyOf(*b)) return false;
    if (a->owner == b->owner) return false;
    // A controller carries what is below it: its capsule meets none of it.
    if (a->kind == Entry::Kind::Controller && Within(b->owner, a->owner)) return false;
    if (b->kind == Entry::Kind::Controller && Within(a->owner, b->owner)) return false;
    return true;
}

WorldImpl::WorldImpl(Engine& e) : engine(e) {
    world.setGravity(ToBt(gravity));
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // We refresh the bounds of what we move ourselves; Bullet need only refresh awake bodies.
    world.setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
    // Components normally leave first; whatever is left must leave Bullet before its objects die.
    for (auto& cs : colliders) {
        if (cs->object) world.removeCollisionObject(cs->object.get());
        WorldAccess::EntryOf(*cs->box) = nullptr;
    }
    for (auto& bs : bodies) {
        if (bs->inWorld) world.removeRigidBody(bs->object.get());
        WorldAccess::StateOf(*bs->rb) = nullptr;
    }
    for (auto& ks : controllers) {
        if (ks->object) world.removeCollisionObject(ks->object.get());
        WorldAccess::EntryOf(*ks->controller) = nullptr;
    }
    // The broadphase outlives the filter, a member of this part of the world.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
    if (changeReader) engine.Changes().Close(*changeReader);
}

// Finds the collider or controller behind a contact. A body's entry has no collider of its own, so
// a hit on one is resolved to a part, or to null if the index names none.
Entry* WorldImpl::EntryOfHit(const btCollisionObject* object, int child) const {
    auto* e = static_cast<Entry*>(object->getUserPointer());
    if (!e || e->kind != Entry::Kind::Body) return e;
    auto* bs = static_cast<BodyState*>(e);
    // A lone part is simulated as a bare box, so the child index says nothing about it. With more
    // parts, child i of the compound is parts[i].
    if (bs->parts.size() == 1) return bs->parts[0];
    if (child >= 0 && static_cast<size_t>(child) < bs->parts.size()) return bs->parts[child];
    return nullptr;
}

Collider* WorldImpl::LiveCollider(SlotId id) const {
    auto* c = dynamic_cast<Collider*>(engine.GetComponentById(id));
    return c && WorldAccess::EntryOf(*c) ? c : nullptr;
}

// Erasing keeps the remaining pairs sorted, as set_difference in DispatchTriggers needs. A
// collider added again gets a new serial, so an overlap it is still in counts as a new entry.
void WorldImpl::ForgetOverlaps(uint64_t serial) {
    std::erase_if(overlaps, [&](const Overlap& o) { return o.a == serial || o.b == serial; });
}

void SendToComponents(Engine& engine, GameObject& target, const std::function<void(Component&)>& hook) {
    // Hooks may add, disable or destroy components: walk a snapshot of ids.
    std::vector<SlotId> ids;
    ids.reserve(target.Components().size());
    for (auto& c : target.Components()) ids.push_back(c->Id());
    // Looking each id up just before its call skips components that an earlier hook destroyed or
    // disabled; ones added meanwhile miss this event.
    for (SlotId id : ids)
        if (Component* c = engine.GetComponentById(id); c && c->IsActiveAndEnabled()) hook(*c);
}

void WorldImpl::DispatchTriggers() {
    std::vector<Overlap> current;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (o0->hasContactResponse() && o1->hasContactResponse()) continue;
        // The broadphase pairs bounding boxes; only a penetrating contact point is an overlap.
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& cp = m->getContactPoint(j);
            if (cp.getDistance() >= 0) continue;
            Entry* e0 = EntryOfHit(o0, cp.m_index0);
            Entry* e1 = EntryOfHit(o1, cp.m_index1);
            if (!e0 || !e1 || e0 == e1) continue;
            if (e0->serial > e1->serial) std::swap(e0, e1);
            bool firstIsTrigger = e0->collider->isTrigger || !e1->collider->isTrigger;
            SlotId id0 = e0->collider->Id(), id1 = e1->collider->Id();
            current.push_back(
                {e0->serial, e1->serial, firstIsTrigger ? id0 : id1, firstIsTrigger ? id1 : id0});
        }
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());

    std::vector<Overlap> entered;
    std::set_difference(current.begin(), current.end(), overlaps.begin(), overlaps.end(),
                        std::back_inserter(entered));
    overlaps = std::move(current);

    for (const Overlap& o : entered) {
        // A hook of an earlier event may have taken either out of the world since the step.
        Collider* first = LiveCollider(o.first);
        Collider* second = LiveCollider(o.second);
        if (!first || !second) continue;
        SendToComponents(engine, first->GetGameObject(), [&](Component& c) { c.OnTriggerEnter(*second); });
        // Both hear of an entry that happened, even if the first's hook has switched one off.
        first = dynamic_cast<Collider*>(engine.GetComponentById(o.first));
        second = dynamic_cast<Collider*>(engine.GetComponentById(o.second));
        if (!first || !second) continue;
        SendToComponents(engine, second->GetGameObject(), [&](Component& c) { c.OnTriggerEnter(*first); });
    }
}

}  // namespace detail

using detail::WorldAccess;

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<detail::WorldImpl>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    return *engine.GetSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find(Engine& engine) {
    return engine.GetSystem<PhysicsWorld>();
}

void PhysicsWorld::FixedStep(float dt) {
    detail::WorldImpl& w = *impl_;
    // A world nothing has joined has nothing to simulate (menus, the boot scene).
    if (!w.changeReader) return;
    w.Sync();
    w.ApplyForces();
    // No sub-steps: the engine already runs one call per fixed step.
    w.world.stepSimulation(dt, 0, dt);
    w.WriteBack();
    w.DispatchTriggers();
    w.BalanceStaticTree();
}

void PhysicsWorld::SyncTransforms() {
    impl_->Sync();
}

void PhysicsWorld::Update() {
    impl_->CollectMoved();
}

Vec3 PhysicsWorld::Gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    detail::WorldImpl& w = *impl_;
    w.gravity = gravity;
    w.world.setGravity(detail::ToBt(gravity));
    for (auto& bs : w.bodies) {
        if (!bs->object) continue;
        // Bodies are flagged to ignore world gravity, so each must be given it directly, or zero
        // if it does not use gravity.
        bs->object->setGravity(bs->useGravity ? detail::ToBt(gravity) : btVector3(0, 0, 0));
        if (bs->inWorld && !bs->kinematic) bs->object->activate(true);
    }
}

void PhysicsWorld::KeepOriginalOrder() {
    impl_->originalOrder = true;
}

int PhysicsWorld::ObjectCount() const {
    return impl_->world.getNumCollisionObjects();
}

// --- Registration ------------------------------------------------------------------------------

void PhysicsWorld::Add(BoxCollider& c) {
    auto cs = std::make_unique<detail::ColliderState>();
    cs->box = &c;
    cs->collider = &c;
    cs->owner = &c.GetGameObject();
    cs->transform = &c.GetTransform();
    cs->serial = impl_->nextSerial++;
    WorldAccess::EntryOf(c) = cs.get();
    impl_->Track(*cs);
    impl_->colliders.push_back(std::move(cs));
}

void PhysicsWorld::Remove(BoxCollider& c) {
    detail::WorldImpl& w = *impl_;
    auto* cs = static_cast<detail::ColliderState*>(WorldAccess::EntryOf(c));
    if (!cs) return;
    if (cs->object) {
        if (!cs->isTrigger) w.WakeAround(*cs->object);
        w.world.removeCollisionObject(cs->object.get());
    }
    if (cs->part && cs->body) {
        std::erase(cs->body->parts, cs);
        w.MarkShapeDirty(*cs->body);
    }
    if (cs->body) std::erase(cs->body->triggers, cs);
    w.ForgetOverlaps(cs->serial);
    w.Untrack(*cs);
    WorldAccess::EntryOf(c) = nullptr;
    std::erase_if(w.colliders, [&](const auto& p) { return p.get() == cs; });
}

void PhysicsWorld::Add(Rigidbody& rb) {
    detail::WorldImpl& w = *impl_;
    auto bs = std::make_unique<detail::BodyState>();
    bs->rb = &rb;
    bs->owner = &rb.GetGameObject();
    bs->transform = &rb.GetTransform();
    bs->serial = w.nextSerial++;
    WorldAccess::StateOf(rb) = bs.get();
    w.Track(*bs);
    w.bodies.push_back(std::move(bs));
    // The colliders below may belong to this body now.
    for (BoxCollider* c : rb.GetGameObject().GetComponentsInChildren<BoxCollider>(true))
        if (auto* cs = static_cast<detail::ColliderState*>(WorldAccess::EntryOf(*c))) {
            // The next Sync searches upward again, so a collider with a nearer body keeps that
            // one.
            cs->needsBind = true;
            w.Queue(*cs);
        }
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    detail::WorldImpl& w = *impl_;
    detail::BodyState* bs = WorldAccess::StateOf(rb);
    if (!bs) return;
    if (bs->inWorld) {
        w.WakeAround(*bs->object);
        w.world.removeRigidBody(bs->object.get());
        bs->inWorld = false;
    }
    for (auto& cs : w.colliders) {
        if (cs->body != bs) continue;
        cs->body = nullptr;
        cs->part = false;
        // With body and part cleared, SyncCollider would see no change for a collider with no
        // other body above it, and a former part would be left without a Bullet object. The flag
        // forces Bind.
        cs->needsBind = true;
        w.Queue(*cs);
    }
    // No ForgetOverlaps here: overlap pairs carry the serials of colliders and controllers, not of
    // bodies.
    w.Untrack(*bs);
    WorldAccess::StateOf(rb) = nullptr;
    std::erase_if(w.bodies, [&](const auto& p) { return p.get() == bs; });
}

void PhysicsWorld::Add(CharacterController& cc) {
    detail::WorldImpl& w = *impl_;
    auto ks = std::make_unique<detail::ControllerState>();
    ks->controller = &cc;
    ks->collider = &cc;
    ks->owner = &cc.GetGameObject();
    ks->transform = &cc.GetTransform();
    ks->serial = w.nextSerial++;
    WorldAccess::EntryOf(cc) = ks.get();
    w.Track(*ks);
    w.controllers.push_back(std::move(ks));
}

void PhysicsWorld::Remove(CharacterController& cc) {
    detail::WorldImpl& w = *impl_;
    auto* ks = static_cast<detail::ControllerState*>(WorldAccess::EntryOf(cc));
    if (!ks) return;
    if (ks->object) {
        w.WakeAround(*ks->object);
        w.world.removeCollisionObject(ks->object.get());
    }
    w.ForgetOverlaps(ks->serial);
    w.Untrack(*ks);
    // What it carried goes back into Bullet at the next sync: nothing carries it now.
    for (auto& cs : w.colliders)
        if (cs->carrier == ks->transform) w.Queue(*cs);
    WorldAccess::EntryOf(cc) = nullptr;
    std::erase_if(w.controllers, [&](const auto& p) { return p.get() == ks; });
}

CollisionFlags PhysicsWorld::Move(CharacterController& cc, Vec3 displacement) {
    detail::WorldImpl& w = *impl_;
    auto* ks = static_cast<detail::ControllerState*>(WorldAccess::EntryOf(cc));
    if (!ks) {
        w.Sync();
        return CollisionFlags::None;
    }
    // Naming the mover holds back what sits below it, so the things it carries are not brought up
    // to date before the move.
    w.Sync(ks);
    return detail::MoveController(w, *ks, displacement);
}

}  // namespace qb
