#pragma once
// The game in a desktop window (GLFW, OpenGL 3.3 core, vsync), driving the same frame as the
// headless driver with the real time between frames.
//
// - Size: portrait 540 x 960 window units by default, resizable. The engine's screen is the
//   framebuffer in pixels, which on a high-density display is larger than the window's units;
//   touches are in those pixels, origin bottom left, like a phone's.
// - Input: the left mouse button is finger 0 (down, move, up); keys by name ("space", "f1",
//   "q" ... as the game asks for them). A press and a release between two frames still show:
//   the press in one frame, the release in the next.
// - Losing the focus or being minimised sends the application pause (the game saves), getting
//   it back resumes: what a phone does when the player switches away.
// - Captures (the screenshot keys) draw the real frame again off-screen in the window's context.
#include <memory>
#include <string>

#include "platform/app/platform.h"

namespace qb {

class Engine;

struct WindowSettings {
    int width = 540, height = 960;  // window units
    std::string title = "Quenbrook";
    int samples = 4;  // multisampling of the window's framebuffer
};

class GameWindow {
public:
    /// Opens the window with a current OpenGL 3.3 core context; null with the reason when there is
    /// no display or no such context.
    static std::unique_ptr<GameWindow> Open(const WindowSettings& settings, std::string& error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    /// Gives the platform the window's input, renderer and frame capture; the rest stays as it is.
    void Attach(Platform& platform);
    /// The framebuffer's size in pixels: the engine's screen.
    int PixelWidth() const;
    int PixelHeight() const;
    /// Runs frames until the window is closed, or `frames` frames when positive.
    void Run(Engine& engine, int frames = 0);

    struct State;

private:
    GameWindow() = default;
    std::unique_ptr<State> state_;
};

}  // namespace qb
