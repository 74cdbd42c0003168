#pragma once
// OpenGL without a window: a context on Mesa's surfaceless EGL platform (or the default EGL display),
// drawing into a framebuffer object of our own. Captures, the visual test and the renderer's tests
// use it; the window has a context of its own (GLFW) and draws into its default framebuffer.
//
// Everything here speaks the subset OpenGL 3.3 core shares with OpenGL ES 3.0, so the same calls run
// on phones and in browsers; shaders differ only in their first line (see GlDialect).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class GlDialect { Desktop33, Es30 };

/// The line a shader starts with in this dialect ("#version 330 core", or "#version 300 es" with a
/// default float precision).
std::string_view GlslHeader(GlDialect dialect);

/// A compiled and linked program; 0 with the compiler's or linker's log in `error`. The sources are
/// the shaders' bodies, without a #version line.
unsigned CompileProgram(GlDialect dialect, std::string_view vertexBody, std::string_view fragmentBody,
                        std::string& error);

/// Draws go to the current context's own framebuffer (a window's) from now on, over all of it.
void BindWindowFramebuffer(int width, int height);

/// An RGBA picture, rows from the top, 8 bits a channel.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// A colour and depth target of its own size, multisampled when `samples` > 1; reading it back
/// resolves the samples first. Its context must still be current when it goes.
class GlTarget {
public:
    /// Needs a current context; null with the reason when the driver refuses the format.
    static std::unique_ptr<GlTarget> Create(int width, int height, int samples, std::string& error);
    ~GlTarget();
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Draws go here from now on, with the viewport set to the whole target.
    void Bind() const;
    Pixels ReadPixels() const;

private:
    GlTarget() = default;
    int width_ = 0, height_ = 0, samples_ = 1;
    unsigned framebuffer_ = 0, color_ = 0, depth_ = 0;
    unsigned resolveFramebuffer_ = 0, resolveColor_ = 0;  // only when multisampled
};

/// A current OpenGL 3.3 core context with no window, on the calling thread.
class OffscreenContext {
public:
    /// Null with the reason when no EGL display or no suitable context is available (a machine
    /// without Mesa's EGL, say); callers then fall back to drawing without OpenGL.
    static std::unique_ptr<OffscreenContext> Create(std::string& error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// Makes the context current on the calling thread again.
    bool MakeCurrent();
    /// The driver's renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)").
    std::string Renderer() const;
    /// Waits until everything asked of the context so far is done.
    void Finish();

private:
    OffscreenContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace qb
