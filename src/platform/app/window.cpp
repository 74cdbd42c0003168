/*
 * Runs the game in a GLFW window. Open makes the window, its context and the State that the
 * callbacks find through the window's user pointer. Attach hands the platform factories which,
 * when called, create the input and the renderer and leave raw pointers to them in that State. Run
 * then loops: polling fires the callbacks, which feed the input or change the pause, and the
 * engine draws a frame that is swapped to the screen. Attach has to come before the engine is
 * built from the platform, and Run after it.
 */
#include "platform/app/window.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/event_input.h"
#include "platform/render/gl/gl_capture.h"
#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/gl_renderer.h"

namespace qb {

// Shared by the callbacks, the factories and the loop through raw pointers, so it must outlive the
// engine's use of them.
struct GameWindow::State {
    GLFWwindow* window = nullptr;
    EventInput* input = nullptr;     // owned by the engine
    GlRenderer* renderer = nullptr;  // owned by the engine
    Engine* engine = nullptr;        // while Run runs
    bool focused = true, iconified = false, paused = false;

    /// The cursor in framebuffer pixels, origin bottom left.
    Vec2 Cursor() const {
        double x = 0, y = 0;
        glfwGetCursorPos(window, &x, &y);
        int ww = 1, wh = 1, fw = 1, fh = 1;
        glfwGetWindowSize(window, &ww, &wh);
        glfwGetFramebufferSize(window, &fw, &fh);
        // GLFW gives the cursor in window units from the top left. In a 540 x 960 window with a
        // 1080 x 1920 framebuffer the scale is 2, so (100, 200) becomes (200, 1920 - 400) = (200,
        // 1520).
        const double sx = ww > 0 ? static_cast<double>(fw) / ww : 1,
                     sy = wh > 0 ? static_cast<double>(fh) / wh : 1;
        return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
    }
    /// A phone pauses an app the player leaves, and resumes it when they come back.
    void UpdatePause() {
        // Minimising can change both focus and iconified; comparing with `paused` sends the engine
        // one pause for the two.
        const bool away = !focused || iconified;
        if (away == paused || !engine) return;
        paused = away;
        // A finger cannot stay down on a screen nobody looks at.
        if (away && input) input->PointerUp();
        engine->SendApplicationPause(away);
    }
};

namespace {

using State = GameWindow::State;

State& StateOf(GLFWwindow* w) {
    return *static_cast<GameWindow::State*>(glfwGetWindowUserPointer(w));
}

/// The game's name for a key; empty for keys it has no name for.
std::string KeyName(int key) {
    // GLFW numbers the letters, the digits and the function keys in unbroken runs, so an offset is
    // enough: F5 is 4 past F1 and gives "f5".
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return std::string(1, static_cast<char>('a' + (key - GLFW_KEY_A)));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return std::string(1, static_cast<char>('0' + (key - GLFW_KEY_0)));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return "f" + std::to_string(key - GLFW_KEY_F1 + 1);
    switch (key) {
        case GLFW_KEY_SPACE:
            return "space";
        case GLFW_KEY_ESCAPE:
            return "escape";
        case GLFW_KEY_ENTER:
            return "return";
        case GLFW_KEY_TAB:
            return "tab";
        case GLFW_KEY_BACKSPACE:
            return "backspace";
        case GLFW_KEY_LEFT:
            return "left";
        case GLFW_KEY_RIGHT:
            return "right";
        case GLFW_KEY_UP:
            return "up";
        case GLFW_KEY_DOWN:
            return "down";
        case GLFW_KEY_LEFT_SHIFT:
            return "left shift";
        case GLFW_KEY_RIGHT_SHIFT:
            return "right shift";
        default:
            return {};
    }
}

void OnKey(GLFWwindow* w, int key, int, int action, int) {
    State& s = StateOf(w);
    const std::string name = KeyName(key);
    // GLFW repeats a held key; dropping the repeats leaves one KeyDown for each press.
    if (!s.input || name.empty() || action == GLFW_REPEAT) return;
    if (action == GLFW_PRESS)
        s.input->KeyDown(name);
    else
        s.input->KeyUp(name);
}

void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    State& s = StateOf(w);
    if (!s.input || button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (action == GLFW_PRESS)
        s.input->PointerDown(s.Cursor());
    else
        s.input->PointerUp();
}

void OnCursor(GLFWwindow* w, double, double) {
    State& s = StateOf(w);
    // The callback's own coordinates are in window units, so the position is read again through
    // Cursor, in pixels.
    if (s.input) s.input->PointerMove(s.Cursor());
}

void OnFocus(GLFWwindow* w, int focused) {
    State& s = StateOf(w);
    s.focused = focused == GLFW_TRUE;
    s.UpdatePause();
}

void OnIconify(GLFWwindow* w, int iconified) {
    State& s = StateOf(w);
    s.iconified = iconified == GLFW_TRUE;
    s.UpdatePause();
}

void OnFramebufferSize(GLFWwindow* w, int width, int height) {
    State& s = StateOf(w);
    // A minimised window may report 0 x 0; the engine then keeps its last real size.
    if (s.engine && width > 0 && height > 0) s.engine->GetDevice().SetScreenSize(width, height);
}

void OnGlfwError(int, const char* description) {
    Log::Warning(std::string("window: ") + description);
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const WindowSettings& settings, std::string& error) {
    // The error callback outlives glfwTerminate. Clearing it keeps a failed opening out of the
    // log, since the caller gets the reason in `error`.
    glfwSetErrorCallback(nullptr);
    if (!glfwInit()) {
        error = "no display to open a window on";
        return nullptr;
    }
    // Hints affect only windows created after them, so they all come before glfwCreateWindow.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // macOS gives a core context of this version only when it is forward compatible.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, settings.samples);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // Sized in the desktop's units, so it is as tall on a high-density screen as on any other.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_COCOA_RETINA_FRAMEBUFFER, GLFW_TRUE);
    GLFWwindow* window =
        glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), nullptr, nullptr);
    if (!window) {
        // No GameWindow exists yet whose destructor would shut GLFW down.
        glfwTerminate();
        error = "the display gives no OpenGL 3.3 core window";
        return nullptr;
    }
    glfwSetErrorCallback(OnGlfwError);
    // The swap interval and the renderer's GL calls act on the context current on this thread.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    std::unique_ptr<GameWindow> w(new GameWindow);
    w->state_ = std::make_unique<State>();
    w->state_->window = window;
    // Set before the callbacks are registered, because each one that uses StateOf dereferences
    // this pointer.
    glfwSetWindowUserPointer(window, w->state_.get());
    glfwSetKeyCallback(window, OnKey);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetWindowFocusCallback(window, OnFocus);
    glfwSetWindowIconifyCallback(window, OnIconify);
    glfwSetFramebufferSizeCallback(window, OnFramebufferSize);
    return w;
}

GameWindow::~GameWindow() {
    glfwDestroyWindow(state_->window);
    // Ends GLFW for the whole process, any other window included.
    glfwTerminate();
}

int GameWindow::PixelWidth() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(state_->window, &w, &h);
    return w;
}

int GameWindow::PixelHeight() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(state_->window, &w, &h);
    return h;
}

void GameWindow::Attach(Platform& platform) {
    State* s = state_.get();
    platform.name = "desktop";
    platform.input = [s]() -> std::unique_ptr<InputSource> {
        auto input = std::make_unique<EventInput>();
        // The engine takes ownership; the callbacks keep this plain pointer to feed it.
        s->input = input.get();
        return input;
    };
    platform.render = [s]() -> std::unique_ptr<RenderBackend> {
        std::string error;
        std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(GlDialect::Desktop33, error);
        if (!renderer) {
            Log::Error("window: the renderer does not start: " + error);
            return nullptr;
        }
        renderer->bindTarget = [s](int& width, int& height) {
            // The size is asked for at each bind, so a resized window is drawn at its new size.
            glfwGetFramebufferSize(s->window, &width, &height);
            BindWindowFramebuffer(width, height);
        };
        s->renderer = renderer.get();
        return renderer;
    };
    platform.systems.push_back([s](Engine& engine) -> std::unique_ptr<System> {
        // The renderer's factory must have run by now for the capture to get it; if it failed, the
        // capture is made without one.
        if (s->renderer) return std::make_unique<GlFrameCapture>(engine, *s->renderer);
        return std::make_unique<GlFrameCapture>(engine);
    });
}

void GameWindow::Run(Engine& engine, int frames) {
    State& s = *state_;
    s.engine = &engine;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // `n` counts drawn frames only: passes spent paused do not use up the limit, and a limit of 0
    // or less means none.
    for (int n = 0; !glfwWindowShouldClose(s.window) && (frames <= 0 || n < frames);) {
        if (s.paused) {
            // Like a phone's app in the background: no frames until the player is back.
            glfwWaitEventsTimeout(0.25);
            // Moves the clock along while paused, so the first frame back does not receive the
            // whole absence as its elapsed time.
            last = Clock::now();
            continue;
        }
        // Polled before the frame, so it sees the newest input.
        glfwPollEvents();
        const auto now = Clock::now();
        const float elapsed = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Frame(elapsed);
        glfwSwapBuffers(s.window);
        ++n;
    }
    // Callbacks firing after the loop must not reach an engine that may be gone.
    s.engine = nullptr;
}

}  // namespace qb
