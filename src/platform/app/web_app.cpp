// Only the browser build has a page; on the desktop this file is empty.
#ifdef __EMSCRIPTEN__
#include "platform/app/web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "platform/app/web_touch_input.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl_capture.h"
#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/gl_renderer.h"

namespace qb {

namespace {
constexpr const char* CANVAS = "#canvas";

// The page's safe-area insets in CSS pixels (web/index.html measures them).
EM_JS(void, PageSafeArea, (double* out), {
    var a = Module.qbSafeArea ? Module.qbSafeArea() : [ 0, 0, 0, 0 ];
    for (var i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = +a[i] || 0;
});

EM_JS(void, AddFrameCost, (double logicMs, double totalMs), {
    var c =
        Module.qbFrameCost || (Module.qbFrameCost = {frames : 0, logicMs : 0, totalMs : 0, maxLogicMs : 0});
    c.frames += 1;
    c.logicMs += logicMs;
    c.totalMs += totalMs;
    c.maxLogicMs = Math.max(c.maxLogicMs, logicMs);
});
}  // namespace

struct WebApp::State {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    WebTouchInput* input = nullptr;  // owned by the engine
    GlRenderer* renderer = nullptr;  // owned by the engine
    Engine* engine = nullptr;
    bool hidden = false;
    double last = 0;      // ms, the previous frame's time
    double drawFrom = 0;  // ms, when this frame's drawing began
    int width = 0, height = 0;

    /// The canvas's drawing buffer follows its size on the page at the device's pixel ratio.
    void FitCanvas() {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(CANVAS, &cssWidth, &cssHeight);
        const double ratio = emscripten_get_device_pixel_ratio();
        const int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
        const int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
        FitSafeArea(ratio);
        if (w == width && h == height) return;
        width = w;
        height = h;
        emscripten_set_canvas_element_size(CANVAS, w, h);
        if (engine) engine->GetDevice().SetScreenSize(w, h);
    }
    /// The page's safe-area insets (env(safe-area-inset-*), as far as they reach into the canvas),
    /// in drawing-buffer pixels, for the interface to keep clear of.
    void FitSafeArea(double ratio) {
        double css[4] = {0, 0, 0, 0};  // left, right, top, bottom
        PageSafeArea(css);
        SafeInsets px;
        px.left = static_cast<int>(std::lround(css[0] * ratio));
        px.right = static_cast<int>(std::lround(css[1] * ratio));
        px.top = static_cast<int>(std::lround(css[2] * ratio));
        px.bottom = static_cast<int>(std::lround(css[3] * ratio));
        if (engine && !(engine->GetDevice().SafeArea() == px)) engine->GetDevice().SetSafeArea(px);
    }
    /// A touch's place on the canvas in drawing-buffer pixels, origin bottom left.
    Vec2 Position(const EmscriptenTouchPoint& t) const {
        double cssWidth = 1, cssHeight = 1;
        emscripten_get_element_css_size(CANVAS, &cssWidth, &cssHeight);
        const double sx = cssWidth > 0 ? width / cssWidth : 1, sy = cssHeight > 0 ? height / cssHeight : 1;
        return {static_cast<float>(t.targetX * sx), static_cast<float>(height - t.targetY * sy)};
    }
    void SetHidden(bool away) {
        if (away == hidden) return;
        hidden = away;
        if (away && input) input->CancelAll();
        if (engine) engine->SendApplicationPause(away);
        // The pause saved the game; the browser may end the page at any moment now.
        if (away) FlushWebStorage();
        last = emscripten_get_now();
    }
};

namespace {

using State = WebApp::State;

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    State& s = *static_cast<State*>(user);
    if (!s.input) return EM_TRUE;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                s.input->TouchStart(t.identifier, s.Position(t));
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                s.input->TouchMove(t.identifier, s.Position(t));
                break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                s.input->TouchEnd(t.identifier);
                break;
            default:
                s.input->TouchCancel(t.identifier);
                break;
        }
    }
    // Taken: the page neither scrolls, zooms nor makes mouse events of the touches.
    return EM_TRUE;
}

// A mouse is one finger, for a try on a desktop browser.
constexpr long MOUSE_FINGER = -1;

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    State& s = *static_cast<State*>(user);
    if (!s.input || e->button != 0) return EM_FALSE;
    EmscriptenTouchPoint t{};
    t.targetX = e->targetX;
    t.targetY = e->targetY;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
        s.input->TouchStart(MOUSE_FINGER, s.Position(t));
    else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
        s.input->TouchMove(MOUSE_FINGER, s.Position(t));
    else
        s.input->TouchEnd(MOUSE_FINGER);
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<State*>(user)->SetHidden(e->hidden != 0);
    return EM_FALSE;
}

const char* OnUnload(int, const void*, void* user) {
    static_cast<State*>(user)->SetHidden(true);
    return nullptr;  // no question to the player
}

EM_BOOL OnContextLost(int, const void*, void*) {
    Log::Error("web: the WebGL context was lost");
    return EM_FALSE;
}

void Frame(void* user) {
    State& s = *static_cast<State*>(user);
    if (s.hidden || !s.engine) return;
    s.FitCanvas();
    const double now = emscripten_get_now();
    const float elapsed = static_cast<float>((now - s.last) / 1000.0);
    s.last = now;
    s.drawFrom = 0;
    s.engine->Frame(elapsed);
    // What a frame costs, its logic (up to the drawing) apart, summed for the page to read.
    const double end = emscripten_get_now();
    AddFrameCost((s.drawFrom > 0 ? s.drawFrom : end) - now, end - now);
}

}  // namespace

std::unique_ptr<WebApp> WebApp::Open(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.antialias = EM_TRUE;
    attributes.alpha = EM_FALSE;
    // Captures draw the frame again into a target of their own, so the canvas's buffer may be
    // swapped rather than kept: a copy a frame saved on a phone's tiled GPU.
    attributes.preserveDrawingBuffer = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (context <= 0) {
        error = "the browser gives no WebGL 2 context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebApp> app(new WebApp);
    app->state_ = std::make_unique<State>();
    State* s = app->state_.get();
    s->context = context;
    s->FitCanvas();
    emscripten_set_touchstart_callback(CANVAS, s, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(CANVAS, s, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(CANVAS, s, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(CANVAS, s, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(CANVAS, s, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(CANVAS, s, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, s, EM_TRUE, OnMouse);
    emscripten_set_visibilitychange_callback(s, EM_TRUE, OnVisibility);
    emscripten_set_beforeunload_callback(s, OnUnload);
    emscripten_set_webglcontextlost_callback(CANVAS, s, EM_TRUE,
                                             reinterpret_cast<em_webgl_context_callback>(OnContextLost));
    return app;
}

WebApp::~WebApp() {
    emscripten_webgl_destroy_context(state_->context);
}

int WebApp::PixelWidth() const {
    return state_->width;
}

int WebApp::PixelHeight() const {
    return state_->height;
}

void WebApp::Attach(Platform& platform) {
    State* s = state_.get();
    platform.name = "web";
    platform.input = [s]() -> std::unique_ptr<InputSource> {
        auto input = std::make_unique<WebTouchInput>();
        s->input = input.get();
        return input;
    };
    // The browser's audio stays silent until the first tap (the page's script resumes it then).
    platform.audio = []() -> std::unique_ptr<AudioBackend> {
        if (auto device = OpenOpenAlBackend()) return device;
        return std::make_unique<NullAudioBackend>();
    };
    platform.render = [s]() -> std::unique_ptr<RenderBackend> {
        std::string error;
        std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(GlDialect::Es30, error);
        if (!renderer) {
            Log::Error("web: the renderer does not start: " + error);
            return nullptr;
        }
        renderer->bindTarget = [s](int& width, int& height) {
            if (s->drawFrom == 0) s->drawFrom = emscripten_get_now();
            width = s->width;
            height = s->height;
            BindWindowFramebuffer(width, height);
        };
        s->renderer = renderer.get();
        return renderer;
    };
    platform.openUrl = [](const std::string& url) {
        EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    };
    platform.flushStorage = [] { FlushWebStorage(); };
    // The page's script does the asking (web/index.html): a wake lock, the vibration call.
    platform.keepScreenOn = [](bool on) {
        EM_ASM(
            {
                if (Module.qbKeepScreenOn) Module.qbKeepScreenOn(!!$0);
            },
            on);
    };
    platform.vibrate = [](int milliseconds) {
        EM_ASM(
            {
                if (Module.qbVibrate) Module.qbVibrate($0);
            },
            milliseconds);
    };
    platform.systems.push_back([s](Engine& engine) -> std::unique_ptr<System> {
        if (s->renderer) return std::make_unique<GlFrameCapture>(engine, *s->renderer);
        return std::make_unique<GlFrameCapture>(engine);
    });
}

void WebApp::Run(Engine& engine) {
    State& s = *state_;
    s.engine = &engine;
    s.last = emscripten_get_now();
    EM_ASM({
        if (Module.qbStarted) Module.qbStarted();
    });
    // The browser calls Frame on each animation frame. This unwinds the stack, destructors included.
    emscripten_set_main_loop_arg(Frame, &s, 0, EM_TRUE);
    __builtin_unreachable();
}

void FlushWebStorage() {
    EM_ASM({
        if (Module.qbFlushStorage) Module.qbFlushStorage();
    });
}

}  // namespace qb

#endif
