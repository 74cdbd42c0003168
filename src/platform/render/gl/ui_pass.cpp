/*
 * Turns the engine's list of interface items into quads and draws them in as few GL calls as their
 * atlas pages and order allow. Draw empties the frame's vectors, then AddImage and AddText scale
 * each item to framebuffer pixels, find its place in an atlas and pass quads to AddQuad, which
 * groups them into batches. Nothing reaches the framebuffer until Flush, which normalises texture
 * coordinates, uploads the atlases and draws the batches in order. Create and Draw each hold a
 * SavedState, so the caller's GL state comes back when they return. The Vertex struct, the
 * attribute table in Create and both shaders describe one layout and must change together.
 */
#include "platform/render/gl/ui_pass.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render/gl/gl_api.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace qb {

namespace {

// Positions arrive in framebuffer pixels and are mapped to clip space here: x = 200 in a viewport
// 800 wide gives 200 / 800 * 2 - 1 = -0.5. The flat outputs are equal at a quad's four corners, so
// it does not matter which vertex supplies them.
constexpr const char* VERTEX_SHADER = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 bounds;
layout(location = 3) in vec4 frame;
layout(location = 4) in vec4 tint;
layout(location = 5) in vec3 mode;
uniform vec2 viewport;
out vec2 vTexCoord;
flat out vec4 vBounds;
flat out vec4 vFrame;
out vec4 vTint;
flat out vec3 vMode;
void main() {
    vTexCoord = texCoord;
    vBounds = bounds;
    vFrame = frame;
    vTint = tint;
    vMode = mode;
    gl_Position = vec4(position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// bounds: the sprite's outer texel centres, where its samples stop, as at a texture's own edge.
// frame: the corner of the element its own axes start from, and its extent along them (negative
// where mirrored), in framebuffer pixels; fills are decided at the pixel's centre in those axes.
// mode: x what is sampled (0 nothing, 1 the sprite page, 2 the glyph page), y the fill (0 none,
// 1 horizontal, 2 vertical, 3 radial), z the fill amount.
constexpr const char* FRAGMENT_SHADER = R"(
in vec2 vTexCoord;
flat in vec4 vBounds;
flat in vec4 vFrame;
in vec4 vTint;
flat in vec3 vMode;
uniform sampler2D sprites;
uniform sampler2D glyphs;
out vec4 fragColor;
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
    int source = int(vMode.x + 0.5);
    vec4 texel = vec4(1.0);
    if (source == 1) texel = textureLod(sprites, clamp(vTexCoord, vBounds.xy, vBounds.zw), 0.0);
    else if (source == 2) texel = vec4(textureLod(glyphs, vTexCoord, 0.0).r);
    fragColor = texel * vTint;
}
)";

// These values travel as floats in the vertices and are compared as integers in the fragment
// shader, so a change here needs the same change there.
enum FillCode { FILL_NONE = 0, FILL_HORIZONTAL = 1, FILL_VERTICAL = 2, FILL_RADIAL = 3 };

/// What the pass changes, read when it starts and put back when it ends.
class SavedState {
public:
    SavedState() {
        for (GLenum cap : CAPS) enabled_.push_back(glIsEnabled(cap));
        // Slots 0 to 3 follow the parameter order of glBlendFuncSeparate and slots 4 and 5 that of
        // glBlendEquationSeparate, which is how the destructor passes them back.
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
        // Read before the loop below, which switches the active unit itself.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
        for (int unit = 0; unit < UNITS; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    ~SavedState() {
        // enabled_ was filled in CAPS order, so the same index names the same capability.
        for (size_t i = 0; i < std::size(CAPS); ++i) (enabled_[i] ? glEnable : glDisable)(CAPS[i]);
        glBlendFuncSeparate(blend_[0], blend_[1], blend_[2], blend_[3]);
        glBlendEquationSeparate(blend_[4], blend_[5]);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glUseProgram(program_);
        // The element buffer binding is part of the vertex array, so it returns with it; the array
        // buffer binding is not, and is restored separately.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
        for (int unit = 0; unit < UNITS; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures_[unit]);
        }
        // Comes last because the loop above leaves unit 1 active.
        glActiveTexture(activeTexture_);
    }
    // A copy would put the old state back a second time, at some later moment.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    static constexpr GLenum CAPS[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_BLEND};
    // Unit 0 holds the sprite page and unit 1 the glyph page; a further sampler would need this
    // raised for its binding to be restored.
    static constexpr int UNITS = 2;
    std::vector<GLboolean> enabled_;
    GLint blend_[6] = {};
    GLint viewport_[4] = {};
    GLint program_ = 0, vao_ = 0, arrayBuffer_ = 0, activeTexture_ = 0, unpackAlignment_ = 4;
    GLint textures_[UNITS] = {};
};

/// A PNG's pixels as premultiplied colour, so bilinear samples at a transparent edge do not pick up
/// its hidden colour, as the software picture's sprites; empty when the file does not decode.
std::vector<uint8_t> DecodeSprite(const std::filesystem::path& file, int& width, int& height) {
    int channels = 0;
    // The final 4 makes stb_image deliver RGBA whatever the file holds, so the loops below can
    // step by four bytes.
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!data) {
        Log::Error("ui pass: " + file.string() + " did not decode (" + stbi_failure_reason() + ")");
        return {};
    }
    // The cast comes first so that the product is computed in size_t rather than in int.
    std::vector<uint8_t> pixels(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
    // 100. Alpha itself is left alone.
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            pixels[i + k] = static_cast<uint8_t>((pixels[i + k] * pixels[i + 3] + 127) / 255);
    return pixels;
}

}  // namespace

std::unique_ptr<GlUiPass> GlUiPass::Create(GlDialect dialect, std::string& error) {
    return Create(dialect, Options{}, error);
}

std::unique_ptr<GlUiPass> GlUiPass::Create(GlDialect dialect, const Options& options, std::string& error) {
    unsigned program = CompileProgram(dialect, VERTEX_SHADER, FRAGMENT_SHADER, error);
    if (!program) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<GlUiPass> pass(new GlUiPass(options));
    pass->program_ = program;
    SavedState saved;
    // glUniform1i writes to the program in use. The sampler units stay stored in the program, so
    // they are set once here and not in each frame.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "sprites"), 0);
    glUniform1i(glGetUniformLocation(program, "glyphs"), 1);
    pass->viewportLocation_ = glGetUniformLocation(program, "viewport");

    glGenVertexArrays(1, &pass->vao_);
    glBindVertexArray(pass->vao_);
    glGenBuffers(1, &pass->vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, pass->vbo_);
    glGenBuffers(1, &pass->ebo_);
    // Bound while vao_ is bound, so the vertex array remembers it; Flush relies on this and binds
    // only vao_ before filling or reading the indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pass->ebo_);
    // Location, number of floats and byte offset of each shader input. The last entry spans three
    // neighbouring fields, source, fillMethod and fillAmount, so those must stay adjacent and in
    // that order.
    const struct {
        GLuint location;
        GLint size;
        size_t offset;
    } attributes[] = {{0, 2, offsetof(Vertex, x)},    {1, 2, offsetof(Vertex, u)},
                      {2, 4, offsetof(Vertex, minU)}, {3, 4, offsetof(Vertex, frameX)},
                      {4, 4, offsetof(Vertex, r)},    {5, 3, offsetof(Vertex, source)}};
    for (const auto& a : attributes) {
        glEnableVertexAttribArray(a.location);
        // The call also records the array buffer bound at this moment, so vbo_ must be bound
        // before it.
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(a.offset));
    }
    return pass;
}

GlUiPass::GlUiPass(const Options& options)
    : options_(options),
      fonts_(options.defaultFont),
      glyphs_(1, options.glyphAtlasSize, options.glyphAtlasMaxSize),
      sprites_(4, options.spriteAtlasSize, options.spriteAtlasMaxSize) {}

GlUiPass::~GlUiPass() {
    const GLuint buffers[] = {vbo_, ebo_};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void GlUiPass::Draw(const Engine& engine, int width, int height) {
    // Reset ahead of the early return, so a skipped frame reports no draw calls. Clearing the
    // vectors keeps their capacity for the next frame.
    drawCalls_ = 0;
    vertices_.clear();
    batches_.clear();
    quadSources_.clear();
    const Device& device = engine.GetDevice();
    // The screen size divides below, so zero must stop here.
    if (width <= 0 || height <= 0 || device.ScreenWidth() <= 0 || device.ScreenHeight() <= 0) return;
    SavedState saved;
    // Done only before any quad is queued, since queued quads refer to pages and slots by
    // position. The atlas and its lookup table are emptied together, or old slots would point at
    // space given to other glyphs. With the default limit of 4, a fifth page triggers it.
    if (glyphs_.Pages() > options_.glyphAtlasMaxPages) {
        glyphs_.Clear();
        glyphSlots_.clear();
    }
    // The screen's layout stretched over the framebuffer, as the software picture does.
    const float sx = static_cast<float>(width) / static_cast<float>(device.ScreenWidth());
    // Each axis has its own factor: an 800 x 600 screen on a 1600 x 900 framebuffer gives sx = 2
    // and sy = 1.5.
    const float sy = static_cast<float>(height) / static_cast<float>(device.ScreenHeight());
    // Items are queued in list order, which becomes the blending order; a graphic that is neither
    // an Image nor a Text adds nothing.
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
    // Tested before the sprite lookup, so an element that covers no pixel does not cause its file
    // to be decoded.
    if (r.width <= 0 || r.height <= 0 || CoverPixels(r, width, height).Empty()) return;
    // A mirrored element runs its own axes, and so its fill and its sprite, from the other side.
    const bool mirrorX = item.scale.x < 0, mirrorY = item.scale.y < 0;
    // Sprite rows run from the top down while y runs up, so the unmirrored bottom edge takes v =
    // 1.
    const float u0 = mirrorX ? 1.0f : 0.0f, v0 = mirrorY ? 0.0f : 1.0f;
    Quad q{r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, 1 - u0, 1 - v0};
    // A mirrored axis starts at the far side with a negative extent. For x = 100 and width 50 the
    // origin is 150 and the extent -50, so a pixel centre at 110.5 lies at -39.5 / -50 = 0.79
    // along the axis.
    Fill f{mirrorX ? r.x + r.width : r.x,
           mirrorY ? r.y + r.height : r.y,
           mirrorX ? -r.width : r.width,
           mirrorY ? -r.height : r.height,
           FILL_NONE,
           fill};
    // A full element keeps FILL_NONE, so the shader discards none of its pixels.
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
    const SpriteSlot* s = sprite.IsEmpty() ? nullptr : FindSprite(sprite.File());
    // An image without a sprite and one whose file did not decode both end up as a plain rectangle
    // of the image's colour.
    if (!s) {
        AddQuad(q, {}, image.color, f);
        return;
    }
    // From the element's own 0..1 to the sprite's texels in its page.
    const auto toU = [&](float u) {
        return static_cast<float>(s->slot.x) + u * static_cast<float>(s->width);
    };
    const auto toV = [&](float v) {
        return static_cast<float>(s->slot.y) + v * static_cast<float>(s->height);
    };
    q.u0 = toU(q.u0), q.u1 = toU(q.u1), q.v0 = toV(q.v0), q.v1 = toV(q.v1);
    // Taken from 0 and 1 rather than from q, whose ends swap when mirrored, so the minimum stays
    // below the maximum. A sprite 32 wide at slot x 10 is held to 10.5 to 41.5, which keeps
    // bilinear samples off its neighbours in the page.
    q.minU = toU(0) + 0.5f, q.maxU = toU(1) - 0.5f, q.minV = toV(0) + 0.5f, q.maxV = toV(1) - 0.5f;
    AddQuad(q, {Source::Sprite, s->slot.page}, image.color, f);
}

void GlUiPass::AddText(const UiDrawItem& item, const Text& text, float sx, float sy, int width, int height) {
    const float px = TextPixelSize(text, item.scale.y * sy);
    if (text.color.a <= 0 || px < 1 || text.text.empty()) return;
    const Font* font = fonts_.For(text);
    if (!font) return;
    const Rect r{item.rect.x * sx, item.rect.y * sy, item.rect.width * sx, item.rect.height * sy};
    const PixelSpan clip = CoverPixels(r, width, height);
    if (clip.Empty()) return;
    // Glyph boxes run with y down from the top; the cut is in the same rows.
    const int clipTop = height - clip.y1, clipBottom = height - clip.y0;
    // Layout gets the whole rectangle, not the clipped one, so a text partly off the framebuffer
    // keeps its line positions.
    for (const TextLine& line : LayOutText(*font, text.text, px, text.Alignment(), r, height)) {
        for (const GlyphPlacement& g : font->Place(line.text, px)) {
            const int left = line.penX + g.x0, top = line.baseline + g.y0;
            const int x0 = std::max(left, clip.x0), x1 = std::min(left + g.x1 - g.x0, clip.x1);
            const int y0 = std::max(top, clipTop), y1 = std::min(top + g.y1 - g.y0, clipBottom);
            // Skipped before FindGlyph, so glyphs cut away entirely, or with an empty box, take no
            // atlas space.
            if (x0 >= x1 || y0 >= y1) continue;
            const TextureAtlas::Slot* slot = FindGlyph(*font, px, g);
            const auto f = [](int v) { return static_cast<float>(v); };
            // The texel range shifts with the cut: with left = 95, a clip at 100 and a slot at x
            // 40, u0 is 40 + 100 - 95 = 45. One texel falls on one pixel, and the rows flip
            // because y0 is the lower edge.
            const Quad q{f(x0),
                         f(height - y1),
                         f(x1),
                         f(height - y0),
                         f(slot->x + x0 - left),
                         f(slot->y + y1 - top),
                         f(slot->x + x1 - left),
                         f(slot->y + y0 - top)};
            // The default Fill has a 1 x 1 frame, so the shader's division by the frame's extent
            // stays defined.
            AddQuad(q, {Source::Glyph, slot->page}, text.color, Fill{});
        }
    }
}

void GlUiPass::AddQuad(const Quad& q, QuadSource source, const Color& tint, const Fill& fill) {
    unsigned spritePage = source.source == Source::Sprite ? sprites_.Texture(source.page) : 0;
    unsigned glyphPage = source.source == Source::Glyph ? glyphs_.Texture(source.page) : 0;
    // A quad joins the last batch if the page it needs is already there or that atlas has no page
    // yet. A batch with only sprite page 3 accepts any glyph quad, but one reading sprite page 4
    // starts a new batch. Earlier batches are not tried, as that would break the back-to-front
    // order.
    const bool fits =
        !batches_.empty() &&
        (!spritePage || !batches_.back().spritePage || batches_.back().spritePage == spritePage) &&
        (!glyphPage || !batches_.back().glyphPage || batches_.back().glyphPage == glyphPage);
    // The count is read before this quad's source is appended, so it is the new quad's own index.
    if (!fits) batches_.push_back({quadSources_.size(), 0, 0, 0});
    Batch& batch = batches_.back();
    ++batch.quads;
    if (spritePage) batch.spritePage = spritePage;
    if (glyphPage) batch.glyphPage = glyphPage;
    quadSources_.push_back(source);

    const float a = Clamp01(tint.a);
    // The order of Source gives 0, 1 and 2, the numbers the shader tests to choose its sampler.
    const float kind = static_cast<float>(source.source);
    const auto corner = [&](float x, float y, float u, float v) {
        vertices_.push_back({x, y, u, v, q.minU, q.minV, q.maxU, q.maxV, fill.frameX, fill.frameY,
                             fill.frameWidth, fill.frameHeight, tint.r * tint.a, tint.g * tint.a,
                             tint.b * tint.a, a, kind, fill.method, fill.amount});
    };
    // Bottom left, bottom right, top left, top right: the index pattern in Flush depends on this
    // order.
    corner(q.x0, q.y0, q.u0, q.v0);
    corner(q.x1, q.y0, q.u1, q.v0);
    corner(q.x0, q.y1, q.u0, q.v1);
    corner(q.x1, q.y1, q.u1, q.v1);
}

const GlUiPass::SpriteSlot* GlUiPass::FindSprite(const std::filesystem::path& file) {
    auto it = spriteSlots_.find(file);
    if (it == spriteSlots_.end()) {
        SpriteSlot s;
        std::vector<uint8_t> pixels = DecodeSprite(file, s.width, s.height);
        std::optional<SpriteSlot> found;
        if (!pixels.empty()) {
            s.slot = sprites_.Add(s.width, s.height, pixels.data());
            found = s;
        }
        // A failed decode is stored as an empty optional, so the file is neither read nor logged
        // again.
        it = spriteSlots_.emplace(file, found).first;
    }
    // Elements of a std::map do not move when others are inserted, so the pointer stays good after
    // later sprites are added.
    return it->second ? &*it->second : nullptr;
}

const TextureAtlas::Slot* GlUiPass::FindGlyph(const Font& font, float px, const GlyphPlacement& glyph) {
    // The exact pixel size is part of the key, so one letter at two sizes takes two slots, and so
    // do its different subpixel positions.
    const GlyphKey key{&font, px, glyph.glyph, glyph.subpixel};
    auto it = glyphSlots_.find(key);
    if (it == glyphSlots_.end()) {
        const std::vector<uint8_t> bitmap = font.RenderGlyph(glyph, px);
        it = glyphSlots_.emplace(key, glyphs_.Add(glyph.x1 - glyph.x0, glyph.y1 - glyph.y0, bitmap.data()))
                 .first;
    }
    return &it->second;
}

void GlUiPass::Flush(int width, int height) {
    const size_t quads = quadSources_.size();
    if (quads == 0) return;
    // Texture coordinates are texels until now: the pages have their final sizes for this frame.
    for (size_t i = 0; i < quads; ++i) {
        const QuadSource& s = quadSources_[i];
        if (s.source == Source::None) continue;
        const TextureAtlas& atlas = s.source == Source::Sprite ? sprites_ : glyphs_;
        const float w = static_cast<float>(atlas.PageWidth(s.page)),
                    h = static_cast<float>(atlas.PageHeight(s.page));
        for (size_t k = 0; k < 4; ++k) {
            Vertex& v = vertices_[i * 4 + k];
            // Dividing this late matters when a page grows during the frame: texel 256 is 0.5 of a
            // 512 page but 0.25 of a 1024 one.
            v.u /= w, v.minU /= w, v.maxU /= w;
            v.v /= h, v.minV /= h, v.maxV /= h;
        }
    }
    // Whatever the uploads bind lands on unit 0, which SavedState restores and the batch loop
    // binds afresh.
    glActiveTexture(GL_TEXTURE0);
    sprites_.Upload();
    glyphs_.Upload();

    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    // The indices depend only on a quad's number, so they are rebuilt only when a frame has more
    // quads than before. Room at least doubles: 120 quads after 100 make 200.
    if (quads > indexQuads_) {
        indexQuads_ = std::max(quads, indexQuads_ * 2);
        std::vector<GLuint> indices;
        indices.reserve(indexQuads_ * 6);
        // Two triangles share the diagonal between corners 1 and 2; quad 2 yields 8, 9, 10, 10, 9,
        // 11.
        for (GLuint i = 0; i < indexQuads_; ++i)
            for (GLuint k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(i * 4 + k);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The source factor is GL_ONE because colours are already multiplied by alpha.
    // Half-transparent red (0.5, 0, 0, 0.5) over white gives (1, 0.5, 0.5).
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glViewport(0, 0, width, height);
    glUseProgram(program_);
    glUniform2f(viewportLocation_, static_cast<float>(width), static_cast<float>(height));
    for (const Batch& batch : batches_) {
        glActiveTexture(GL_TEXTURE0);
        // A page of 0 unbinds the unit, and no quad in such a batch samples it.
        glBindTexture(GL_TEXTURE_2D, batch.spritePage);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, batch.glyphPage);
        // The offset is in bytes: a batch starting at quad 10 begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(batch.firstQuad * 6 * sizeof(GLuint)));
        ++drawCalls_;
    }
}

}  // namespace qb
