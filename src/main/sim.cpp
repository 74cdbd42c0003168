#include <cstdio>
#include <memory>
#include <system_error>

#include "game/register.h"
#include "game/singleton.h"
#include "main/autoplay.h"
#include "main/options.h"
#include "runner/main_character.h"
#include "platform/app/headless.h"
#include "platform/core/log.h"
#include "platform/device/screen_capture.h"
#include "platform/render/ui_raster.h"

namespace qb {

namespace {

/// The level the game manager has just opened, when the frame loaded its scene.
void ReportOpenedLevel(const Engine& engine) {
    const Singleton* manager = Singleton::Instance();
    if (!manager) return;
    if (engine.ActiveSceneName() != "Level" + std::to_string(manager->currentLevelReal)) return;
    std::printf("opened %s (level %d)\n", engine.ActiveSceneName().c_str(), manager->currentLevel);
}

/// The level number the finished or failed level had: a finish has already counted the next one.
int LevelShown() {
    const Singleton* manager = Singleton::Instance();
    const MainCharacter* runner = MainCharacter::Instance();
    if (!manager) return 0;
    return runner && runner->reachedX ? manager->currentLevel - 1 : manager->currentLevel;
}

}  // namespace

int RunSim(const CommonOptions& options, int frames, const std::string& captureFile) {
    RegisterGameComponents();
    Log::SetQuiet(true);
    EngineConfig config = options.ToEngineConfig();
    // Without a window, captures show the user interface drawn in software.
    config.platform.systems.push_back([](Engine& e) { return std::make_unique<UiRaster>(e); });
    Engine engine(std::move(config));
    // A first run on this machine: the data directory is ours to make.
    std::error_code ec;
    std::filesystem::create_directories(engine.GetDevice().DataDir(), ec);
    std::string error;
    if (!engine.LoadSceneNow("Boot", &error)) return 1;
    HeadlessDriver driver(engine);
    Autoplay player(engine, *dynamic_cast<ScriptedInput*>(engine.GetInputSource()));
    bool reported = false;
    for (int i = 0; i < frames; ++i) {
        bool loading = engine.SceneLoadPending();
        player.BeforeFrame();
        driver.Step();
        if (loading) {
            ReportOpenedLevel(engine);
            player.Reset();
            reported = false;
        }
        if (player.Result() && !reported) {
            reported = true;
            std::printf("%s level %d: %s\n", engine.ActiveSceneName().c_str(), LevelShown(), player.Result()->c_str());
        }
    }
    std::printf("ran %d frames, scene %s, %zu objects\n", frames, engine.ActiveSceneName().c_str(),
                engine.ObjectCount());
    if (!captureFile.empty() && !ScreenCapture::CaptureScreenshot(captureFile)) return 1;
    return 0;
}

}  // namespace qb
