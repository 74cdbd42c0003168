#pragma once
// Bullet's dynamics world, with its per-step walks over the world's objects cut down to those that
// take part in them. A static collider at rest does nothing in any of them (the bounds refresh skips
// it, the island pass only marks it "no island", the kinematic pass only looks at bodies), yet each
// walk visits every object: on a long course that was most of the step. This world keeps, in the
// world's own order, the places of the others and walks only those, doing for each exactly what
// Bullet does, and gives a resting static its island marks once, as it joins. So the step's results
// are Bullet's own, bit for bit, in the same order.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace qb::detail {

class LeanWorld : public btDiscreteDynamicsWorld {
public:
    LeanWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
              btCollisionConfiguration* config);
    LeanWorld(const LeanWorld&) = delete;
    LeanWorld& operator=(const LeanWorld&) = delete;

    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;
    void updateAabbs() override;

    /// Places in the world's object list of what the step walks, in the list's order.
    const std::vector<int>& Walked() const { return walked_; }

protected:
    void saveKinematicState(btScalar timeStep) override;

private:
    /// Bullet takes an object out by moving the last one into its place: the same here.
    void Forget(btCollisionObject& object);

    std::vector<int> walked_;       // sorted
    std::vector<uint8_t> resting_;  // by place in the object list: a static at rest
};

}  // namespace qb::detail
