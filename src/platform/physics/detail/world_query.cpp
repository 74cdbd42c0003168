// Rays and box overlaps against the world, for game code that looks before it moves.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/detail/bullet_math.h"
#include "platform/physics/detail/world_state.h"
#include "platform/physics/physics_world.h"

namespace qb {

namespace detail {
namespace {

// Both masks are tested against an object's own group alone. The callbacks below override
// needsCollision, so the mask Bullet holds for the object plays no part in a query.
constexpr int SOLIDS = GROUP_STATIC | GROUP_KINEMATIC | GROUP_DYNAMIC | GROUP_CONTROLLER;
constexpr int TRIGGERS = GROUP_STATIC_TRIGGER | GROUP_BODY_TRIGGER;
// Bullet needs an end to a ray: an infinite distance stops here.
constexpr float FARTHEST = 1e6f;

struct Query {
    Query(const WorldImpl& world, const QueryFilter& filter)
        : w(world), groups(filter.triggers ? SOLIDS | TRIGGERS : SOLIDS) {
        // Only a transform is kept, because Resolve uses it to skip everything in the ignored
        // object's hierarchy. When the filter's reference yields no object, ignore stays null and
        // nothing is skipped.
        if (GameObject* o = filter.ignore.Get()) ignore = &o->GetTransform();
    }

    bool Considers(const btBroadphaseProxy* proxy) const { return proxy->m_collisionFilterGroup & groups; }
    /// The collider behind a hit, or null when the query does not see it.
    Entry* Resolve(const btCollisionObject* o, int child) const {
        Entry* e = w.EntryOfHit(o, child);
        // A body's entry has no collider, so a hit that leads only to a body is dropped here.
        // Callers may therefore use the collider of whatever this returns without a null check.
        if (!e || !e->collider || (ignore && e->transform->IsChildOf(*ignore))) return nullptr;
        return e;
    }

    const WorldImpl& w;
    int groups;
    const Transform* ignore = nullptr;
};

struct RayHit {
    Entry* entry;
    float fraction;
    btVector3 normal;
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(const Query& q, bool all) : query(q), every(all) {
        // Bullet's default cast against boxes is approximate: off by a centimetre at fifty units.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return query.Considers(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Entry* e = query.Resolve(r.m_collisionObject, child);
        if (!e) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({e, r.m_hitFraction, n.length2() > 0 ? n.normalized() : n});
        m_collisionObject = r.m_collisionObject;
        // Closest only: later candidates need only be tested up to this one.
        if (!every) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }

    const Query& query;
    bool every;
    std::vector<RayHit> hits;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const Query& q, const btCollisionObject& o) : query(q), self(o) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return query.Considers(proxy); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // As for triggers, touching is not overlapping.
        if (cp.getDistance() >= 0) return 0;
        const bool selfFirst = w0->getCollisionObject() == &self;
        const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
        if (Entry* e = query.Resolve(other->getCollisionObject(), selfFirst ? index1 : index0))
            found.push_back(e);
        return 0;
    }

    const Query& query;
    const btCollisionObject& self;
    std::vector<Entry*> found;
};

/// The hits of a ray, nearest first; ties (one surface of two colliders) by arrival.
std::vector<RayHit> CastRay(WorldImpl& w, Vec3 origin, Vec3 direction, float maxDistance,
                            const QueryFilter& filter, bool all, float& length, Vec3& along) {
    w.Sync();
    along = direction.Normalized();
    length = std::min(maxDistance, FARTHEST);
    if (along == Vec3{} || !(length > 0)) return {};
    Query q(w, filter);
    RayCallback cb(q, all);
    const btVector3 from = ToBt(origin), to = ToBt(origin + along * length);
    w.world.rayTest(from, to, cb);
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const RayHit& a, const RayHit& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.entry->serial < b.entry->serial;
    });
    return std::move(cb.hits);
}

RaycastHit ToHit(const RayHit& h, Vec3 origin, Vec3 along, float length) {
    RaycastHit hit;
    hit.collider = h.entry->collider;
    // The fraction counts along the shortened ray, so length must be the one CastRay gave back,
    // not the caller's maxDistance. With a length of 20, a fraction of 0.25 gives a distance of 5.
    hit.distance = h.fraction * length;
    hit.point = origin + along * hit.distance;
    hit.normal = FromBt(h.normal);
    return hit;
}

}  // namespace
}  // namespace detail

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           QueryFilter filter) {
    float length;
    Vec3 along;
    auto hits = detail::CastRay(*impl_, origin, direction, maxDistance, filter, false, length, along);
    if (hits.empty()) return false;
    hit = detail::ToHit(hits.front(), origin, along, length);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 QueryFilter filter) {
    float length;
    Vec3 along;
    std::vector<RaycastHit> out;
    for (const auto& h : detail::CastRay(*impl_, origin, direction, maxDistance, filter, true, length, along))
        out.push_back(detail::ToHit(h, origin, along, length));
    return out;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation,
                                                    QueryFilter filter) {
    detail::WorldImpl& w = *impl_;
    w.Sync();
    auto shape = detail::MakeBox(halfExtents);
    btCollisionObject box;
    box.setCollisionShape(shape.get());
    box.setWorldTransform(detail::MakePose(center, rotation.Normalized()));
    detail::Query q(w, filter);
    detail::OverlapCallback cb(q, box);
    w.world.contactTest(&box, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const detail::Entry* a, const detail::Entry* b) { return a->serial < b->serial; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    std::vector<Ref<Collider>> out;
    out.reserve(cb.found.size());
    for (const detail::Entry* e : cb.found) out.emplace_back(e->collider);
    return out;
}

}  // namespace qb
