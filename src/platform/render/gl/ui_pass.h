#pragma once
// The user interface on the GPU: UiDrawList (platform/ui/layout.h) drawn over whatever the bound
// framebuffer holds, the same picture as the software one (ui_raster.h), pixel for pixel where it can:
// - an image is a quad over its rectangle; a sprite is a texture of premultiplied colour sampled
//   bilinearly with its edge texels held, tinted by the colour (alpha included); no sprite, the colour;
// - a fill (horizontal, vertical, radial) keeps the pixels whose centres the software keeps, decided
//   per pixel in the element's own, possibly mirrored, axes;
// - a text is laid out by ui_text.h, and its glyphs are quads of a glyph atlas (glyph_atlas.h) on
//   whole pixels, cut at the text's rectangle;
// - colours blend premultiplied over what is there, as the software's Over does.
//
// Batching: quads are drawn back to front in one vertex buffer; consecutive quads share a draw as
// long as their textures fit the draw's TEXTURE_SLOTS texture units (plain colours need none), so a
// HUD screen of sprites and texts takes a handful of draws.
//
// GL state: the pass turns the depth test, face culling and the scissor test off and blending on for
// itself, and puts back everything it changes (those four, the blend function and equation, the depth
// mask, the viewport, the program, the vertex array, the array buffer, the texture units it used,
// the active unit and the unpack alignment). It keeps its textures and buffers for its life; its
// context must be current whenever it draws and when it goes.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/glyph_atlas.h"
#include "platform/render/ui_text.h"

namespace qb {

class Engine;
class Image;
class Text;
struct UiDrawItem;

class GlUiPass {
public:
    static constexpr int TEXTURE_SLOTS = 8;

    struct Options {
        std::filesystem::path defaultFont = FontLibrary::DEFAULT_FONT;
        /// Glyph atlas pages start this many texels square and grow to atlasMaxSize.
        int atlasSize = 512;
        int atlasMaxSize = 2048;
        /// More pages than this at the start of a frame and the atlas starts again, so texts that
        /// keep changing size cannot hold memory forever.
        int atlasMaxPages = 4;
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
    const GlyphAtlas& Atlas() const { return atlas_; }

private:
    struct Vertex {
        float x, y;  // framebuffer pixels, y up
        float u, v;  // texture coordinates: normalised for sprites, texels for glyphs
        float frameX, frameY, frameWidth, frameHeight;  // the element's own axes (see the shader)
        float r, g, b, a;                               // premultiplied tint
        float texture, fillMethod, fillAmount;
    };
    struct Batch {
        size_t firstQuad = 0, quads = 0;
        std::vector<unsigned> textures;
    };
    struct Quad {
        float x0, y0, x1, y1;  // pixels, y up
        float u0, v0, u1, v1;  // at (x0, y0) and (x1, y1)
    };
    /// Where an element's own axes start and run, and how much of it the fill keeps.
    struct Fill {
        float frameX = 0, frameY = 0, frameWidth = 1, frameHeight = 1;
        float method = 0, amount = 1;
    };

    explicit GlUiPass(const Options& options)
        : options_(options), fonts_(options.defaultFont), atlas_(options.atlasSize, options.atlasMaxSize) {}

    void AddImage(const UiDrawItem& item, const Image& image, float sx, float sy, int width, int height);
    void AddText(const UiDrawItem& item, const Text& text, float sx, float sy, int width, int height);
    /// Appends a quad drawn with a texture (0 for none), starting a new batch when it does not fit.
    void AddQuad(const Quad& q, unsigned texture, bool coverage, const Color& tint, const Fill& fill);
    unsigned SpriteTexture(const std::filesystem::path& file);
    void Flush(int width, int height);

    Options options_;
    FontLibrary fonts_;
    GlyphAtlas atlas_;
    std::map<std::filesystem::path, unsigned> sprites_;  // 0: a file that did not decode
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
    int viewportLocation_ = -1;
    size_t indexQuads_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<int> glyphQuadPages_;  // per quad: the atlas page of a glyph, -1 for other quads
    int drawCalls_ = 0;
};

}  // namespace qb
