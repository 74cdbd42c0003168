/*
 * Keeps glyph bitmaps in CPU-side pages and copies them to textures in a separate step. Find looks
 * a glyph up and, on a miss, packs it into the last page, growing that page or opening another
 * until it fits, then draws it into the page's pixels and widens the span of changed rows. Upload
 * must run after the frame's Find calls and before drawing, or new glyphs are absent from the
 * textures. Texture coordinates should be divided by the page size only after the last Find, since
 * a page may grow in between.
 */
#include "platform/render/gl/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

namespace qb {

namespace {

// Empty texels around each glyph, so filtering at its edge never reaches a neighbour.
constexpr int PAD = 1;

}  // namespace

// Both sizes are raised to at least 16 and the largest is never below the first, so (8, 4) gives
// 16 and 16.
GlyphAtlas::GlyphAtlas(int initialSize, int maxSize)
    : initialSize_(std::max(initialSize, 16)), maxSize_(std::max(maxSize, std::max(initialSize, 16))) {}

// Deletes texture names, so the context must still be current.
GlyphAtlas::~GlyphAtlas() {
    for (const Page& page : pages_)
        if (page.texture) glDeleteTextures(1, &page.texture);
}

const GlyphAtlas::Slot* GlyphAtlas::Find(const Font& font, float px, const GlyphPlacement& glyph) {
    // The font is told apart by its address and the size by its exact float value.
    const Key key{&font, px, glyph.glyph, glyph.subpixel};
    // A glyph too large for a page is remembered with page -1, so later calls return null without
    // trying again.
    if (auto it = slots_.find(key); it != slots_.end()) return it->second.page < 0 ? nullptr : &it->second;
    const int w = glyph.x1 - glyph.x0, h = glyph.y1 - glyph.y0;
    Slot slot{-1, 0, 0};
    if (w + 2 * PAD <= maxSize_ && h + 2 * PAD <= maxSize_) {
        if (pages_.empty()) pages_.push_back({});
        Page* page = &pages_.back();
        for (;;) {
            if (page->width == 0) {
                page->width = page->height = initialSize_;
                page->pixels.assign(static_cast<size_t>(initialSize_) * initialSize_, 0);
                // Named now, so draws can be batched by texture before the page is uploaded.
                if (!page->texture) glGenTextures(1, &page->texture);
            }
            // Ends because an empty page at the largest size holds any glyph that passed the size
            // check above.
            if (Pack(*page, w, h, slot.x, slot.y)) break;
            if (page->width < maxSize_ || page->height < maxSize_) {
                Grow(*page);
                continue;
            }
            pages_.push_back({});
            // Adding a page may move the others in memory, so the pointer is taken afresh.
            page = &pages_.back();
        }
        slot.page = static_cast<int>(page - pages_.data());
        // Read as w bytes a row with no gaps between rows.
        const std::vector<uint8_t> bitmap = font.RenderGlyph(glyph, px);
        for (int row = 0; row < h; ++row)
            std::memcpy(&page->pixels[static_cast<size_t>(slot.y + row) * page->width + slot.x],
                        &bitmap[static_cast<size_t>(row) * w], static_cast<size_t>(w));
        // An empty span starts afresh at this glyph; taking the minimum with its resting value of
        // 0 would send rows from the top for nothing.
        page->dirtyY0 = page->dirtyY1 > page->dirtyY0 ? std::min(page->dirtyY0, slot.y) : slot.y;
        page->dirtyY1 = std::max(page->dirtyY1, slot.y + h);
    }
    // Map entries stay put as others are added, so the returned pointer holds until Clear.
    auto it = slots_.emplace(key, slot).first;
    return slot.page < 0 ? nullptr : &it->second;
}

// Works on copies and stores them only on success, so a failed try leaves the shelf open. On a
// page 16 square, 6 x 8 glyphs take 8 x 10 cells: two land at (1,1) and (9,1), the third fails
// because a second shelf would end at 20. Once the page is 32 square it lands at (17,1), on the
// first shelf.
bool GlyphAtlas::Pack(Page& page, int w, int h, int& x, int& y) {
    const int cellW = w + 2 * PAD, cellH = h + 2 * PAD;
    int shelfY = page.shelfY, shelfHeight = page.shelfHeight, cursorX = page.cursorX;
    if (cursorX + cellW > page.width) {
        shelfY += shelfHeight;
        shelfHeight = 0;
        cursorX = 0;
    }
    if (cursorX + cellW > page.width || shelfY + cellH > page.height) return false;
    x = cursorX + PAD;
    y = shelfY + PAD;
    page.shelfY = shelfY;
    page.shelfHeight = std::max(shelfHeight, cellH);
    page.cursorX = cursorX + cellW;
    return true;
}

// Copies row by row, as a wider page moves where each row starts, while every glyph keeps its
// column and row.
void GlyphAtlas::Grow(Page& page) {
    const int width = std::min(page.width * 2, maxSize_), height = std::min(page.height * 2, maxSize_);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < page.height; ++row)
        std::memcpy(&pixels[static_cast<size_t>(row) * width],
                    &page.pixels[static_cast<size_t>(row) * page.width], static_cast<size_t>(page.width));
    page.pixels = std::move(pixels);
    page.width = width;
    page.height = height;
    page.resized = true;
}

void GlyphAtlas::Upload() {
    // Rows are tightly packed bytes; the default alignment of 4 would misread widths that are not
    // multiples of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (Page& page : pages_) {
        if (page.width == 0) continue;
        if (!page.texture) {
            glGenTextures(1, &page.texture);
            page.resized = true;
        }
        if (!page.resized && page.dirtyY1 <= page.dirtyY0) continue;
        glBindTexture(GL_TEXTURE_2D, page.texture);
        if (page.resized) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         page.pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page.dirtyY0, page.width, page.dirtyY1 - page.dirtyY0,
                            GL_RED, GL_UNSIGNED_BYTE,
                            &page.pixels[static_cast<size_t>(page.dirtyY0) * page.width]);
        }
        page.resized = false;
        page.dirtyY0 = page.dirtyY1 = 0;
    }
}

void GlyphAtlas::Clear() {
    slots_.clear();
    for (size_t i = 1; i < pages_.size(); ++i)
        if (pages_[i].texture) glDeleteTextures(1, &pages_[i].texture);
    if (pages_.size() > 1) pages_.resize(1);
    if (pages_.empty()) return;
    // The name is carried over the reset, and the fresh page counts as resized, so the next Upload
    // replaces the old contents.
    const unsigned texture = pages_[0].texture;
    pages_[0] = Page{};
    pages_[0].texture = texture;
    pages_[0].width = pages_[0].height = initialSize_;
    pages_[0].pixels.assign(static_cast<size_t>(initialSize_) * initialSize_, 0);
}

}  // namespace qb
