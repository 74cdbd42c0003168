// The character controller's move: collide-and-slide with Bullet convex sweeps.
//
//   1. recover from penetration in a few passes, each moving part of the depth;
//   2. up: rise by any upward part of the displacement;
//   3. side: sweep the horizontal part, sliding along what blocks it a few times;
//   4. down: come down by the downward part, stopping on walkable ground;
//   5. when something too steep blocked the side pass, walk again from the start stepping up:
//      rise by the step offset as well, and come down by it as well, standing on walkable ground
//      or on the edge of a step no higher than the step offset; the step is kept only if it met
//      no slope steeper than the limit and got farther;
//   6. probe with a slightly grown capsule for everything touched, then report each collider once.
//
// All sweeps use the capsule grown by the skin width, so the real capsule keeps that gap.
#include <algorithm>
#include <cmath>

#include "platform/core/float_math.h"
#include "platform/physics/detail/bullet_math.h"
#include "platform/physics/detail/world_state.h"

namespace qb::detail {

namespace {
constexpr float CONTACT_OFFSET = 0.001f;  // stop this short of every sweep hit
constexpr float MIN_MOVE = 1e-5f;
constexpr int SLIDE_ITERATIONS = 5;
constexpr int RECOVER_PASSES = 4;
constexpr float RECOVER_SHARE = 0.8f;
constexpr float RECOVER_TOLERANCE = 1e-4f;
constexpr float GRAZING = 1e-3f;      // hits this close to parallel to the motion do not block it
constexpr float SIDE_NORMAL = 0.05f;  // |normal.y| below this: a contact on the capsule's side
// Where to look for the ground behind an edge: this far past it, from this far above to below.
constexpr float EDGE_PROBE_INSET = 0.01f;
constexpr float EDGE_PROBE_REACH = 0.05f;

const btVector3 UP(0, 1, 0);

btTransform At(const btVector3& p) {
    return btTransform(btQuaternion::getIdentity(), p);
}

struct Touch {
    SlotId collider;  // looked up in the world's own engine
    btVector3 point, normal;
    float travelled;
};

struct Hit {
    bool hit = false;
    float fraction = 1;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    Collider* collider = nullptr;
};

struct ContactPoint {
    Collider* collider;
    btVector3 point, normal;  // normal points away from the other surface, toward the capsule
    float distance;
};

class Motion {
public:
    Motion(WorldImpl& w, ControllerState& ks)
        : w_(w),
          ks_(ks),
          cc_(*ks.controller),
          root_(cc_.GetTransform()),
          cosSlope_(Cos(Clamp(cc_.slopeLimit, 0, 90) * DEG2RAD)),
          pos_(ToBt(cc_.WorldCenter())) {}

    const btVector3& Position() const { return pos_; }
    const std::vector<Touch>& Touches() const { return touches_; }
    CollisionFlags Flags() const { return flags_; }

    /// Whether a collision object of the given groups can block or touch this controller.
    bool Considers(const btBroadphaseProxy* proxy, int groups = CONTROLLER_BLOCKERS) const {
        if (!(proxy->m_collisionFilterGroup & groups)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* e = static_cast<const Entry*>(o->getUserPointer());
        return e && e != &ks_ && !Carried(e->owner);
    }
    /// The collider behind a hit, or null when this controller ignores it.
    Collider* Resolve(const btCollisionObject* o, int child) const {
        Entry* e = w_.EntryOfHit(o, child);
        return e && !Carried(e->owner) ? e->collider : nullptr;
    }

    /// Where the move stands, to go back to.
    struct State {
        btVector3 pos;
        std::vector<Touch> touches;
        CollisionFlags flags;
        float travelled;
    };
    State Save() const { return {pos_, touches_, flags_, travelled_}; }
    void Restore(const State& s) {
        pos_ = s.pos;
        touches_ = s.touches;
        flags_ = s.flags;
        travelled_ = s.travelled;
    }

    void Recover();
    /// Returns false when the walk was blocked by something it could not walk up, or, with a
    /// step, when it met a slope too steep to stand on.
    bool Walk(const btVector3& side, float dy, float step);
    void Probe();

private:
    // The controller's own object and everything below it (its carried things) never block it.
    bool Carried(const GameObject* o) const { return o && o->GetTransform().IsChildOf(root_); }

    Hit Sweep(const btVector3& motion) const;
    float SweepMove(const btVector3& motion, Hit& hit, CollisionFlags part);
    std::vector<ContactPoint> Contacts(btCapsuleShape& shape, int groups = CONTROLLER_BLOCKERS) const;
    void Record(Collider* c, const btVector3& point, const btVector3& normal, CollisionFlags part);
    // Steep: it met a surface too steep to stand on, wherever it ended.
    enum class Landing { Nothing, Walkable, Steep };
    /// Returns false when something too steep to walk up stopped part of the motion.
    bool Slide(const btVector3& motion);
    Landing Fall(float distance, float stepTop);
    bool WalkableBehind(const Hit& hit) const;

    WorldImpl& w_;
    ControllerState& ks_;
    CharacterController& cc_;
    const Transform& root_;
    float cosSlope_;
    btVector3 pos_;
    float travelled_ = 0;
    CollisionFlags flags_ = CollisionFlags::None;
    std::vector<Touch> touches_;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const Motion& m, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), motion(m), direction((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return motion.Considers(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Sliding along or leaving a surface already touched is not a hit.
        if (n.dot(direction) > -GRAZING) return m_closestHitFraction;
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = motion.Resolve(r.m_hitCollisionObject, child);
        if (!c) return m_closestHitFraction;
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const Motion& motion;
    btVector3 direction;
    Collider* collider = nullptr;
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const Motion& m, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), motion(m) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return motion.Considers(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        if (!motion.Resolve(r.m_collisionObject, child)) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const Motion& motion;
};

struct ContactCallback : btCollisionWorld::ContactResultCallback {
    ContactCallback(const Motion& m, const btCollisionObject& q, int g) : motion(m), query(q), groups(g) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return motion.Considers(proxy, groups); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const bool usFirst = w0->getCollisionObject() == &query;
        const btCollisionObjectWrapper* other = usFirst ? w1 : w0;
        Collider* c = motion.Resolve(other->getCollisionObject(), usFirst ? index1 : index0);
        if (!c) return 0;
        btVector3 n = usFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        btVector3 p = usFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        points.push_back({c, p, n, cp.getDistance()});
        return 0;
    }

    const Motion& motion;
    const btCollisionObject& query;
    int groups;
    std::vector<ContactPoint> points;
};

Hit Motion::Sweep(const btVector3& motion) const {
    btVector3 to = pos_ + motion;
    SweepCallback cb(*this, pos_, to);
    w_.world.convexSweepTest(ks_.sweepShape.get(), At(pos_), At(to), cb);
    Hit h;
    if (!cb.hasHit() || !cb.collider) return h;
    h.hit = true;
    h.fraction = cb.m_closestHitFraction;
    h.normal = cb.m_hitNormalWorld.normalized();
    h.point = cb.m_hitPointWorld;
    h.collider = cb.collider;
    return h;
}

float Motion::SweepMove(const btVector3& motion, Hit& hit, CollisionFlags part) {
    hit = {};
    float length = motion.length();
    if (length < MIN_MOVE) return 1;
    hit = Sweep(motion);
    if (!hit.hit) {
        pos_ += motion;
        travelled_ += length;
        return 1;
    }
    float distance = std::max(0.0f, hit.fraction * length - CONTACT_OFFSET);
    pos_ += motion * (distance / length);
    travelled_ += distance;
    // Walking onto walkable ground is not bumping into something.
    if (part == CollisionFlags::Sides && hit.normal.y() >= cosSlope_) part = CollisionFlags::Below;
    Record(hit.collider, hit.point, hit.normal, part);
    return distance / length;
}

std::vector<ContactPoint> Motion::Contacts(btCapsuleShape& shape, int groups) const {
    btCollisionObject& q = *ks_.query;
    q.setCollisionShape(&shape);
    q.setWorldTransform(At(pos_));
    ContactCallback cb(*this, q, groups);
    w_.world.contactTest(&q, cb);
    return std::move(cb.points);
}

void Motion::Record(Collider* c, const btVector3& point, const btVector3& normal, CollisionFlags part) {
    flags_ |= part;
    for (const Touch& t : touches_)
        if (t.collider == c->Id()) return;
    touches_.push_back({c->Id(), point, normal, travelled_});
}

void Motion::Recover() {
    for (int pass = 0; pass < RECOVER_PASSES; ++pass) {
        // Loose bodies lying against the capsule do not shove it; only what is fixed or driven does.
        std::vector<ContactPoint> points =
            Contacts(*ks_.sweepShape, GROUP_STATIC | GROUP_KINEMATIC | GROUP_CONTROLLER);
        std::erase_if(points, [](const ContactPoint& p) { return p.distance > -RECOVER_TOLERANCE; });
        if (points.empty()) return;
        // Deepest first; each later push counts what the earlier ones already did along its normal.
        std::stable_sort(points.begin(), points.end(), [](const ContactPoint& a, const ContactPoint& b) {
            return a.distance < b.distance;
        });
        btVector3 push(0, 0, 0);
        for (const ContactPoint& p : points) {
            float remaining = -p.distance - push.dot(p.normal);
            if (remaining > 0) push += p.normal * (remaining * RECOVER_SHARE);
        }
        if (push.length2() < MIN_MOVE * MIN_MOVE) return;
        pos_ += push;
    }
}

bool Motion::Slide(const btVector3& motion) {
    btVector3 remaining = motion;
    btVector3 previous(0, 0, 0);
    bool free = true;
    for (int i = 0; i < SLIDE_ITERATIONS && remaining.length2() > MIN_MOVE * MIN_MOVE; ++i) {
        Hit hit;
        float done = SweepMove(remaining, hit, CollisionFlags::Sides);
        if (!hit.hit) break;
        btVector3 n = hit.normal;
        btVector3 rest = remaining * (1 - done);
        btVector3 slid;
        if (n.y() >= cosSlope_) {
            // Walkable: go on up it with the whole horizontal motion, as a step would.
            slid = btVector3(rest.x(), -(n.x() * rest.x() + n.z() * rest.z()) / n.y(), rest.z());
        } else {
            // Too steep to walk up: a wall, whose slope must not lift the capsule.
            free = false;
            n.setY(0);
            if (n.length2() < 1e-6f) break;
            n.normalize();
            slid = rest - n * rest.dot(n);
        }
        // In a corner of two surfaces, follow the crease between them.
        if (previous.length2() > 0 && slid.dot(previous) < 0) {
            btVector3 crease = previous.cross(n);
            if (crease.length2() < 1e-6f) break;
            crease.normalize();
            slid = crease * crease.dot(rest);
        }
        if (slid.dot(motion) <= 0) break;
        remaining = slid;
        previous = n;
    }
    return free;
}

Motion::Landing Motion::Fall(float distance, float stepTop) {
    btVector3 remaining(0, -distance, 0);
    bool steep = false;
    for (int i = 0; i < SLIDE_ITERATIONS && remaining.length2() > MIN_MOVE * MIN_MOVE; ++i) {
        Hit hit;
        float done = SweepMove(remaining, hit, CollisionFlags::Below);
        if (!hit.hit) break;
        if (hit.normal.y() >= cosSlope_) return steep ? Landing::Steep : Landing::Walkable;
        // The rounded bottom meets the edge of a step at a steep angle; what counts is the ground
        // behind the edge, and that the edge is no higher than a step may be.
        if (hit.point.y() <= stepTop && WalkableBehind(hit))
            return steep ? Landing::Steep : Landing::Walkable;
        // Too steep to stand on: slide down along it.
        steep = true;
        btVector3 rest = remaining * (1 - done);
        btVector3 slid = rest - hit.normal * rest.dot(hit.normal);
        if (slid.y() > -MIN_MOVE) break;
        remaining = slid;
    }
    return steep ? Landing::Steep : Landing::Nothing;
}

bool Motion::WalkableBehind(const Hit& hit) const {
    btVector3 into(-hit.normal.x(), 0, -hit.normal.z());
    if (into.length2() < 1e-8f) return false;
    into.normalize();
    btVector3 above = hit.point + into * EDGE_PROBE_INSET + UP * EDGE_PROBE_REACH;
    btVector3 below = hit.point + into * EDGE_PROBE_INSET - UP * EDGE_PROBE_REACH;
    RayCallback cb(*this, above, below);
    w_.world.rayTest(above, below, cb);
    return cb.hasHit() && cb.m_hitNormalWorld.normalized().y() >= cosSlope_;
}

bool Motion::Walk(const btVector3& side, float dy, float step) {
    const float up = std::max(dy, 0.0f);
    // The highest edge this walk may stand on: a step above where the (grown) capsule stood.
    const float stepTop =
        pos_.y() - ks_.sweepShape->getHalfHeight() - ks_.sweepShape->getRadius() + step + CONTACT_OFFSET;
    Hit hit;
    float rise = up + step;
    float risen = rise * SweepMove(UP * rise, hit, CollisionFlags::Above);
    float stepped = std::max(0.0f, risen - up);
    bool free = Slide(side);
    Landing landing = Fall(stepped + std::max(-dy, 0.0f), stepTop);
    return step > 0 ? landing != Landing::Steep : free;
}

void Motion::Probe() {
    for (const ContactPoint& p : Contacts(*ks_.probeShape)) {
        if (p.distance >= 0) continue;
        // What only touches is placed by where it meets the capsule: bottom, top or side.
        CollisionFlags part = p.normal.y() > SIDE_NORMAL    ? CollisionFlags::Below
                              : p.normal.y() < -SIDE_NORMAL ? CollisionFlags::Above
                                                            : CollisionFlags::Sides;
        Record(p.collider, p.point, p.normal, part);
    }
}

}  // namespace

CollisionFlags MoveController(WorldImpl& w, ControllerState& ks, Vec3 displacement) {
    CharacterController& cc = *ks.controller;
    Motion m(w, ks);
    const btVector3 start = m.Position();
    m.Recover();

    // Walk flat; only when that is blocked, try again stepping up, and keep the step if it landed
    // on walkable ground and got farther.
    btVector3 side(displacement.x, 0, displacement.z);
    const bool climbs = side.length2() > MIN_MOVE * MIN_MOVE && displacement.y <= 0 && cc.stepOffset > 0;
    const Motion::State before = climbs ? m.Save() : Motion::State{};
    if (!m.Walk(side, displacement.y, 0) && climbs) {
        const Motion::State flat = m.Save();
        m.Restore(before);
        const bool landed = m.Walk(side, displacement.y, cc.stepOffset);
        const btVector3 along = side.normalized();
        if (!landed ||
            (m.Position() - before.pos).dot(along) <= (flat.pos - before.pos).dot(along) + MIN_MOVE)
            m.Restore(flat);
    }
    m.Probe();

    // The transform follows the capsule; its object's rigid body and the world copy follow at sync.
    Transform& t = cc.GetTransform();
    t.SetPosition(t.Position() + FromBt(m.Position() - start));
    ks.seenCount = t.ChangeCount();
    ks.object->setWorldTransform(At(m.Position()));
    w.world.updateSingleAabb(ks.object.get());

    const CollisionFlags flags = m.Flags();
    WorldAccess::Flags(cc) = flags;

    const SlotId self = cc.Id();
    Vec3 direction = displacement.Normalized();
    for (const Touch& touch : m.Touches()) {
        // A hook of an earlier touch may have taken either out of the world.
        Collider* other = w.LiveCollider(touch.collider);
        auto* me = dynamic_cast<CharacterController*>(w.engine.GetComponentById(self));
        if (!me || !other) continue;
        ControllerHit hit;
        hit.controller = me;
        hit.collider = other;
        hit.point = FromBt(touch.point);
        hit.normal = FromBt(touch.normal);
        hit.moveDirection = direction;
        hit.moveLength = touch.travelled;
        SendToComponents(w.engine, me->GetGameObject(),
                         [&](Component& c) { c.OnControllerColliderHit(hit); });
    }
    return flags;
}

}  // namespace qb::detail
