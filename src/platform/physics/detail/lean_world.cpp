#include "platform/physics/detail/lean_world.h"

#include <algorithm>
#include <new>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace qb::detail {

namespace {

/// Never moved by the step and never woken: a static collider's own object (no rigid body), asleep.
/// Such an object stays so while in the world: what changes its kind takes it out and puts it back.
bool Resting(const btCollisionObject& o) {
    return !btRigidBody::upcast(&o) && (o.getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT) &&
           o.getActivationState() == ISLAND_SLEEPING;
}

/// Bullet's island pass, walking the world's list through `Walked()`.
class LeanIslands : public btSimulationIslandManager {
public:
    explicit LeanIslands(const LeanWorld& world) : world_(world) {}

    void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
        const btCollisionObjectArray& objects = colWorld->getCollisionObjectArray();
        int index = 0;
        for (int i : world_.Walked()) {
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, colWorld);
    }

    void storeIslandActivationState(btCollisionWorld* colWorld) override {
        const btCollisionObjectArray& objects = colWorld->getCollisionObjectArray();
        int index = 0;
        for (int i : world_.Walked()) {
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = i;
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    const LeanWorld& world_;
};

}  // namespace

LeanWorld::LeanWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // The base made its own island manager with Bullet's allocator and frees what it holds the
    // same way.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(LeanIslands), 16)) LeanIslands(*this);
}

void LeanWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    const int at = object->getWorldArrayIndex();
    const bool resting = Resting(*object);
    resting_.push_back(resting);
    if (!resting) {
        walked_.push_back(at);
        return;
    }
    // What the island pass would write into it at every step, written once.
    object->setIslandTag(-1);
    object->setCompanionId(-2);
    object->setHitFraction(1);
}

void LeanWorld::Forget(btCollisionObject& object) {
    const int at = object.getWorldArrayIndex();
    const int last = static_cast<int>(resting_.size()) - 1;
    if (at < 0 || at > last) return;  // not in this world: Bullet's removal looks and finds nothing
    if (!resting_[at]) walked_.erase(std::lower_bound(walked_.begin(), walked_.end(), at));
    if (at != last && !resting_[last]) {
        walked_.pop_back();  // the last place is the greatest
        walked_.insert(std::lower_bound(walked_.begin(), walked_.end(), at), at);
    }
    resting_[at] = resting_[last];
    resting_.pop_back();
}

void LeanWorld::removeCollisionObject(btCollisionObject* object) {
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        removeRigidBody(body);
        return;
    }
    Forget(*object);
    btCollisionWorld::removeCollisionObject(object);
}

void LeanWorld::removeRigidBody(btRigidBody* body) {
    Forget(*body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void LeanWorld::updateAabbs() {
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    for (int i : walked_)
        if (m_collisionObjects[i]->isActive()) updateSingleAabb(m_collisionObjects[i]);
}

void LeanWorld::saveKinematicState(btScalar timeStep) {
    for (int i : walked_) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    }
}

}  // namespace qb::detail
