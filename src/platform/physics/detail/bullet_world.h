#pragma once
// A Bullet dynamics world with the parts it is made of, made and unmade in the order they need: the
// physics layer's own (with LeanWorld), and the bare ones of its tests and benchmarks.
#include <btBulletDynamicsCommon.h>

namespace qb::detail {

template <class World = btDiscreteDynamicsWorld>
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace qb::detail
