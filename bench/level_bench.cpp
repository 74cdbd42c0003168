// The load of one level scene, as the game opens it, and the bot playing a level headless: how
// much game time one second of this machine runs, without and with the run recorded (its input
// written as JSON lines and the state hashed every 60 frames); the goal for recording is under 5 %.
#include <benchmark/benchmark.h>

#include "bot/autoplay.h"
#include "bot/recording.h"
#include "bot/session.h"
#include "checked_reporter.h"
#include "game/register.h"
#include "game/singleton.h"
#include "platform/app/headless.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qb {
namespace {

struct Booted {
    explicit Booted(bool record = false) {
        RegisterGameComponents();
        Log::SetQuiet(true);
        EngineConfig config;
        config.resourceDir = QB_BENCH_RESOURCE_DIR;
        config.device.dataDir = std::filesystem::temp_directory_path() / "quenbrook-level-bench";
        std::filesystem::create_directories(config.device.dataDir);
        // Outside the consent list, so the level's tap starts it rather than answering a window.
        config.device.country = "USA";
        std::shared_ptr<RecordingLog> log;
        if (record) {
            log = std::make_shared<RecordingLog>();
            log->Open(config.device.dataDir / "run.jsonl");
            config.platform.input = [log] {
                return std::make_unique<RecordingInput>(std::make_unique<ScriptedInput>(), log);
            };
        }
        engine = std::make_unique<Engine>(std::move(config));
        if (log) {
            log->WriteHeader(RecordingHeader{});
            engine->AddSystem(
                std::make_unique<StateHasher>(*engine, [log](int f, uint64_t h) { log->WriteHash(f, h); }));
        }
        engine->LoadSceneNow("Boot");
        driver = std::make_unique<HeadlessDriver>(*engine);
        driver->Step();
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessDriver> driver;
};

void BM_LoadLevelScene(benchmark::State& state) {
    Booted b;
    for (auto _ : state) {
        if (!b.engine->LoadSceneNow("Level7")) state.SkipWithError("Level7 does not load");
    }
}
BENCHMARK(BM_LoadLevelScene)->Unit(benchmark::kMillisecond);

/// Argument 1: the run is recorded.
void BM_BotPlaysALevel(benchmark::State& state) {
    Booted b(state.range(0) != 0);
    Autoplay bot(*b.engine, *FindScriptedInput(b.engine->GetInputSource()));
    bot.SetTapEndScreens(false);
    BotSession session(*b.engine, *b.driver, bot);
    long long frames = 0;
    for (auto _ : state) {
        Singleton::Instance()->currentLevel = 7;
        Singleton::Instance()->OpenLevel();
        b.driver->Step();
        if (!session.WaitForLevel(2)) {
            state.SkipWithError("Level7 did not open");
            break;
        }
        LevelReport report = session.Play(60 * 120);
        if (!report.Finished()) {
            state.SkipWithError(("the bot did not finish Level7: " + report.Line()).c_str());
            break;
        }
        frames += report.frames;
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    // Game seconds per wall second: the factor faster than real time.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotPlaysALevel)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// What recording adds every 60 frames: the state hash of a running level.
void BM_HashStateOfALevel(benchmark::State& state) {
    Booted b;
    Singleton::Instance()->currentLevel = 7;
    Singleton::Instance()->OpenLevel();
    b.driver->Step(3);
    for (auto _ : state) benchmark::DoNotOptimize(HashState(*b.engine));
    state.counters["objects"] = static_cast<double>(b.engine->ObjectCount());
}
BENCHMARK(BM_HashStateOfALevel)->Unit(benchmark::kMicrosecond);

/// What recording adds to a frame with a finger held: passing the sample on and writing its line.
void BM_RecordedSampleWithATouch(benchmark::State& state) {
    auto log = std::make_shared<RecordingLog>();
    log->Open(std::filesystem::temp_directory_path() / "quenbrook-level-bench-sample.jsonl");
    auto scripted = std::make_unique<ScriptedInput>();
    scripted->TouchDown({210, 270});
    RecordingInput input(std::move(scripted), log);
    InputFrame frame;
    for (auto _ : state) input.Sample(frame);
}
BENCHMARK(BM_RecordedSampleWithATouch);

}  // namespace
}  // namespace qb
int main(int argc, char** argv) {
    qb::CheckedReporter reporter;
    return qb::RunCheckedBenchmarks(argc, argv, reporter);
}
