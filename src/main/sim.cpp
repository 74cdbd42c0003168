#include <cstdio>
#include <memory>
#include <system_error>

#include "game/register.h"
#include "game/singleton.h"
#include "main/options.h"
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
    for (int i = 0; i < frames; ++i) {
        bool loading = engine.SceneLoadPending();
        driver.Step();
        if (loading) ReportOpenedLevel(engine);
    }
    std::printf("ran %d frames, scene %s, %zu objects\n", frames, engine.ActiveSceneName().c_str(),
                engine.ObjectCount());
    if (!captureFile.empty() && !ScreenCapture::CaptureScreenshot(captureFile)) return 1;
    return 0;
}

}  // namespace qb
