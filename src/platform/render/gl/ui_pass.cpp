#include "platform/render/gl/ui_pass.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <epoxy/gl.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace qb {

namespace {

constexpr const char* VERTEX_SHADER = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 frame;
layout(location = 3) in vec4 tint;
layout(location = 4) in vec3 mode;
uniform vec2 viewport;
out vec2 vTexCoord;
flat out vec4 vFrame;
out vec4 vTint;
flat out vec3 vMode;
void main() {
    vTexCoord = texCoord;
    vFrame = frame;
    vTint = tint;
    vMode = mode;
    gl_Position = vec4(position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// frame: the corner of the element its own axes start from, and its extent along them (negative
// where mirrored), in framebuffer pixels; fills are decided at the pixel's centre in those axes.
// mode: x the texture (0 none, 1..8 a colour texture's unit + 1, 9..16 a coverage texture's unit + 9),
// y the fill (0 none, 1 horizontal, 2 vertical, 3 radial), z the fill amount.
constexpr const char* FRAGMENT_SHADER = R"(
in vec2 vTexCoord;
flat in vec4 vFrame;
in vec4 vTint;
flat in vec3 vMode;
uniform sampler2D textures[8];
out vec4 fragColor;
vec4 Sample(int unit) {
    // OpenGL ES 3.0 indexes arrays of samplers by constants only.
    if (unit == 0) return textureLod(textures[0], vTexCoord, 0.0);
    if (unit == 1) return textureLod(textures[1], vTexCoord, 0.0);
    if (unit == 2) return textureLod(textures[2], vTexCoord, 0.0);
    if (unit == 3) return textureLod(textures[3], vTexCoord, 0.0);
    if (unit == 4) return textureLod(textures[4], vTexCoord, 0.0);
    if (unit == 5) return textureLod(textures[5], vTexCoord, 0.0);
    if (unit == 6) return textureLod(textures[6], vTexCoord, 0.0);
    return textureLod(textures[7], vTexCoord, 0.0);
}
void main() {
    const float TURN = 6.28318531;
    int fill = int(vMode.y + 0.5);
    float amount = vMode.z;
    vec2 local = (gl_FragCoord.xy - vFrame.xy) / vFrame.zw;
    if (fill == 1 && local.x > amount) discard;
    if (fill == 2 && local.y > amount) discard;
    if (fill == 3) {
        // Clockwise from the top about the centre, in the element's proportions.
        float angle = atan((local.x - 0.5) * abs(vFrame.z), (local.y - 0.5) * abs(vFrame.w));
        if (angle < 0.0) angle += TURN;
        if (angle > amount * TURN) discard;
    }
    int texture = int(vMode.x + 0.5);
    vec4 texel = vec4(1.0);
    if (texture > 0) texel = Sample((texture - 1) % 8);
    if (texture > 8) texel = vec4(texel.r);
    fragColor = texel * vTint;
}
)";

enum FillCode { FILL_NONE = 0, FILL_HORIZONTAL = 1, FILL_VERTICAL = 2, FILL_RADIAL = 3 };

/// What the pass changes, read when it starts and put back when it ends.
class SavedState {
public:
    SavedState() {
        for (GLenum cap : CAPS) enabled_.push_back(glIsEnabled(cap));
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend_[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend_[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_[3]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_[4]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_[5]);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
        for (int unit = 0; unit < GlUiPass::TEXTURE_SLOTS; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    ~SavedState() {
        for (size_t i = 0; i < std::size(CAPS); ++i) (enabled_[i] ? glEnable : glDisable)(CAPS[i]);
        glBlendFuncSeparate(blend_[0], blend_[1], blend_[2], blend_[3]);
        glBlendEquationSeparate(blend_[4], blend_[5]);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
        for (int unit = 0; unit < GlUiPass::TEXTURE_SLOTS; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures_[unit]);
        }
        glActiveTexture(activeTexture_);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    static constexpr GLenum CAPS[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_BLEND};
    std::vector<GLboolean> enabled_;
    GLint blend_[6] = {};
    GLint viewport_[4] = {};
    GLint program_ = 0, vao_ = 0, arrayBuffer_ = 0, activeTexture_ = 0, unpackAlignment_ = 4;
    GLint textures_[GlUiPass::TEXTURE_SLOTS] = {};
};

/// A PNG as a texture of premultiplied colour, so bilinear samples at a transparent edge do not pick
/// up its hidden colour, as the software picture's sprites; 0 when the file does not decode.
unsigned LoadSpriteTexture(const std::filesystem::path& file) {
    int width = 0, height = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!data) {
        Log::Error("ui pass: " + file.string() + " did not decode (" + stbi_failure_reason() + ")");
        return 0;
    }
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    for (size_t i = 0; i < bytes; i += 4)
        for (size_t k = 0; k < 3; ++k)
            data[i + k] = static_cast<unsigned char>((data[i + k] * data[i + 3] + 127) / 255);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stbi_image_free(data);
    return texture;
}

}  // namespace

std::unique_ptr<GlUiPass> GlUiPass::Create(GlDialect dialect, std::string& error) {
    return Create(dialect, Options{}, error);
}

std::unique_ptr<GlUiPass> GlUiPass::Create(GlDialect dialect, const Options& options, std::string& error) {
    unsigned program = CompileProgram(dialect, VERTEX_SHADER, FRAGMENT_SHADER, error);
    if (!program) return nullptr;
    std::unique_ptr<GlUiPass> pass(new GlUiPass(options));
    pass->program_ = program;
    SavedState saved;
    glUseProgram(program);
    const GLint units[TEXTURE_SLOTS] = {0, 1, 2, 3, 4, 5, 6, 7};
    glUniform1iv(glGetUniformLocation(program, "textures"), TEXTURE_SLOTS, units);
    pass->viewportLocation_ = glGetUniformLocation(program, "viewport");

    glGenVertexArrays(1, &pass->vao_);
    glBindVertexArray(pass->vao_);
    glGenBuffers(1, &pass->vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, pass->vbo_);
    glGenBuffers(1, &pass->ebo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pass->ebo_);
    const struct {
        GLuint location;
        GLint size;
        size_t offset;
    } attributes[] = {{0, 2, offsetof(Vertex, x)},
                      {1, 2, offsetof(Vertex, u)},
                      {2, 4, offsetof(Vertex, frameX)},
                      {3, 4, offsetof(Vertex, r)},
                      {4, 3, offsetof(Vertex, texture)}};
    for (const auto& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(a.offset));
    }
    return pass;
}

GlUiPass::~GlUiPass() {
    for (const auto& [file, texture] : sprites_)
        if (texture) glDeleteTextures(1, &texture);
    const GLuint buffers[] = {vbo_, ebo_};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void GlUiPass::Draw(const Engine& engine, int width, int height) {
    drawCalls_ = 0;
    vertices_.clear();
    batches_.clear();
    glyphQuadPages_.clear();
    const Device& device = engine.GetDevice();
    if (width <= 0 || height <= 0 || device.ScreenWidth() <= 0 || device.ScreenHeight() <= 0) return;
    SavedState saved;
    if (atlas_.Pages() > options_.atlasMaxPages) atlas_.Clear();
    // The screen's layout stretched over the framebuffer, as the software picture does.
    const float sx = static_cast<float>(width) / static_cast<float>(device.ScreenWidth());
    const float sy = static_cast<float>(height) / static_cast<float>(device.ScreenHeight());
    for (const UiDrawItem& item : UiDrawList(engine)) {
        if (const auto* image = dynamic_cast<const Image*>(item.graphic))
            AddImage(item, *image, sx, sy, width, height);
        else if (const auto* text = dynamic_cast<const Text*>(item.graphic))
            AddText(item, *text, sx, sy, width, height);
    }
    Flush(width, height);
}

void GlUiPass::AddImage(const UiDrawItem& item, const Image& image, float sx, float sy, int width,
                        int height) {
    const float fill = image.ShownFillAmount();
    if (image.color.a <= 0 || fill <= 0) return;
    const Rect r{item.rect.x * sx, item.rect.y * sy, item.rect.width * sx, item.rect.height * sy};
    if (r.width <= 0 || r.height <= 0 || CoverPixels(r, width, height).Empty()) return;
    // A mirrored element runs its own axes, and so its fill and its sprite, from the other side.
    const bool mirrorX = item.scale.x < 0, mirrorY = item.scale.y < 0;
    const float u0 = mirrorX ? 1.0f : 0.0f, v0 = mirrorY ? 0.0f : 1.0f;
    const Quad q{r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, 1 - u0, 1 - v0};
    Fill f{mirrorX ? r.x + r.width : r.x,
           mirrorY ? r.y + r.height : r.y,
           mirrorX ? -r.width : r.width,
           mirrorY ? -r.height : r.height,
           FILL_NONE,
           fill};
    if (fill < 1) {
        switch (image.GetFillMethod()) {
            case FillMethod::Horizontal:
                f.method = FILL_HORIZONTAL;
                break;
            case FillMethod::Vertical:
                f.method = FILL_VERTICAL;
                break;
            case FillMethod::Radial:
                f.method = FILL_RADIAL;
                break;
        }
    }
    const Sprite& sprite = image.GetSprite();
    const unsigned texture = sprite.IsEmpty() ? 0 : SpriteTexture(sprite.File());
    AddQuad(q, texture, false, image.color, f);
}

void GlUiPass::AddText(const UiDrawItem& item, const Text& text, float sx, float sy, int width, int height) {
    const float px = static_cast<float>(text.fontSize) * std::abs(item.scale.y) * sy;
    if (text.color.a <= 0 || px < 1 || text.text.empty()) return;
    const Font* font = fonts_.For(text);
    if (!font) return;
    const Rect r{item.rect.x * sx, item.rect.y * sy, item.rect.width * sx, item.rect.height * sy};
    const PixelSpan clip = CoverPixels(r, width, height);
    if (clip.Empty()) return;
    // Glyph boxes run with y down from the top; the cut is in the same rows.
    const int clipTop = height - clip.y1, clipBottom = height - clip.y0;
    for (const TextLine& line : LayOutText(*font, text.text, px, text.Alignment(), r, height)) {
        for (const GlyphPlacement& g : font->Place(line.text, px)) {
            const GlyphAtlas::Slot* slot = atlas_.Find(*font, px, g);
            if (!slot) continue;
            const int left = line.penX + g.x0, top = line.baseline + g.y0;
            const int x0 = std::max(left, clip.x0), x1 = std::min(left + g.x1 - g.x0, clip.x1);
            const int y0 = std::max(top, clipTop), y1 = std::min(top + g.y1 - g.y0, clipBottom);
            if (x0 >= x1 || y0 >= y1) continue;
            const auto f = [](int v) { return static_cast<float>(v); };
            const Quad q{f(x0),
                         f(height - y1),
                         f(x1),
                         f(height - y0),
                         f(slot->x + x0 - left),
                         f(slot->y + y1 - top),
                         f(slot->x + x1 - left),
                         f(slot->y + y0 - top)};
            AddQuad(q, atlas_.Texture(slot->page), true, text.color, Fill{});
            glyphQuadPages_.back() = slot->page;
        }
    }
}

void GlUiPass::AddQuad(const Quad& q, unsigned texture, bool coverage, const Color& tint, const Fill& fill) {
    const size_t quads = glyphQuadPages_.size();
    if (batches_.empty()) batches_.push_back({quads, 0, {}});
    float slot = 0;
    if (texture) {
        std::vector<unsigned>* textures = &batches_.back().textures;
        auto it = std::find(textures->begin(), textures->end(), texture);
        if (it == textures->end()) {
            if (textures->size() == TEXTURE_SLOTS) {
                batches_.push_back({quads, 0, {}});
                textures = &batches_.back().textures;
            }
            textures->push_back(texture);
            it = textures->end() - 1;
        }
        slot = static_cast<float>(1 + (it - textures->begin()) + (coverage ? TEXTURE_SLOTS : 0));
    }
    ++batches_.back().quads;
    glyphQuadPages_.push_back(-1);
    const float a = Clamp01(tint.a);
    const auto corner = [&](float x, float y, float u, float v) {
        vertices_.push_back({x, y, u, v, fill.frameX, fill.frameY, fill.frameWidth, fill.frameHeight,
                             tint.r * tint.a, tint.g * tint.a, tint.b * tint.a, a, slot, fill.method,
                             fill.amount});
    };
    corner(q.x0, q.y0, q.u0, q.v0);
    corner(q.x1, q.y0, q.u1, q.v0);
    corner(q.x0, q.y1, q.u0, q.v1);
    corner(q.x1, q.y1, q.u1, q.v1);
}

unsigned GlUiPass::SpriteTexture(const std::filesystem::path& file) {
    auto it = sprites_.find(file);
    if (it == sprites_.end()) it = sprites_.emplace(file, LoadSpriteTexture(file)).first;
    return it->second;
}

void GlUiPass::Flush(int width, int height) {
    const size_t quads = glyphQuadPages_.size();
    if (quads == 0) return;
    // Glyph coordinates are texels until now: the pages have their final sizes for this frame.
    for (size_t i = 0; i < quads; ++i) {
        const int page = glyphQuadPages_[i];
        if (page < 0) continue;
        const float w = static_cast<float>(atlas_.PageWidth(page)),
                    h = static_cast<float>(atlas_.PageHeight(page));
        for (size_t k = 0; k < 4; ++k) {
            vertices_[i * 4 + k].u /= w;
            vertices_[i * 4 + k].v /= h;
        }
    }
    atlas_.Upload();

    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    if (quads > indexQuads_) {
        indexQuads_ = std::max(quads, indexQuads_ * 2);
        std::vector<GLuint> indices;
        indices.reserve(indexQuads_ * 6);
        for (GLuint i = 0; i < indexQuads_; ++i)
            for (GLuint k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(i * 4 + k);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glViewport(0, 0, width, height);
    glUseProgram(program_);
    glUniform2f(viewportLocation_, static_cast<float>(width), static_cast<float>(height));
    for (const Batch& batch : batches_) {
        for (size_t unit = 0; unit < batch.textures.size(); ++unit) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, batch.textures[unit]);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(batch.firstQuad * 6 * sizeof(GLuint)));
        ++drawCalls_;
    }
}

}  // namespace qb
