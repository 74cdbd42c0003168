/*
 * Makes what drawing needs before any scene exists: linked shader programs, framebuffers to draw
 * into and read back, and an EGL context that has no window. Off screen, a context is created and
 * made current first, then a target is created on it, drawn into and read back, and the target
 * goes before the context does. Every GL call acts on the context current on the calling thread.
 * Creation reports failure through a null or zero result with the reason in `error`, and whatever
 * was half built is released on the way out. Browser builds swap the EGL part for one whose
 * creation fails.
 */
#include "platform/render/gl/gl_context.h"

#include <algorithm>

#ifndef __EMSCRIPTEN__
#include <epoxy/egl.h>
#endif
#include "platform/render/gl/gl_api.h"

namespace qb {

// GLSL wants #version before anything else in the source, so the header is put in front of the
// body and ends in a newline. ES fragment shaders have no default precision for floats, hence the
// extra lines there.
std::string_view GlslHeader(GlDialect dialect) {
    return dialect == GlDialect::Es30 ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                      : "#version 330 core\n";
}

namespace {

/// A shader's or a program's info log, through the matching pair of queries.
template <class GetIv, class GetLog>
std::string InfoLog(GLuint name, GetIv getIv, GetLog getLog) {
    // The reported length counts the terminating zero, and it is 0 when there is no log. The
    // buffer then still holds one zero byte, so `data()` is a valid empty C string.
    GLint length = 0;
    getIv(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    getLog(name, length, nullptr, log.data());
    // Going through the C string cuts the result at the first zero, so the terminator and unused
    // bytes do not end up in the message.
    return log.c_str();
}

// Returns a shader the caller must delete, or 0 with the stage's name and log in `error`. `error`
// is left as it was on success.
GLuint CompileShader(GLenum kind, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    // Null lengths mean the text is read up to its zero, which `c_str()` guarantees.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

}  // namespace

// The caller owns the returned program. Each early exit deletes what was made before it, so a
// failure leaves no shader or program behind.
unsigned CompileProgram(GlDialect dialect, std::string_view vertexBody, std::string_view fragmentBody,
                        std::string& error) {
    std::string header(GlslHeader(dialect));
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, header + std::string(vertexBody), error);
    if (!vertex) return 0;
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, header + std::string(fragmentBody), error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // A shader deleted while attached lives on until its program goes, so both can be given up
    // here, before the link result is known, and neither path below has to think of them.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    error = "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    return 0;
}

std::unique_ptr<GlTarget> GlTarget::Create(int width, int height, int samples, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "a target needs a positive size";
        return nullptr;
    }
    // From here on the object owns each name as soon as it is generated, so an early return lets
    // the destructor free them.
    std::unique_ptr<GlTarget> t(new GlTarget);
    t->width_ = width;
    t->height_ = height;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped to 1 up to the driver's maximum: with a maximum of 4, asking for 8 gives 4 and
    // asking for 0 gives 1. The clamped value, not the requested one, decides below whether a
    // resolve framebuffer is needed.
    t->samples_ = samples > maxSamples ? maxSamples : (samples < 1 ? 1 : samples);

    glGenFramebuffers(1, &t->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer_);
    glGenRenderbuffers(1, &t->color_);
    glBindRenderbuffer(GL_RENDERBUFFER, t->color_);
    if (t->samples_ > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->samples_, GL_RGBA8, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->color_);
    glGenRenderbuffers(1, &t->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth_);
    // Colour and depth must have the same sample count, or the framebuffer is incomplete.
    if (t->samples_ > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->samples_, GL_DEPTH24_STENCIL8, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the driver refuses a " + std::to_string(width) + "x" + std::to_string(height) + " target";
        return nullptr;
    }
    // Multisampled storage cannot be read with glReadPixels, so a second, single-sampled
    // framebuffer of the same size receives the resolved colour. It needs no depth, since nothing
    // but the blit draws into it.
    if (t->samples_ > 1) {
        glGenFramebuffers(1, &t->resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, t->resolveFramebuffer_);
        glGenRenderbuffers(1, &t->resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, t->resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->resolveColor_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the driver refuses a resolve target";
            return nullptr;
        }
    }
    // Building the resolve framebuffer left that one bound; a new target is handed over ready to
    // be drawn into.
    t->Bind();
    return t;
}

GlTarget::~GlTarget() {
    // GL ignores the name 0 when deleting, so a target without resolve buffers, or one given up
    // half way, needs no checks here.
    GLuint framebuffers[] = {framebuffer_, resolveFramebuffer_};
    GLuint renderbuffers[] = {color_, depth_, resolveColor_};
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(3, renderbuffers);
}

void GlTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

// Leaves this target's framebuffer bound for both reading and drawing, whichever one was bound
// before, and does not touch the viewport.
Pixels GlTarget::ReadPixels() const {
    Pixels p;
    p.width = width_;
    p.height = height_;
    p.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    GLuint source = framebuffer_;
    if (samples_ > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
        // A blit from a multisampled to a single-sampled framebuffer averages the samples. Both
        // rectangles must be the same size for that.
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFramebuffer_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // Rows are packed without padding, which is what the buffer's size of width * height * 4
    // counts on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(p.rgba.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL hands rows over from the bottom, `Pixels` wants them from the top: with a height of 3,
    // row 0 of the result is copied from row 2 of what was read.
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::copy_n(bottomUp.data() + (height_ - 1 - y) * row, row, p.rgba.data() + y * row);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return p;
}

#ifdef __EMSCRIPTEN__
// A page has its canvas's context and no other; captures draw with the window's renderer.
std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error) {
    error = "no off-screen context in a browser";
    return nullptr;
}
OffscreenContext::~OffscreenContext() = default;
bool OffscreenContext::MakeCurrent() {
    return display_ && context_;
}
std::string OffscreenContext::Renderer() const {
    return {};
}
void OffscreenContext::Finish() {}
#else
std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error) {
    EGLDisplay display = EGL_NO_DISPLAY;
    // This is a client extension, which belongs to no display, so it is asked for with
    // EGL_NO_DISPLAY before any display is open.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = "EGL does not initialise";
        return nullptr;
    }
    // `MakeCurrent` passes no surface at all, which EGL accepts only with this extension.
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) {
        eglTerminate(display);
        error = "EGL cannot make a context current without a surface";
        return nullptr;
    }
    // Must come before the context is created: eglCreateContext makes a context for the API bound
    // on this thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        error = "EGL offers no desktop OpenGL";
        return nullptr;
    }
    const EGLint configAttributes[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    eglChooseConfig(display, configAttributes, &config, 1, &configs);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    // When no config matches, the context is asked for without one. A driver that cannot do that
    // returns no context, which the next check catches.
    EGLContext context = eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                          contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        error = "EGL refuses an OpenGL 3.3 core context";
        return nullptr;
    }
    // Up to here each failure had to terminate the display itself; now the object holds both
    // handles and its destructor does it.
    std::unique_ptr<OffscreenContext> c(new OffscreenContext);
    c->display_ = display;
    c->context_ = context;
    if (!c->MakeCurrent()) {
        error = "the OpenGL context cannot be made current";
        return nullptr;
    }
    return c;
}

OffscreenContext::~OffscreenContext() {
    if (!display_) return;
    // A context that is still current is only marked for deletion, so it is released from this
    // thread first. The display is terminated last, as the calls before it need it.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

bool OffscreenContext::MakeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

std::string OffscreenContext::Renderer() const {
    // GL answers null when no context is current; an empty string is returned then.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

void OffscreenContext::Finish() {
    // Waits for the context current on this thread, so this one has to be current.
    glFinish();
}

#endif

void BindWindowFramebuffer(int width, int height) {
    // Framebuffer 0 is the one the context was given by its window system.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

}  // namespace qb
