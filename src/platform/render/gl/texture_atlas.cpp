/*
 * Packs pictures into CPU-side pages and sends the changes to textures on request. Add places a
 * picture in the last page, growing it or opening another as needed, or gives an oversized one its
 * own page, and copies the pixels in; Upload then sends whole pages that are new or resized and
 * just the changed rows of the others. Add does not look for repeats, so the caller must keep the
 * slot to reuse a picture. Earlier pages are not tried again, even if they have room.
 */
#include "platform/render/gl/texture_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform/render/gl/gl_api.h"

namespace qb {

namespace {

// Empty texels around each picture, so filtering at its edge never reaches a neighbour.
constexpr int PAD = 1;

}  // namespace

// Any channel count other than 1 becomes 4, and that count sets how many bytes Add reads for each
// texel.
TextureAtlas::TextureAtlas(int channels, int initialSize, int maxSize)
    : channels_(channels == 1 ? 1 : 4),
      initialSize_(std::max(initialSize, 16)),
      maxSize_(std::max(maxSize, std::max(initialSize, 16))) {}

TextureAtlas::~TextureAtlas() {
    for (const Page& page : pages_)
        if (page.texture) glDeleteTextures(1, &page.texture);
}

// Adding to the vector may move the pages, so references taken before this call must not be used
// after it.
TextureAtlas::Page& TextureAtlas::Open(int width, int height) {
    Page& page = pages_.emplace_back();
    page.width = width;
    page.height = height;
    page.pixels.assign(static_cast<size_t>(width) * height * channels_, 0);
    // Named now, so draws can be batched by texture before the page is uploaded.
    glGenTextures(1, &page.texture);
    return page;
}

TextureAtlas::Slot TextureAtlas::Add(int w, int h, const uint8_t* pixels) {
    // A negative size counts as 0; such a picture still gets a slot and is counted, but no pixels
    // are read.
    w = std::max(w, 0), h = std::max(h, 0);
    Slot slot;
    Page* page = nullptr;
    // The border counts towards the limit: with a largest size of 1024, a picture 1023 wide needs
    // 1025 and gets a page of its own.
    if (w + 2 * PAD > maxSize_ || h + 2 * PAD > maxSize_) {
        page = &Open(w + 2 * PAD, h + 2 * PAD);
        // Makes the next Add open a normal page instead of packing into or growing this one.
        page->full = true;
        slot.x = slot.y = PAD;
    } else {
        page = pages_.empty() || pages_.back().full ? &Open(initialSize_, initialSize_) : &pages_.back();
        while (!Pack(*page, w, h, slot.x, slot.y)) {
            if (page->width < maxSize_ || page->height < maxSize_)
                Grow(*page);
            else
                page = &Open(initialSize_, initialSize_);
        }
    }
    slot.page = static_cast<int>(page - pages_.data());
    const size_t row = static_cast<size_t>(w) * channels_;
    for (int y = 0; y < h; ++y)
        std::memcpy(&page->pixels[(static_cast<size_t>(slot.y + y) * page->width + slot.x) * channels_],
                    pixels + y * row, row);
    // One span covers all changes: rows 1 to 9 followed by rows 20 to 30 send 1 to 30, including
    // the untouched rows between.
    page->dirtyY0 = page->dirtyY1 > page->dirtyY0 ? std::min(page->dirtyY0, slot.y) : slot.y;
    page->dirtyY1 = std::max(page->dirtyY1, slot.y + h);
    ++pictures_;
    return slot;
}

// Each cell carries its own border, so side by side pictures have two empty texels between them.
// Nothing is stored on failure, which lets Add retry on the same shelf after growing.
bool TextureAtlas::Pack(Page& page, int w, int h, int& x, int& y) const {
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
    // A taller picture may deepen the current shelf, as nothing has been placed below it yet.
    page.shelfHeight = std::max(shelfHeight, cellH);
    page.cursorX = cursorX + cellW;
    return true;
}

void TextureAtlas::Grow(Page& page) {
    // Each side doubles up to the limit, so 48 with a largest size of 100 goes to 96, then 100.
    const int width = std::min(page.width * 2, maxSize_), height = std::min(page.height * 2, maxSize_);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels_, 0);
    const size_t row = static_cast<size_t>(page.width) * channels_;
    for (int y = 0; y < page.height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * width * channels_], &page.pixels[y * row], row);
    page.pixels = std::move(pixels);
    page.width = width;
    page.height = height;
    page.resized = true;
}

void TextureAtlas::Upload() {
    const GLenum format = channels_ == 1 ? GL_RED : GL_RGBA;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (Page& page : pages_) {
        if (!page.resized && page.dirtyY1 <= page.dirtyY0) continue;
        glBindTexture(GL_TEXTURE_2D, page.texture);
        // A changed size needs new texture storage under the same name, so the whole page is sent.
        if (page.resized) {
            glTexImage2D(GL_TEXTURE_2D, 0, channels_ == 1 ? GL_R8 : GL_RGBA8, page.width, page.height, 0,
                         format, GL_UNSIGNED_BYTE, page.pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            // Changed rows go at full page width, so they lie together in memory and need no row
            // length setting.
            const size_t offset = static_cast<size_t>(page.dirtyY0) * page.width * channels_;
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page.dirtyY0, page.width, page.dirtyY1 - page.dirtyY0,
                            format, GL_UNSIGNED_BYTE, &page.pixels[offset]);
        }
        page.resized = false;
        page.dirtyY0 = page.dirtyY1 = 0;
    }
}

void TextureAtlas::Clear() {
    pictures_ = 0;
    // Open names a texture for each page, so no check for 0 is needed.
    for (size_t i = 1; i < pages_.size(); ++i) glDeleteTextures(1, &pages_[i].texture);
    if (pages_.size() > 1) pages_.resize(1);
    if (pages_.empty()) return;
    const unsigned texture = pages_[0].texture;
    // Also clears `full`, so a first page made for one oversized picture becomes a normal page of
    // the starting size.
    pages_[0] = Page{};
    pages_[0].texture = texture;
    pages_[0].width = pages_[0].height = initialSize_;
    pages_[0].pixels.assign(static_cast<size_t>(initialSize_) * initialSize_ * channels_, 0);
}

}  // namespace qb
