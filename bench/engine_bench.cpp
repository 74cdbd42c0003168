// One frame of a busy scene beside the bare update calls it makes, and a scene load beside the
// JSON parse it starts from.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/sequence.h"

namespace qb {
namespace {

// Measures what the engine adds around plain component updates and around reading scene data. The
// two update benchmarks each build their own BusyScene and so move the same 500 Movers, but only
// the frame one also runs the scheduler that Pulse waits in. The load benchmarks put their JSON in
// the temporary directory and load it through an Engine; Tile has to be registered before a load
// that names it. WriteSceneFile feeds both course loads and the parse, so their times compare on
// equal input. Setup stays ahead of the timed loops or inside paused timing.
struct Mover : Component {
    Vec3 velocity{0, 0, 1};
    void Update() override {
        Transform& t = GetTransform();
        t.SetLocalPosition(t.LocalPosition() + velocity * Time::DeltaTime());
    }
};

struct Pulse : Component {
    int beats = 0;
    // Never finishes: after each beat it waits again, so the number of waiting sequences does not
    // run down during a long measurement.
    Sequence Beat(float period) {
        for (;;) {
            co_await Seconds(period);
            ++beats;
        }
    }
};

struct Tile : Component {
    int kind = 0;
    float height = 0;
    Vec3 offset;
    bool solid = true;
    // These names are the keys WriteSceneFile writes into each component, so renaming one means
    // changing both places.
    static void Reflect(TypeBuilder<Tile>& t) {
        t.Field("kind", &Tile::kind)
            .Field("height", &Tile::height)
            .Field("offset", &Tile::offset)
            .Field("solid", &Tile::solid);
    }
};

// 2,000 objects in 40 groups of 50; 500 movers, 100 sequences waiting 1 to 10 frames each.
struct BusyScene {
    Engine engine;
    std::vector<Mover*> movers;

    BusyScene() {
        int made = 0, pulses = 0;
        for (int g = 0; g < 40; ++g) {
            GameObject& group = engine.CreateObject("Group" + std::to_string(g));
            ++made;
            for (int i = 0; i < 49; ++i, ++made) {
                GameObject& o = engine.CreateObject("Piece" + std::to_string(i), &group.GetTransform());
                // Pieces of group g are numbered 50g+1 to 50g+49. Of the 500 multiples of 4 below
                // 2,000, 20 fall on groups (0, 100, 200 and so on), so 480 pieces get a Mover and
                // the loop after this one adds 20 extra objects.
                if (made % 4 == 0 && movers.size() < 500) movers.push_back(&o.AddComponent<Mover>());
                if (made % 4 == 2 && pulses < 100) {
                    // Periods cycle from 1/60 s to 10/60 s, which spreads the wake-ups over
                    // different frames.
                    o.AddComponent<Pulse>().Beat((1 + pulses % 10) / 60.0f);
                    ++pulses;
                }
            }
        }
        while (movers.size() < 500) movers.push_back(&engine.CreateObject("Extra").AddComponent<Mover>());
        engine.Frame(1 / 60.0f);  // Start everything
    }
};

void BM_EngineFrame(benchmark::State& state) {
    BusyScene scene;
    for (auto _ : state) scene.engine.Frame(1 / 60.0f);
    state.counters["objects"] = static_cast<double>(scene.engine.ObjectCount());
    state.counters["sequences"] = static_cast<double>(scene.engine.GetScheduler().WaitingSequences());
}
BENCHMARK(BM_EngineFrame);

void BM_PlainUpdateLoop(benchmark::State& state) {
    BusyScene scene;
    // No Frame runs in this loop, so the delta time that Mover::Update reads is set by hand to the
    // same step.
    scene.engine.GetTime().deltaTime = 1 / 60.0f;
    for (auto _ : state) {
        for (Mover* m : scene.movers) m->Update();
        // Makes the compiler treat the moved positions as observed, so the writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainUpdateLoop);

std::filesystem::path WriteSceneFile() {
    nlohmann::json objects = nlohmann::json::array();
    for (int g = 0; g < 40; ++g) {
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < 49; ++i) {
            // nlohmann reads a list of string-first pairs as an object; the extra braces round the
            // component make a one-element array. Tile 5 gets a 90 degree turn, kind 2, height
            // 1.25 and solid false.
            children.push_back({{"name", "Tile" + std::to_string(i)},
                                {"position", {i * 1.0, 0.0, g * 2.5}},
                                {"rotation", {0, 90 * (i % 4), 0}},
                                {"components",
                                 {{{"type", "BenchTile"},
                                   {"kind", i % 3},
                                   {"height", 0.25 * i},
                                   {"offset", {0, 0.5, 0}},
                                   {"solid", i % 2 == 0}}}}});
        }
        objects.push_back({{"name", "Group" + std::to_string(g)}, {"children", children}});
    }
    auto file = std::filesystem::temp_directory_path() / "quenbrook-bench-scene.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // caller reads it.
    std::ofstream(file) << nlohmann::json{{"objects", objects}}.dump(1);
    return file;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_SceneLoad(benchmark::State& state) {
    ComponentRegistry::Global().Register<Tile>("BenchTile");
    auto file = WriteSceneFile();
    // Shared by all passes, so later loads can reuse its parsed copy, unlike
    // BM_SceneLoadFirstTime.
    Engine engine;
    for (auto _ : state) {
        if (!engine.LoadSceneFile(file, "Bench")) state.SkipWithError("load failed");
    }
    state.counters["objects"] = static_cast<double>(engine.ObjectCount());
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// The first load of a file in a run: parsed, then built. A fresh engine each time has no parsed copy.
void BM_SceneLoadFirstTime(benchmark::State& state) {
    ComponentRegistry::Global().Register<Tile>("BenchTile");
    auto file = WriteSceneFile();
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        state.ResumeTiming();
        if (!engine->LoadSceneFile(file, "Bench")) state.SkipWithError("load failed");
        // Read before the reset, since the counter is set after the last engine is gone.
        objects = engine->ObjectCount();
        state.PauseTiming();  // the unload at the engine's end is not the load
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_SceneLoadFirstTime)->Unit(benchmark::kMillisecond);

// Load then unload of many top-level objects: linear, so the time per object stays flat.
void BM_WideSceneLoadAndUnload(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    nlohmann::json objects = nlohmann::json::array();
    for (size_t i = 0; i < n; ++i) objects.push_back({{"name", "R"}});
    auto file =
        std::filesystem::temp_directory_path() / ("quenbrook-bench-wide-" + std::to_string(n) + ".json");
    std::ofstream(file) << nlohmann::json{{"objects", objects}}.dump();
    // Loading this empty scene makes the unload of the wide one part of each timed pass.
    auto empty = std::filesystem::temp_directory_path() / "quenbrook-bench-empty.json";
    std::ofstream(empty) << R"({"objects": []})";
    Engine engine;
    for (auto _ : state) {
        if (!engine.LoadSceneFile(file, "Wide") || !engine.LoadSceneFile(empty, "Empty"))
            state.SkipWithError("load failed");
    }
    state.SetComplexityN(static_cast<int64_t>(n));
}
// Each size is four times the last, so linear cost shows as about four times the time; Complexity
// fits the curve from the n given to SetComplexityN.
BENCHMARK(BM_WideSceneLoadAndUnload)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_JsonParseOnly(benchmark::State& state) {
    auto file = WriteSceneFile();
    for (auto _ : state) {
        // Reading the file and destroying the parsed value are timed along with the parse.
        auto j = nlohmann::json::parse(ReadFile(file));
        benchmark::DoNotOptimize(j);
    }
}
BENCHMARK(BM_JsonParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qb

BENCHMARK_MAIN();
