#pragma once
// The user interface on the GPU: UiDrawList (platform/ui/layout.h) drawn over whatever the bound
// framebuffer holds, the same picture as the software one (ui_raster.h), pixel for pixel where it can:
// - an image is a quad over its rectangle; a sprite is premultiplied colour in the sprite atlas,
//   sampled bilinearly with its edge texels held, tinted by the colour (alpha included); no sprite,
//   the colour alone;
// - a fill (horizontal, vertical, radial) keeps the pixels whose centres the software keeps, decided
//   per pixel in the element's own, possibly mirrored, axes;
// - a text is laid out by ui_text.h, and its glyphs are quads of coverage from the glyph atlas
//   (GL_R8) on whole pixels, cut at the text's rectangle;
// - colours blend premultiplied over what is there, as the software's Over does.
//
// Batching: every quad goes into one vertex buffer, back to front; consecutive quads share a draw
// while they use the same page of each atlas (texture_atlas.h), so a HUD screen of sprites and texts
// takes a draw or two. A draw binds one sprite page and one glyph page, so a fragment samples one
// texture, not one of many: software rasterizers pay for every branch.
//
// GL state: the pass turns the depth test, face culling and the scissor test off and blending on for
// itself, and puts back everything it changes (those four, the blend function and equation, the
// viewport, the program, the vertex array, the array buffer, texture units 0 and 1, the active unit
// and the unpack alignment). It never writes depth. It keeps its atlases and buffers for its life;
// its context must be current whenever it draws and when it goes.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/texture_atlas.h"
#include "platform/render/ui_text.h"

namespace qb {

class Engine;
class Image;
class Text;
struct UiDrawItem;

class GlUiPass {
public:
    struct Options {
        std::filesystem::path defaultFont = FontLibrary::DEFAULT_FONT;
        /// Glyph atlas pages start this many texels square and grow to glyphAtlasMaxSize.
        int glyphAtlasSize = 512;
        int glyphAtlasMaxSize = 2048;
        /// More glyph pages than this at the start of a frame and the glyph atlas starts again, so
        /// texts that keep changing cannot hold memory forever.
        int glyphAtlasMaxPages = 4;
        /// Sprite atlas pages: sprites are few and kept for the pass's life.
        int spriteAtlasSize = 1024;
        int spriteAtlasMaxSize = 2048;
    };

    /// Null with the reason when the shaders do not build; needs a current context.
    static std::unique_ptr<GlUiPass> Create(GlDialect dialect, std::string& error);
    static std::unique_ptr<GlUiPass> Create(GlDialect dialect, const Options& options, std::string& error);
    ~GlUiPass();
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    /// Draws UiDrawList(engine) over the bound framebuffer of width x height pixels.
    void Draw(const Engine& engine, int width, int height);
    /// Draw calls of the last Draw.
    int DrawCalls() const { return drawCalls_; }
    const TextureAtlas& GlyphAtlas() const { return glyphs_; }
    const TextureAtlas& SpriteAtlas() const { return sprites_; }

private:
    struct Vertex {
        float x, y;                                     // framebuffer pixels, y up
        float u, v;                                     // atlas texels until Flush, then normalised
        float minU, minV, maxU, maxV;                   // the sprite's texel centres, which samples keep to
        float frameX, frameY, frameWidth, frameHeight;  // the element's own axes (see the shader)
        float r, g, b, a;                               // premultiplied tint
        float source, fillMethod, fillAmount;
    };
    /// Which atlas page a quad reads, if any.
    enum class Source { None, Sprite, Glyph };
    struct QuadSource {
        Source source = Source::None;
        int page = 0;
    };
    struct Batch {
        size_t firstQuad = 0, quads = 0;
        unsigned spritePage = 0, glyphPage = 0;  // 0: none yet
    };
    struct Quad {
        float x0, y0, x1, y1;  // pixels, y up
        float u0, v0, u1, v1;  // texels at (x0, y0) and (x1, y1)
        float minU = 0, minV = 0, maxU = 0, maxV = 0;
    };
    /// Where an element's own axes start and run, and how much of it the fill keeps.
    struct Fill {
        float frameX = 0, frameY = 0, frameWidth = 1, frameHeight = 1;
        float method = 0, amount = 1;
    };
    struct SpriteSlot {
        TextureAtlas::Slot slot;
        int width = 0, height = 0;
    };
    using GlyphKey = std::tuple<const Font*, float, int, int>;

    explicit GlUiPass(const Options& options);

    void AddImage(const UiDrawItem& item, const Image& image, float sx, float sy, int width, int height);
    void AddText(const UiDrawItem& item, const Text& text, float sx, float sy, int width, int height);
    /// Appends a quad, starting a new batch when it reads another page than the batch does.
    void AddQuad(const Quad& q, QuadSource source, const Color& tint, const Fill& fill);
    const SpriteSlot* FindSprite(const std::filesystem::path& file);
    const TextureAtlas::Slot* FindGlyph(const Font& font, float px, const GlyphPlacement& glyph);
    void Flush(int width, int height);

    Options options_;
    FontLibrary fonts_;
    TextureAtlas glyphs_, sprites_;
    std::map<GlyphKey, TextureAtlas::Slot> glyphSlots_;
    std::map<std::filesystem::path, std::optional<SpriteSlot>> spriteSlots_;  // none: did not decode
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
    int viewportLocation_ = -1;
    size_t indexQuads_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<QuadSource> quadSources_;
    std::vector<Batch> batches_;
    int drawCalls_ = 0;
};

}  // namespace qb
