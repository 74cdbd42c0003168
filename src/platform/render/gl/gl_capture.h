#pragma once
// Captures of the real frame. A capture draws the last frame the engine drew once more, with the
// OpenGL renderer, into a target of its own at the current resolution, and reads it back: the 3D
// scene with the user interface over it. So a capture can happen at any point of a frame (the
// screenshot keys read it in Update), and a headless run that never captures never touches OpenGL.
//
// Headless, the capture makes an off-screen context at its first use; where none can be made it
// says so in one log line and falls back to the interface drawn in software (UiRaster). In a window
// it draws with the window's renderer in the window's context.
//
// Until the renderer has an interface pass (its overlay), the interface is drawn in software over
// the picture read back.
#include <memory>

#include "platform/device/screen_capture.h"
#include "platform/render/ui_raster.h"

namespace qb {

class GlRenderer;
class GlTarget;
class OffscreenContext;

class GlFrameCapture : public FrameSource {
public:
    /// Headless: an off-screen context of its own, made at the first capture.
    explicit GlFrameCapture(Engine& engine);
    /// In a window: draws with the window's renderer, whose context is current on this thread.
    GlFrameCapture(Engine& engine, GlRenderer& windowRenderer);
    ~GlFrameCapture() override;

    FrameImage ReadFrame() override;
    /// The frame at width × height pixels.
    FrameImage Capture(int width, int height);
    /// False once no OpenGL context could be made: captures are the software interface only.
    bool HasOpenGl() const { return !failed_; }

private:
    bool Ready();

    Engine& engine_;
    GlRenderer* shared_ = nullptr;
    // Torn down in reverse: the renderer and target while their context is still there.
    std::unique_ptr<OffscreenContext> context_;
    std::unique_ptr<GlRenderer> own_;
    std::unique_ptr<GlTarget> target_;
    bool failed_ = false;
    UiRaster raster_;
};

}  // namespace qb
