// Pointer queries rebuild the layout each time: measure it on a tree the size of a level's HUD.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace {

using namespace qb;

// 12 panels of 5 rows of 4 buttons, each with a label and an icon: about 300 graphics.
void BuildHud(Engine& engine) {
    GameObject& root = engine.CreateObject("HUD");
    root.AddComponent<Canvas>();
    for (int p = 0; p < 12; ++p) {
        GameObject& panel = engine.CreateObject("Panel" + std::to_string(p), &root.GetTransform());
        // No panel is given a position, so all twelve share the default one and lie stacked on
        // each other.
        panel.AddComponent<RectTransform>().sizeDelta = {1000, 1800};
        for (int r = 0; r < 5; ++r) {
            GameObject& row = engine.CreateObject("Row" + std::to_string(r), &panel.GetTransform());
            auto& rr = row.AddComponent<RectTransform>();
            // Rows sit 300 apart, centred on the panel: r = 0 gives -600, r = 2 gives 0 and r = 4
            // gives 600. At 250 high they leave gaps of 50.
            rr.anchoredPosition = {0, static_cast<float>(r * 300 - 600)};
            rr.sizeDelta = {1000, 250};
            for (int b = 0; b < 4; ++b) {
                GameObject& button = engine.CreateObject("Button" + std::to_string(b), &row.GetTransform());
                auto& br = button.AddComponent<RectTransform>();
                // Centres fall at -375, -125, 125 and 375; at 200 wide the outer edges reach 475
                // either way, inside the row's half width of 500.
                br.anchoredPosition = {static_cast<float>(b * 250 - 375), 0};
                br.sizeDelta = {200, 200};
                button.AddComponent<Image>();
                button.AddComponent<Button>();
                engine.CreateObject("Label", &button.GetTransform()).AddComponent<Text>();
                GameObject& icon = engine.CreateObject("Icon", &button.GetTransform());
                icon.AddComponent<RectTransform>().sizeDelta = {80, 80};
                icon.AddComponent<Image>();
            }
        }
    }
}

void BM_UiDrawList(benchmark::State& state) {
    Engine engine;
    BuildHud(engine);
    // The tree is built before the loop, so only the query is timed. DoNotOptimize keeps the
    // compiler from dropping a result that nothing reads.
    for (auto _ : state) benchmark::DoNotOptimize(UiDrawList(engine));
    // This extra call comes after the timed loop, so it adds nothing to the measurement.
    state.counters["graphics"] = static_cast<double>(UiDrawList(engine).size());
}
BENCHMARK(BM_UiDrawList);

void BM_UiRaycast(benchmark::State& state) {
    Engine engine;
    BuildHud(engine);
    for (auto _ : state) benchmark::DoNotOptimize(UiRaycast(engine, {540, 960}));
}
BENCHMARK(BM_UiRaycast);

}  // namespace

BENCHMARK_MAIN();
