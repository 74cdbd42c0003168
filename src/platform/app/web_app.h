#pragma once
// The game in a browser page (emscripten): a WebGL 2 context on the page's canvas, the frame loop
// on the browser's animation frames, touches as fingers, sound through WebAudio, and the page's
// visibility as the application pause, as on a phone.
//
// - Size: the canvas fills the page; the engine's screen is its size in device pixels, so the
//   picture is sharp at the device's pixel ratio. Touches are in those pixels, origin bottom left.
// - Leaving the page (another tab, the phone's home screen, closing it) lifts every finger and
//   sends the pause (the game saves), then writes the data directory to the browser's storage.
// - The frame loop runs the same Engine::Frame as the window and headless drivers, with the real
//   time between animation frames.
#include <memory>
#include <string>

#include "platform/app/platform.h"

namespace qb {

class Engine;

class WebApp {
public:
    /// The WebGL 2 context on the canvas "#canvas"; null with the reason when the browser gives none.
    static std::unique_ptr<WebApp> Open(std::string& error);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    /// Gives the platform the page's input, renderer, sound and frame capture.
    void Attach(Platform& platform);
    int PixelWidth() const;
    int PixelHeight() const;
    /// Hands the frame loop to the browser; never returns.
    [[noreturn]] void Run(Engine& engine);

    struct State;

private:
    WebApp() = default;
    std::unique_ptr<State> state_;
};

/// Asks for the data directory to be written to the browser's storage; requests made while a write
/// runs are joined into one more write after it. The page's platform hands it to FileStore.
void FlushWebStorage();

}  // namespace qb
