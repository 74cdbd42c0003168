#include <cstdio>
#include <system_error>

#include "game/register.h"
#include "game/singleton.h"
#include "main/options.h"
#include "platform/app/headless.h"
#include "platform/core/log.h"

namespace qb {

namespace {

/// The level the game manager has just opened, when the frame loaded its scene.
void ReportOpenedLevel(const Engine& engine) {
    const Singleton* manager = Singleton::Instance();
    if (!manager) return;
    if (engine.ActiveSceneName() != "Level" + std::to_string(manager->currentLevelReal)) return;
    std::printf("opened %s (level %d)\n", engine.ActiveSceneName().c_str(), manager->currentLevel);
}

}  // namespace

int RunSim(const CommonOptions& options, int frames) {
    RegisterGameComponents();
    Log::SetQuiet(true);
    Engine engine(options.ToEngineConfig());
    // A first run on this machine: the data directory is ours to make.
    std::error_code ec;
    std::filesystem::create_directories(engine.GetDevice().DataDir(), ec);
    std::string error;
    if (!engine.LoadSceneNow("Boot", &error)) return 1;
    HeadlessDriver driver(engine);
    for (int i = 0; i < frames; ++i) {
        bool loading = engine.SceneLoadPending();
        driver.Step();
        if (loading) ReportOpenedLevel(engine);
    }
    std::printf("ran %d frames, scene %s, %zu objects\n", frames, engine.ActiveSceneName().c_str(),
                engine.ObjectCount());
    return 0;
}

}  // namespace qb
