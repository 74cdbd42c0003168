// The game in a browser page. The page's script mounts the browser's storage at /data and fills it
// before this runs; the resources are packed at /resources.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "game/register.h"
#include "platform/app/web_app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

int main() {
    std::string error;
    // Static, as the engine is: handing the frames to the browser unwinds main's stack, destructors
    // included. Made first, gone last: the engine's renderer needs the canvas's context until its end.
    static std::unique_ptr<qb::WebApp> app = qb::WebApp::Open(error);
    if (!app) {
        std::printf("no game: %s\n", error.c_str());
        return 1;
    }
    qb::RegisterGameComponents();
    qb::Log::SetQuiet(true);
    qb::EngineConfig config;
    config.device.dataDir = "/data";
    config.resourceDir = "/resources";
    app->Attach(config.platform);
    config.device.screenWidth = app->PixelWidth();
    config.device.screenHeight = app->PixelHeight();
    // Engine is large and lives for the page's life: on the heap, not main's small stack.
    static qb::Engine engine(std::move(config));
    std::error_code ec;
    std::filesystem::create_directories(engine.GetDevice().DataDir(), ec);
    if (!engine.LoadSceneNow("Boot", &error)) {
        std::printf("the Boot scene does not load: %s\n", error.c_str());
        return 1;
    }
    app->Run(engine);
}
