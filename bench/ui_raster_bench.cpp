// The software picture of the HUD's start screen, as `sim --capture` takes it, at the reference size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/register.h"
#include "platform/app/headless.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/ui_raster.h"
#include "platform/ui/layout.h"

namespace {

using namespace qb;

void BM_UiRasterStartScreen(benchmark::State& state) {
    RegisterGameComponents();
    Log::SetQuiet(true);
    // The game saves as it starts: give it a directory of its own.
    std::string dir = (std::filesystem::temp_directory_path() / "qb_raster_bench_XXXXXX").string();
    if (!mkdtemp(dir.data())) return state.SkipWithError("no temporary directory");
    EngineConfig config;
    config.device.dataDir = dir;
    {
        Engine engine(config);
        if (!engine.LoadSceneNow("Boot")) return state.SkipWithError("no Boot scene in the resources");
        HeadlessDriver(engine).Step(30);
        UiRaster raster(engine);
        for (auto _ : state) benchmark::DoNotOptimize(raster.Draw(1080, 1920));
        state.counters["graphics"] = static_cast<double>(UiDrawList(engine).size());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UiRasterStartScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
