// A whole running-level frame: the game manager, the runner with its camera rig, the HUD and the
// sound player, on a course of static tiles (1 x 0.2 x 1, three abreast in rows along +z), with the
// runner running down it. The device's country is outside the consent list, so the tap starts the
// level; every case fails unless the runner covered the distance its frames should take it, carried
// the bricks it was given and, with crates, kept them awake.
//
// Cases: just running; a finger holding the floor button with bricks to lay (the pointer-over-
// interface test runs every frame); 100 awake dynamic boxes resting on the course; and the growth
// cases, each printed as its ratio to the plain run at the end: the course 3 and 10 times as long,
// 10 to 200 carried bricks, 10,000 extra static colliders beside the course. And the floor under
// the plain run, built from its own level in the same run (BM_Floor), with the ratio of the two.
//
//   cmake --preset release && cmake --build build/release -j8 --target runner_bench
//   build/release/runner_bench                      # 5 repetitions, medians and ratios
//   build/release/runner_bench --benchmark_repetitions=1   # one run of each, as CI does
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "checked_reporter.h"
#include "repeated_args.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "game/register.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/app/headless.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/layout.h"
#include "runner/main_character.h"

namespace qb {
namespace {

using json = nlohmann::json;

constexpr int FRAMES = 600;
constexpr int CRATES = 100;

/// What a case puts on the course beyond the plain run.
struct Setup {
    int rows = 200;       // rows of three tiles
    bool crates = false;  // 100 dynamic boxes beside the runner's lane
    int bricks = 0;       // carried from the start
    int extraStatic = 0;  // static colliders without renderers, far below the course
};

json Box(const std::string& name, Vec3 p, Vec3 s, bool dynamic = false, bool rendered = true) {
    json components = json::array({{{"type", "BoxCollider"}}});
    if (rendered) components.push_back({{"type", "MeshRenderer"}, {"mesh", "Cube"}});
    if (dynamic) components.push_back({{"type", "Rigidbody"}, {"mass", 1}});
    return {{"name", name},
            {"position", {p.x, p.y, p.z}},
            {"scale", {s.x, s.y, s.z}},
            {"components", components}};
}

std::string LevelScene(const Setup& setup) {
    json course = json::array();
    for (int row = 0; row < setup.rows; ++row)
        for (int col = 0; col < 3; ++col)
            course.push_back(Box("Tile", {col - 1.0f, -0.1f, row - 2.0f}, {1, 0.2f, 1}));
    if (setup.crates)
        for (int i = 0; i < CRATES; ++i)
            course.push_back(
                Box("Crate", {(i % 2) * 2.0f - 1.0f, 0.16f, 8.0f + i * 0.9f}, {0.3f, 0.3f, 0.3f}, true));
    // A grid of static boxes far under the course, apart from each other: nothing ever meets them.
    for (int i = 0; i < setup.extraStatic; ++i)
        course.push_back(
            Box("Static", {(i % 100) * 3.0f - 150, -60, (i / 100) * 3.0f}, {1, 1, 1}, false, false));
    // A coin every few metres: each is saved the moment it is collected.
    for (int i = 0; i < 40; ++i)
        course.push_back({{"name", "diamond" + std::to_string(i)},
                          {"position", {0, 0.5f, 3.0f + i * 4.0f}},
                          {"components", json::array({{{"type", "BoxCollider"}, {"isTrigger", true}},
                                                      {{"type", "MeshRenderer"}, {"mesh", "Cube"}}})}});
    course.push_back({{"name", "FinishLine"},
                      {"position", {0, 0.5f, setup.rows * 2.0f}},
                      {"components", json::array({{{"type", "BoxCollider"}, {"isTrigger", true}}})}});
    json scene = {
        {"objects",
         {{{"name", "Course"}, {"children", course}},
          {{"prefab", "Prefabs/Runner"},
           {"name", "Runner"},
           {"overrides",
            {{"Character",
              {{"components",
                {{"MainCharacter", {{"finishLine", "Course/FinishLine"}, {"cam", "CameraRig"}}}}}}}}}},
          {{"prefab", "Prefabs/CameraRig"}, {"name", "CameraRig"}},
          {{"prefab", "Prefabs/AudioEffects"}},
          {{"prefab", "Prefabs/HUD"}}}}};
    return scene.dump();
}

/// A level opened through the game manager and started with a tap, as the game plays it.
struct RunningLevel {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessDriver> driver;
    ScriptedInput* input = nullptr;
    std::vector<Rigidbody*> crates;

    explicit RunningLevel(const Setup& setup) {
        RegisterGameComponents();
        Log::SetQuiet(true);
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("quenbrook-runner-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir / "Scenes");
        std::filesystem::create_directories(dir / "data");
        const std::string scene = LevelScene(setup);
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            std::ofstream(dir / "Scenes" / ("Level" + std::to_string(i) + ".json")) << scene;
        EngineConfig config;
        config.resourceDir = QB_BENCH_RESOURCE_DIR;
        config.device.dataDir = dir / "data";
        // Outside the consent list: without a country the consent window would take the tap.
        config.device.country = "USA";
        engine = std::make_unique<Engine>(std::move(config));
        engine->AddResourceOverlay(dir);
        input = dynamic_cast<ScriptedInput*>(engine->GetInputSource());
        driver = std::make_unique<HeadlessDriver>(*engine);
        engine->LoadSceneNow("Boot");
        driver->Step(3);
        Tap("TapToPlayButton");
        driver->Step(30);
        if (MainCharacter* runner = MainCharacter::Instance())
            for (int i = 0; i < setup.bricks; ++i) runner->AddBrick();
        if (GameObject* course = engine->Find("Course"))
            for (Transform* t : course->GetTransform().Children())
                if (auto* rb = t->GetGameObject().GetComponent<Rigidbody>()) crates.push_back(rb);
        driver->Step();
    }
    ~RunningLevel() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Vec2 CentreOf(const std::string& name) {
        GameObject* o = engine->Find(name);
        auto rect = o ? UiScreenRect(*o) : std::nullopt;
        return rect ? rect->Center() : Vec2{};
    }
    void Tap(const std::string& name) {
        input->TouchDown(CentreOf(name));
        driver->Step();
        input->TouchUp();
        driver->Step();
    }
    static int Carried() {
        MainCharacter* runner = MainCharacter::Instance();
        return runner ? runner->picked : 0;
    }
    static float RunnerZ() {
        MainCharacter* runner = MainCharacter::Instance();
        return runner ? runner->GetTransform().Position().z : 0;
    }
};

/// Times FRAMES frames and fails the case unless the level ran as the case intends.
/// `laying`: the bricks go down as floor, so fewer are carried at the end than at the start.
void RunFrames(benchmark::State& state, RunningLevel& level, const Setup& setup, bool laying = false) {
    const float startZ = RunningLevel::RunnerZ();
    const int startBricks = RunningLevel::Carried();
    if (startBricks < setup.bricks) {
        state.SkipWithError(
            ("carries " + std::to_string(startBricks) + " bricks, not " + std::to_string(setup.bricks))
                .c_str());
        return;
    }
    double slowest = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Crates left alone fall asleep within a second; the case is about awake ones.
        for (Rigidbody* crate : level.crates) crate->WakeUp();
        level.driver->Step();
        slowest = std::max(
            slowest,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    const float covered = RunningLevel::RunnerZ() - startZ;
    const int carried = RunningLevel::Carried();
    int awake = 0;
    for (Rigidbody* crate : level.crates) awake += crate->IsSleeping() ? 0 : 1;
    state.counters["metres"] = covered;
    state.counters["bricks"] = carried;
    state.counters["slowest_us"] = slowest;
    if (setup.crates) state.counters["awake"] = awake;
    // At the walk speed of 3 m/s the frames cover 30 m; a paused or stuck level covers none.
    const float expected = FRAMES / 60.0f * 3.0f;
    if (!(covered > expected * 0.8f))
        state.SkipWithError(("the level did not run: the runner covered " + std::to_string(covered) +
                             " m of " + std::to_string(expected))
                                .c_str());
    else if (!laying && carried < setup.bricks)
        state.SkipWithError(
            ("carries " + std::to_string(carried) + " bricks at the end, not " + std::to_string(setup.bricks))
                .c_str());
    else if (laying && carried >= startBricks)
        state.SkipWithError("holding the floor button laid no brick");
    else if (setup.crates && awake != static_cast<int>(level.crates.size()))
        state.SkipWithError(("only " + std::to_string(awake) + " of " + std::to_string(level.crates.size()) +
                             " crates are awake")
                                .c_str());
    else if (setup.crates && level.crates.size() != CRATES)
        state.SkipWithError("the crates are missing");
}

void BM_RunningFrame(benchmark::State& state) {
    Setup setup;
    RunningLevel level(setup);
    RunFrames(state, level, setup);
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES);

void BM_RunningFrameHoldingFloor(benchmark::State& state) {
    Setup setup;
    setup.bricks = 100;
    RunningLevel level(setup);
    level.input->TouchDown(level.CentreOf("FloorButton"));
    RunFrames(state, level, setup, true);
}
BENCHMARK(BM_RunningFrameHoldingFloor)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES);

void BM_RunningFrameWithCrates(benchmark::State& state) {
    Setup setup;
    setup.crates = true;
    RunningLevel level(setup);
    RunFrames(state, level, setup);
}
BENCHMARK(BM_RunningFrameWithCrates)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES);

/// Stands in for an updating component in the floor's plain loop.
struct Ticker {
    virtual ~Ticker() = default;
    virtual void Update() { ++ticks; }
    int ticks = 0;
};

/// The floor under the running frame, built from the plain run's level in the same run: bare Bullet
/// with the level's colliders as they stand (a static box each, triggers without contact response,
/// the runner's capsule kinematic), stepped as often as the engine steps, one capsule sweep and one
/// contact test of the capsule a frame, and a plain loop of virtual calls as long as the level's
/// updating components.
struct Floor : qb::detail::BulletWorld<> {
    static constexpr int SOLID = 1, MOVING = 2, TRIGGER = 4;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::unique_ptr<btCapsuleShape> capsuleShape;
    btCollisionObject* capsule = nullptr;
    std::vector<std::unique_ptr<Ticker>> tickers;
    btVector3 at;
    float accumulator = 0;

    explicit Floor(Engine& engine) {
        world.setForceUpdateAllAabbs(false);
        for (GameObject* root : engine.RootObjects())
            for (BoxCollider* box : root->GetComponentsInChildren<BoxCollider>()) {
                if (!box->IsActiveAndEnabled()) continue;
                const Vec3 h = box->WorldHalfExtents(), c = box->WorldCenter();
                auto shape = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
                shape->setMargin(std::min(shape->getMargin(), 0.005f));
                auto o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(shape.get());
                o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
                int flags = btCollisionObject::CF_STATIC_OBJECT;
                if (box->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
                o->setCollisionFlags(flags);
                o->setActivationState(ISLAND_SLEEPING);
                // As in the layer, the capsule pairs with triggers only; it finds solids by its tests.
                if (box->isTrigger)
                    world.addCollisionObject(o.get(), TRIGGER, MOVING);
                else
                    world.addCollisionObject(o.get(), SOLID, 0);
                shapes.push_back(std::move(shape));
                objects.push_back(std::move(o));
            }
        const CharacterController* cc =
            MainCharacter::Instance() ? &*MainCharacter::Instance()->controller : nullptr;
        const float radius = cc ? cc->radius : 0.25f, height = cc ? cc->height : 1.0f;
        const Vec3 centre = cc ? cc->WorldCenter() : Vec3{0, 0.5f, 0};
        // The layer's capsule keeps its skin's gap to the ground; touching it would make every test
        // a penetration the layer never pays for.
        at = btVector3(centre.x, centre.y + (cc ? cc->skinWidth.Get() : 0.02f), centre.z);
        capsuleShape = std::make_unique<btCapsuleShape>(radius, height - 2 * radius);
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(capsuleShape.get());
        o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        o->forceActivationState(DISABLE_DEACTIVATION);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(o.get(), MOVING, TRIGGER);
        capsule = o.get();
        objects.push_back(std::move(o));
        for (GameObject* root : engine.RootObjects())
            for (Component* c : root->GetComponentsInChildren<Component>())
                if (c->Type().updates && c->IsActiveAndEnabled())
                    tickers.push_back(std::make_unique<Ticker>());
    }

    void Frame() {
        const btVector3 next = at + btVector3(0, 0, 3.0f / 60.0f);
        btCollisionWorld::ClosestConvexResultCallback sweep(at, next);
        world.convexSweepTest(capsuleShape.get(), btTransform(btQuaternion::getIdentity(), at),
                              btTransform(btQuaternion::getIdentity(), next), sweep);
        at = next;
        capsule->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.updateSingleAabb(capsule);
        struct Contacts : btCollisionWorld::ContactResultCallback {
            int count = 0;
            btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                ++count;
                return 0;
            }
        } contacts;
        world.contactTest(capsule, contacts);
        benchmark::DoNotOptimize(contacts.count);
        accumulator += 1.0f / 60.0f;
        while (accumulator >= Time::fixedDeltaTime - 1e-6f) {
            accumulator -= Time::fixedDeltaTime;
            world.stepSimulation(Time::fixedDeltaTime, 0, Time::fixedDeltaTime);
        }
        for (auto& t : tickers) t->Update();
        benchmark::ClobberMemory();
    }
};

void BM_Floor(benchmark::State& state) {
    Setup setup;
    RunningLevel level(setup);
    Floor floor(*level.engine);
    for (auto _ : state) floor.Frame();
    state.counters["objects"] = static_cast<double>(floor.world.getNumCollisionObjects());
    state.counters["updating"] = static_cast<double>(floor.tickers.size());
    // A floor with nothing in it measures nothing.
    if (floor.world.getNumCollisionObjects() < 600 || floor.tickers.empty())
        state.SkipWithError("the floor did not take the level's colliders and components");
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES);

/// The course `range` times as long as the plain run's (its objects with it).
void BM_CourseLength(benchmark::State& state) {
    Setup setup;
    setup.rows = 200 * static_cast<int>(state.range(0));
    RunningLevel level(setup);
    RunFrames(state, level, setup);
    state.counters["objects"] = static_cast<double>(level.engine->ObjectCount());
}
BENCHMARK(BM_CourseLength)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES);

void BM_CarriedBricks(benchmark::State& state) {
    Setup setup;
    setup.bricks = static_cast<int>(state.range(0));
    RunningLevel level(setup);
    RunFrames(state, level, setup);
}
BENCHMARK(BM_CarriedBricks)
    ->Arg(0)
    ->Arg(10)
    ->Arg(40)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FRAMES);

void BM_ExtraStaticColliders(benchmark::State& state) {
    Setup setup;
    setup.extraStatic = static_cast<int>(state.range(0));
    RunningLevel level(setup);
    RunFrames(state, level, setup);
}
BENCHMARK(BM_ExtraStaticColliders)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES);

}  // namespace
}  // namespace qb

int main(int argc, char** argv) {
    // Five repetitions by default, interleaved, so that the ratios compare the same machine state.
    qb::RepeatedArgs args(argc, argv, 5);
    qb::CheckedReporter reporter;
    const int status = qb::RunCheckedBenchmarks(args.Count(), args.Data(), reporter);
    struct Growth {
        const char* what;
        std::string base, grown;
        double goal;
    };
    const Growth growths[] = {
        {"course 3x as long", "BM_CourseLength/1", "BM_CourseLength/3", 0},
        {"course 10x as long", "BM_CourseLength/1", "BM_CourseLength/10", 1.2},
        {"10 carried bricks", "BM_CarriedBricks/0", "BM_CarriedBricks/10", 0},
        {"40 carried bricks", "BM_CarriedBricks/0", "BM_CarriedBricks/40", 0},
        {"100 carried bricks", "BM_CarriedBricks/0", "BM_CarriedBricks/100", 0},
        {"200 carried bricks", "BM_CarriedBricks/0", "BM_CarriedBricks/200", 1.3},
        {"10,000 extra static colliders", "BM_ExtraStaticColliders/0", "BM_ExtraStaticColliders/10000", 1.2},
    };
    const double running = reporter.Time("BM_RunningFrame"), floor = reporter.Time("BM_Floor");
    if (running > 0 && floor > 0)
        std::printf("running frame %.1f us, its floor %.1f us: ratio %.2f (goal <= 2)\n", running, floor,
                    running / floor);
    for (const Growth& g : growths) {
        const double base = reporter.Time(g.base), grown = reporter.Time(g.grown);
        if (base <= 0 || grown <= 0) continue;
        std::printf("%s: %.1f us a frame against %.1f us, ratio %.2f", g.what, grown, base, grown / base);
        if (g.goal > 0) std::printf(" (goal <= %.1f)", g.goal);
        std::printf("\n");
    }
    return status;
}
