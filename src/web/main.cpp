// The game in a browser page. The page's script mounts the browser's storage at /data and fills it
// before this runs; the resources are packed at /resources.
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/register.h"
#include "platform/app/web_app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/layout.h"

// For the browser test: where an active interface element is drawn, "[x, y, width, height]" in
// canvas pixels from the bottom left, or "" when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qb_ui_rect(const char* path) {
    static std::string out;
    out.clear();
    if (const qb::GameObject* o = qb::GameObject::Find(path))
        if (std::optional<qb::Rect> r = qb::UiScreenRect(*o))
            out = "[" + std::to_string(r->x) + "," + std::to_string(r->y) + "," + std::to_string(r->width) +
                  "," + std::to_string(r->height) + "]";
    return out.c_str();
}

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
