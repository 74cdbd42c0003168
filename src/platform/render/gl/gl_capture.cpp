/*
 * Redraws the engine's recorded frame into a multisampled target and returns its colours without
 * alpha. Ready settles which context and renderer serve; when it fails, or no target can be made,
 * Capture returns the software raster's picture instead. The target is kept between captures and
 * remade when the size changes.
 */
#include "platform/render/gl/gl_capture.h"

#include "platform/render/gl/gl_api.h"

#include "platform/core/log.h"
#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"

namespace qb {

namespace {
constexpr int SAMPLES = 4;
}  // namespace

GlFrameCapture::GlFrameCapture(Engine& engine) : engine_(engine), raster_(engine) {}

GlFrameCapture::GlFrameCapture(Engine& engine, GlRenderer& windowRenderer)
    : engine_(engine), shared_(&windowRenderer), raster_(engine) {}

GlFrameCapture::~GlFrameCapture() {
    // Deleting OpenGL objects acts on the current context, so the capture's own one is made
    // current before its target and renderer go.
    if (context_) context_->MakeCurrent();
    target_.reset();
    own_.reset();
}

bool GlFrameCapture::Ready() {
    // A failed start is final for this object, so later captures neither try again nor repeat the
    // warning.
    if (failed_) return false;
    // With its own context, each capture makes it current again, as other code may have switched;
    // the window's context is taken as current already.
    if (shared_ || own_) return !context_ || context_->MakeCurrent();
    std::string error;
    context_ = OffscreenContext::Create(error);
    if (context_) {
        own_ = GlRenderer::Create(GlDialect::Desktop33, error);
        if (!own_) error = "the renderer does not start: " + error;
    }
    if (!own_) {
        Log::Warning("capture: no OpenGL (" + error + "); captures show the interface only");
        failed_ = true;
        own_.reset();
        context_.reset();
        return false;
    }
    return true;
}

FrameImage GlFrameCapture::ReadFrame() {
    Resolution r = engine_.GetDevice().CurrentResolution();
    // Without a usable current resolution, the device's screen size serves.
    if (r.width <= 0 || r.height <= 0)
        r = {engine_.GetDevice().ScreenWidth(), engine_.GetDevice().ScreenHeight()};
    return Capture(r.width, r.height);
}

FrameImage GlFrameCapture::Capture(int width, int height) {
    if (!Ready()) return raster_.Draw(width, height);
    GlRenderer& renderer = shared_ ? *shared_ : *own_;
    // The frame to draw again: the null back end's record headless, the window renderer's own.
    const FrameRecord* record = nullptr;
    // With neither a window renderer nor a recorder, record stays null and an empty frame is
    // drawn.
    if (shared_)
        record = &shared_->LastFrame();
    else if (NullRenderBackend* rec = RenderSystem::Of(engine_).Recorder())
        record = &rec->LastFrame();
    if (!target_ || target_->Width() != width || target_->Height() != height) {
        target_.reset();
        std::string error;
        target_ = GlTarget::Create(width, height, SAMPLES, error);
        if (!target_) {
            Log::Error("capture: " + error);
            return raster_.Draw(width, height);
        }
    }
    // The window's renderer shares this context, so the framebuffer bound before the capture is
    // put back after reading.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    target_->Bind();
    std::vector<DrawItem> items;
    const FrameRecord empty;
    renderer.DrawFrame((record ? *record : empty).View(items), width, height);
    Pixels p = target_->ReadPixels();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    FrameImage image{p.width, p.height, {}};
    image.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    // Four bytes in, three out: pixel 2 moves from bytes 8..10 to bytes 6..8.
    for (size_t i = 0, j = 0; i < p.rgba.size(); i += 4, j += 3) {
        image.rgb[j] = p.rgba[i];
        image.rgb[j + 1] = p.rgba[i + 1];
        image.rgb[j + 2] = p.rgba[i + 2];
    }
    if (!renderer.overlay) raster_.DrawOver(image);
    return image;
}

}  // namespace qb
