#pragma once
// Glyph bitmaps of the interface's texts in single-channel textures (GL_R8), kept by font, pixel size,
// glyph and quarter-pixel shift. A page packs glyphs on shelves; when one is full it doubles (up to
// the largest size) and past that a new page opens. Glyph places are in texels, so a page that grows
// in the middle of a frame leaves the places already handed out valid.
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "platform/render/font.h"

namespace qb {

class GlyphAtlas {
public:
    /// Pages start `initialSize` texels square and grow to `maxSize`.
    GlyphAtlas(int initialSize, int maxSize);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// Where a glyph's bitmap is: its page and its top-left texel; its size is the placement's box.
    struct Slot {
        int page = 0;
        int x = 0, y = 0;
    };

    /// The glyph's slot, drawn and packed on first use; null for a glyph larger than a page can be.
    /// Needs a current context: a new page names its texture at once.
    const Slot* Find(const Font& font, float px, const GlyphPlacement& glyph);
    /// Sends what changed since the last upload to the pages' textures; needs a current context.
    void Upload();
    /// Forgets every glyph and shrinks the pages back, keeping their textures.
    void Clear();

    int Pages() const { return static_cast<int>(pages_.size()); }
    unsigned Texture(int page) const { return pages_[static_cast<size_t>(page)].texture; }
    int PageWidth(int page) const { return pages_[static_cast<size_t>(page)].width; }
    int PageHeight(int page) const { return pages_[static_cast<size_t>(page)].height; }
    /// Glyphs held now.
    int Glyphs() const { return static_cast<int>(slots_.size()); }

private:
    struct Page {
        unsigned texture = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        // Shelf packing: the current shelf's top, its height so far and the next free column.
        int shelfY = 0, shelfHeight = 0, cursorX = 0;
        bool resized = true;
        int dirtyY0 = 0, dirtyY1 = 0;  // rows to send when the size has not changed
    };
    using Key = std::tuple<const Font*, float, int, int>;

    bool Pack(Page& page, int w, int h, int& x, int& y);
    void Grow(Page& page);

    int initialSize_, maxSize_;
    std::vector<Page> pages_;
    std::map<Key, Slot> slots_;
};

}  // namespace qb
