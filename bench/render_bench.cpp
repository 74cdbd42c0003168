// One render step of a course-sized scene on the null back end: 2,000 renderers under 40 groups,
// 100 of them moved every frame, so most world matrices come from the cache.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"

namespace qb {
namespace {

struct RenderScene {
    Engine engine;
    RenderSystem& render = RenderSystem::Of(engine);
    std::vector<Transform*> moving;

    RenderScene() {
        auto material = std::make_shared<const Material>("Material/0.2/Brick0", Color{0.8f, 0.4f, 0.2f, 1});
        engine.CreateObject("Main Camera").AddComponent<Camera>();
        for (int g = 0; g < 40; ++g) {
            GameObject& group = engine.CreateObject("Group" + std::to_string(g));
            group.GetTransform().SetLocalPosition({0, 0, g * 10.0f});
            for (int i = 0; i < 50; ++i) {
                GameObject& o = engine.CreateObject("Brick" + std::to_string(i), &group.GetTransform());
                o.GetTransform().SetLocalPosition({i * 0.5f, 0, 0});
                auto& r = o.AddComponent<MeshRenderer>();
                r.mesh = "Cube";
                r.SetMaterials({material});
                if ((g * 50 + i) % 20 == 0) moving.push_back(&o.GetTransform());
            }
        }
        render.Render();
    }
};

void BM_RenderStep(benchmark::State& state) {
    RenderScene scene;
    float y = 0;
    for (auto _ : state) {
        y += 0.01f;
        for (Transform* t : scene.moving) t->SetLocalPosition({t->LocalPosition().x, y, 0});
        scene.render.Render();
    }
    state.counters["renderers"] = static_cast<double>(scene.render.RendererCount());
    state.counters["moving"] = static_cast<double>(scene.moving.size());
}
BENCHMARK(BM_RenderStep);

// The same step when every renderer moved: the cost the matrix cache saves.
void BM_RenderStepAllMoved(benchmark::State& state) {
    RenderScene scene;
    float z = 0;
    GameObject* groups[40];
    int n = 0;
    for (GameObject* root : scene.engine.RootObjects())
        if (root->Name().starts_with("Group")) groups[n++] = root;
    for (auto _ : state) {
        z += 0.01f;
        for (int g = 0; g < n; ++g) groups[g]->GetTransform().SetLocalPosition({0, 0, g * 10.0f + z});
        scene.render.Render();
    }
}
BENCHMARK(BM_RenderStepAllMoved);

}  // namespace
}  // namespace qb

BENCHMARK_MAIN();
