// A whole running-level frame: the game manager, the runner with its camera rig, the HUD and the
// sound player, on a course of 600 static tiles (1 x 0.2 x 1, three abreast in 200 rows along +z),
// with the runner running down it. Three cases: just running; a finger holding the floor button so
// pieces are laid (the pointer-over-interface test runs every frame); and 100 awake dynamic boxes
// resting on the course. The goal is at most 40 µs a frame for the first two.
//
//   cmake --preset release && cmake --build build/release -j8 --target runner_bench
//   build/release/runner_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "game/register.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/app/headless.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/layout.h"
#include "runner/main_character.h"

namespace qb {
namespace {

using json = nlohmann::json;

json Box(const std::string& name, Vec3 p, Vec3 s, bool dynamic = false) {
    json components = json::array({{{"type", "BoxCollider"}}, {{"type", "MeshRenderer"}, {"mesh", "Cube"}}});
    if (dynamic) components.push_back({{"type", "Rigidbody"}, {"mass", 1}});
    return {{"name", name},
            {"position", {p.x, p.y, p.z}},
            {"scale", {s.x, s.y, s.z}},
            {"components", components}};
}

std::string LevelScene(bool crates) {
    json course = json::array();
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 3; ++col)
            course.push_back(Box("Tile", {col - 1.0f, -0.1f, row - 2.0f}, {1, 0.2f, 1}));
    if (crates)
        for (int i = 0; i < 100; ++i)
            course.push_back(
                Box("Crate", {(i % 2) * 2.0f - 1.0f, 0.16f, 8.0f + i * 0.9f}, {0.3f, 0.3f, 0.3f}, true));
    // A coin every few metres: each is saved the moment it is collected.
    for (int i = 0; i < 40; ++i)
        course.push_back({{"name", "diamond" + std::to_string(i)},
                          {"position", {0, 0.5f, 3.0f + i * 4.0f}},
                          {"components", json::array({{{"type", "BoxCollider"}, {"isTrigger", true}},
                                                      {{"type", "MeshRenderer"}, {"mesh", "Cube"}}})}});
    course.push_back({{"name", "FinishLine"},
                      {"position", {0, 0.5f, 400}},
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

    explicit RunningLevel(bool crates) {
        RegisterGameComponents();
        Log::SetQuiet(true);
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("quenbrook-runner-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir / "Scenes");
        std::filesystem::create_directories(dir / "data");
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            std::ofstream(dir / "Scenes" / ("Level" + std::to_string(i) + ".json")) << LevelScene(crates);
        EngineConfig config;
        config.resourceDir = QB_BENCH_RESOURCE_DIR;
        config.device.dataDir = dir / "data";
        engine = std::make_unique<Engine>(std::move(config));
        engine->AddResourceOverlay(dir);
        input = dynamic_cast<ScriptedInput*>(engine->GetInputSource());
        driver = std::make_unique<HeadlessDriver>(*engine);
        engine->LoadSceneNow("Boot");
        driver->Step(3);
        Tap("TapToPlayButton");
        driver->Step(30);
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
};

void RunFrames(benchmark::State& state, RunningLevel& level) {
    double slowest = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        level.driver->Step();
        slowest = std::max(
            slowest,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    MainCharacter* runner = MainCharacter::Instance();
    state.counters["z"] = runner ? runner->GetTransform().Position().z : 0;
    state.counters["coins"] = Singleton::Instance() ? Singleton::Instance()->coins : 0;
    state.counters["slowest_us"] = slowest;
}

void BM_RunningFrame(benchmark::State& state) {
    RunningLevel level(false);
    RunFrames(state, level);
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_RunningFrameHoldingFloor(benchmark::State& state) {
    RunningLevel level(false);
    level.input->TouchDown(level.CentreOf("FloorButton"));
    RunFrames(state, level);
}
BENCHMARK(BM_RunningFrameHoldingFloor)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_RunningFrameWithCrates(benchmark::State& state) {
    RunningLevel level(true);
    RunFrames(state, level);
}
BENCHMARK(BM_RunningFrameWithCrates)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace qb

BENCHMARK_MAIN();
