// The lean world must step exactly as Bullet's own: the same calls on both, with resting statics
// among bodies that fall, are pushed, sleep and leave, give the same poses bit for bit.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/detail/lean_world.h"

namespace qb::detail {
namespace {

/// One Bullet world of either kind with its parts, and what was put into it.
template <class World>
struct Rig : BulletWorld<World> {
    using BulletWorld<World>::world;
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    ~Rig() {
        // The world reaches into what it still holds as it goes.
        for (auto& o : statics)
            if (o->getWorldArrayIndex() >= 0) world.removeCollisionObject(o.get());
        for (auto& b : bodies)
            if (b->getWorldArrayIndex() >= 0) world.removeRigidBody(b.get());
    }
    void AddStatic(btVector3 at, bool trigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&box);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        o->setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(o.get(), 1, 2 | 4);
        statics.push_back(std::move(o));
    }
    btRigidBody& AddBody(btVector3 at, bool kinematic) {
        btVector3 inertia(0, 0, 0);
        if (!kinematic) box.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : 1, nullptr, &box, inertia);
        auto b = std::make_unique<btRigidBody>(info);
        b->setWorldTransform(btTransform(btQuaternion(0.1f, 0.2f, 0, 1).normalized(), at));
        if (kinematic) {
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(b.get(), kinematic ? 4 : 2, 1 | 2 | 4);
        bodies.push_back(std::move(b));
        return *bodies.back();
    }
    void RemoveStatic(size_t i) { world.removeCollisionObject(statics[i].get()); }
    void RemoveBody(size_t i) { world.removeRigidBody(bodies[i].get()); }
};

/// Runs the same story on a world: statics and bodies joining in turns, a kinematic pusher, bodies
/// and statics leaving from the middle and the end of the world's list, steps between.
template <class World>
void Story(Rig<World>& r) {
    r.world.setForceUpdateAllAabbs(false);
    for (int i = 0; i < 12; ++i) {
        r.AddStatic(btVector3(i * 1.0f, -0.5f, 0), false);
        r.AddStatic(btVector3(i * 1.0f, 0.5f, 3), i % 3 == 0);
        r.AddBody(btVector3(i * 1.01f, 1.0f + i * 0.3f, 0.1f * i), false);
    }
    btRigidBody& pusher = r.AddBody(btVector3(-2, 0.6f, 0), true);
    for (int step = 0; step < 600; ++step) {
        btTransform t = pusher.getWorldTransform();
        if (step < 100) t.setOrigin(t.getOrigin() + btVector3(0.05f, 0, 0));
        pusher.setWorldTransform(t);
        if (step == 60) r.RemoveBody(3);    // from the middle: the last one takes its place
        if (step == 70) r.RemoveStatic(0);  // a static from the front
        if (step == 80) r.RemoveBody(11);
        if (step == 90) r.AddStatic(btVector3(5, 2, 0), false);
        if (step == 100) r.RemoveStatic(23);
        r.world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
    }
}

TEST(LeanWorld, StepsBitForBitAsBulletsOwnAndWalksNoRestingStatic) {
    Rig<btDiscreteDynamicsWorld> plain;
    Rig<LeanWorld> lean;
    Story(plain);
    Story(lean);
    ASSERT_EQ(plain.bodies.size(), lean.bodies.size());
    int asleep = 0;
    for (size_t i = 0; i < plain.bodies.size(); ++i) {
        const btTransform& a = plain.bodies[i]->getWorldTransform();
        const btTransform& b = lean.bodies[i]->getWorldTransform();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "body " << i;
        EXPECT_EQ(plain.bodies[i]->getActivationState(), lean.bodies[i]->getActivationState())
            << "body " << i;
        asleep += plain.bodies[i]->getActivationState() == ISLAND_SLEEPING;
    }
    // The story must have moved and settled something, or the comparison shows nothing.
    EXPECT_GT(asleep, 0);
    EXPECT_NE(plain.bodies[0]->getWorldTransform().getOrigin().y(), 1.0f);

    // What the step walks: every body still in the world, no resting static, in the list's order.
    const btCollisionObjectArray& objects = lean.world.getCollisionObjectArray();
    std::vector<const btCollisionObject*> walked;
    for (int i : lean.world.Walked()) walked.push_back(objects[i]);
    std::vector<const btCollisionObject*> bodies;
    for (int i = 0; i < objects.size(); ++i)
        if (btRigidBody::upcast(objects[i])) bodies.push_back(objects[i]);
    EXPECT_EQ(walked, bodies);
}

}  // namespace
}  // namespace qb::detail
