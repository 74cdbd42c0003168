// One physics step of the engine layer beside a bare Bullet world with the same bodies: 600 static
// floor boxes, 100 dynamic crates kept awake, and a runner moved every step (the layer's character
// controller; in the bare world a kinematic capsule put along the same path). Prints the times
// and their ratio; the goal is a ratio of at most 1.15. The bare world runs twice: with Bullet's
// defaults, and tuned like the layer, so the ratio to the latter is the layer's own cost.
// Then the runner's course, with and without a stack of carried bricks (below).
//
//   cmake --preset release && cmake --build build/release -j8 --target physics_bench
//   build/release/physics_bench
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "repeated_args.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace {

constexpr int FLOOR_COLUMNS = 20, FLOOR_ROWS = 30;  // 600 static boxes of 1 x 1 x 1
constexpr int CRATE_COLUMNS = 10, CRATE_ROWS = 10;  // 100 dynamic boxes of 0.5
constexpr float CRATE = 0.5f;
constexpr float DT = qb::Time::fixedDeltaTime;
constexpr int WARM_UP_STEPS = 100;
// The runner's displacement per step: forward and its own pull down, as the game moves it.
constexpr qb::Vec3 RUN{0, -0.0625f, 0.05f};
constexpr float LANE_X = -6, LANE_START = 1, LANE_END = 28;
constexpr float CAPSULE_RADIUS = 0.5f, CAPSULE_HEIGHT = 2;

qb::Vec3 TileAt(int i) {
    return {i % FLOOR_COLUMNS - 9.5f, -0.5f, i / FLOOR_COLUMNS + 0.5f};
}
qb::Vec3 CrateAt(int i) {
    return {(i % CRATE_COLUMNS) * 0.8f + 1, CRATE / 2 + 0.01f, (i / CRATE_COLUMNS) * 0.8f + 8};
}

struct LayerScene {
    qb::Engine engine;
    qb::PhysicsWorld* world = nullptr;
    qb::CharacterController* runner = nullptr;
    std::vector<qb::Rigidbody*> crates;

    LayerScene() {
        for (int i = 0; i < FLOOR_COLUMNS * FLOOR_ROWS; ++i) {
            qb::GameObject& o = engine.CreateObject("Tile");
            o.GetTransform().SetPosition(TileAt(i));
            o.AddComponent<qb::BoxCollider>();
        }
        for (int i = 0; i < CRATE_COLUMNS * CRATE_ROWS; ++i) {
            qb::GameObject& o = engine.CreateObject("Crate");
            o.GetTransform().SetPosition(CrateAt(i));
            o.AddComponent<qb::BoxCollider>().size = {CRATE, CRATE, CRATE};
            crates.push_back(&o.AddComponent<qb::Rigidbody>());
        }
        qb::GameObject& r = engine.CreateObject("Runner");
        r.GetTransform().SetPosition({LANE_X, 0.1f, LANE_START});
        runner = &r.AddComponent<qb::CharacterController>();
        runner->center = {0, 1, 0};
        world = &qb::PhysicsWorld::Of(engine);
    }

    void Step() {
        qb::Transform& t = runner->GetTransform();
        if (t.Position().z > LANE_END) t.SetPosition({LANE_X, t.Position().y, LANE_START});
        runner->Move(RUN);
        for (qb::Rigidbody* c : crates) c->WakeUp();
        world->FixedStep(DT);
    }
};

struct BareScene : qb::detail::BulletWorld<> {
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> crates;
    btRigidBody* capsule = nullptr;
    btVector3 runner{LANE_X, 1.1f, LANE_START};

    btRigidBody* Add(std::unique_ptr<btCollisionShape> shape, float mass, btVector3 at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        shapes.push_back(std::move(shape));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    explicit BareScene(bool tuned = false) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // The layer refreshes the bounds of what it moves itself and lets Bullet refresh only awake
        // bodies; the tuned bare world does the same, the plain one keeps Bullet's default.
        world.setForceUpdateAllAabbs(!tuned);
        for (int i = 0; i < FLOOR_COLUMNS * FLOOR_ROWS; ++i) {
            qb::Vec3 p = TileAt(i);
            Add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), 0, btVector3(p.x, p.y, p.z));
        }
        for (int i = 0; i < CRATE_COLUMNS * CRATE_ROWS; ++i) {
            qb::Vec3 p = CrateAt(i);
            crates.push_back(Add(std::make_unique<btBoxShape>(btVector3(CRATE, CRATE, CRATE) * 0.5f), 1,
                                 btVector3(p.x, p.y, p.z)));
        }
        capsule = Add(std::make_unique<btCapsuleShape>(CAPSULE_RADIUS, CAPSULE_HEIGHT - 2 * CAPSULE_RADIUS),
                      0, runner);
        capsule->setCollisionFlags(capsule->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        capsule->setActivationState(DISABLE_DEACTIVATION);
    }

    void Step() {
        // The same lane as the layer's runner, without its collisions: the capsule is simply put there.
        runner += btVector3(0, 0, RUN.z);
        if (runner.z() > LANE_END) runner.setZ(LANE_START);
        capsule->setWorldTransform(btTransform(btQuaternion::getIdentity(), runner));
        for (btRigidBody* c : crates) c->activate(true);
        world.stepSimulation(DT, 0, DT);
    }
};

template <class Scene, class... Args>
void RunSteps(benchmark::State& state, Args... args) {
    auto scene = std::make_unique<Scene>(args...);
    for (int i = 0; i < WARM_UP_STEPS; ++i) scene->Step();
    for (auto _ : state) scene->Step();
}

void BM_LayerStep(benchmark::State& state) {
    RunSteps<LayerScene>(state);
}
void BM_BareBulletStep(benchmark::State& state) {
    RunSteps<BareScene>(state, false);
}
void BM_BareBulletTunedStep(benchmark::State& state) {
    RunSteps<BareScene>(state, true);
}

/// The controller's share of the layer's step: its move alone, in the same world.
void BM_LayerControllerMove(benchmark::State& state) {
    LayerScene scene;
    for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
    for (auto _ : state) {
        qb::Transform& t = scene.runner->GetTransform();
        if (t.Position().z > LANE_END) t.SetPosition({LANE_X, t.Position().y, LANE_START});
        scene.runner->Move(RUN);
    }
}

// The runner's course: a lane of floor tiles 3 wide, walked along by a controller that carries the
// game's brick stack on its back: child objects each with a trigger box and a kinematic body
// without gravity, as bricks are while carried. The goal: a move carrying 40 costs at most 1.2
// times one carrying none. The move with its fixed step is shown beside it: there the bricks'
// triggers are Bullet's to move and pair every step.
constexpr int COURSE_WIDTH = 3, COURSE_TILES = 600;
constexpr float COURSE_END = COURSE_TILES / COURSE_WIDTH - 2.0f;
constexpr float BRICK_RISE = 0.076874994f;
const qb::Vec3 BRICK{0.4f, 0.075f, 0.25f};

struct CourseScene {
    qb::Engine engine;
    qb::PhysicsWorld* world = nullptr;
    qb::CharacterController* runner = nullptr;

    explicit CourseScene(int bricks) {
        for (int i = 0; i < COURSE_TILES; ++i) {
            qb::GameObject& o = engine.CreateObject("Tile");
            o.GetTransform().SetPosition({i % COURSE_WIDTH - 1.0f, -0.5f, i / COURSE_WIDTH + 0.5f});
            o.AddComponent<qb::BoxCollider>();
        }
        qb::GameObject& r = engine.CreateObject("Runner");
        r.GetTransform().SetPosition({0, 0.1f, LANE_START});
        runner = &r.AddComponent<qb::CharacterController>();
        runner->center = {0, 1, 0};
        for (int i = 0; i < bricks; ++i) {
            qb::GameObject& b = engine.CreateObject("Brick", &r.GetTransform());
            b.GetTransform().SetLocalPosition({0, 0.9f + i * BRICK_RISE, -0.5f - CAPSULE_RADIUS * 0.5f});
            auto& box = b.AddComponent<qb::BoxCollider>();
            box.size = BRICK;
            box.isTrigger = true;
            auto& rb = b.AddComponent<qb::Rigidbody>();
            rb.isKinematic = true;
            rb.useGravity = false;
        }
        world = &qb::PhysicsWorld::Of(engine);
    }

    void Move() {
        qb::Transform& t = runner->GetTransform();
        if (t.Position().z > COURSE_END) t.SetPosition({0, t.Position().y, LANE_START});
        runner->Move(RUN);
    }
    void Step() {
        Move();
        world->FixedStep(DT);
    }
};

void BM_CourseStep(benchmark::State& state) {
    RunSteps<CourseScene>(state, static_cast<int>(state.range(0)));
}

void BM_CourseMove(benchmark::State& state) {
    CourseScene scene(static_cast<int>(state.range(0)));
    for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
    for (auto _ : state) scene.Move();
}

BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletTunedStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerControllerMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourseMove)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourseStep)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

/// The console report, remembering each benchmark's time (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            times[name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Repeated and interleaved by default, so that both figures see the same machine state.
    qb::RepeatedArgs args(argc, argv, 10);
    int count = args.Count();
    benchmark::Initialize(&count, args.Data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const char* name) {
        auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    double layer = time("BM_LayerStep"), bare = time("BM_BareBulletStep"),
           tuned = time("BM_BareBulletTunedStep");
    if (layer > 0 && bare > 0) {
        std::printf("layer step %.1f us, bare Bullet step %.1f us: ratio %.3f (goal <= 1.15)\n", layer, bare,
                    layer / bare);
    }
    if (layer > 0 && tuned > 0) {
        std::printf("layer step %.1f us, bare Bullet step tuned like the layer %.1f us: ratio %.3f\n", layer,
                    tuned, layer / tuned);
    }
    for (const char* course : {"BM_CourseMove", "BM_CourseStep"}) {
        double none = time((std::string(course) + "/0").c_str()),
               carrying = time((std::string(course) + "/40").c_str());
        if (none > 0 && carrying > 0) {
            std::printf("%s carrying 40 bricks %.1f us, none %.1f us: ratio %.3f%s\n", course + 3, carrying,
                        none, carrying / none,
                        std::string(course) == "BM_CourseMove" ? " (goal <= 1.2)" : "");
        }
    }
    benchmark::Shutdown();
    return 0;
}
