// quenbrook with no sub-command: the game in a window, or, where no window can open, three levels
// played by the bot headless, so the command shows something on any machine.
#include <cstdio>
#include <system_error>

#include "game/register.h"
#include "main/options.h"
#include "platform/app/desktop_platform.h"
#include "platform/app/window.h"
#include "platform/core/log.h"
#include "platform/device/screen_capture.h"

namespace qb {

int RunWindow(const CommonOptions& options, int frames, const std::string& captureFile) {
    std::string error;
    // Made first, gone last: the engine's renderer needs the window's context until its end.
    std::unique_ptr<GameWindow> window = GameWindow::Open(WindowSettings{}, error);
    if (!window) {
        std::printf("no window: %s; playing 3 levels headless instead\n", error.c_str());
        return RunSimLevels(options, 3, 0);
    }
    RegisterGameComponents();
    // The services' info lines are for developers; warnings and errors still show.
    Log::SetQuiet(true);
    EngineConfig config = options.ToEngineConfig();
    config.platform = DesktopPlatform();
    window->Attach(config.platform);
    config.device.screenWidth = window->PixelWidth();
    config.device.screenHeight = window->PixelHeight();
    Engine engine(std::move(config));
    options.ApplyOverlays(engine);
    std::error_code ec;
    std::filesystem::create_directories(engine.GetDevice().DataDir(), ec);
    if (!engine.LoadSceneNow("Boot", &error)) {
        std::printf("the Boot scene does not load: %s\n", error.c_str());
        return 1;
    }
    window->Run(engine, frames);
    if (!captureFile.empty() && !ScreenCapture::CaptureScreenshot(captureFile)) return 1;
    return 0;
}

}  // namespace qb
