#pragma once
// Many small pictures in few textures, so draws that use different ones can still be one draw.
// A page packs pictures on shelves, each with a border of empty texels; when one is full it doubles
// (up to the largest size) and past that a new page opens. A picture too large for any page gets a
// page of its own. Places are in texels, so a page that grows in the middle of a frame leaves the
// places already handed out valid; the pages' textures keep their names as they grow.
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

class TextureAtlas {
public:
    /// 1 channel (GL_R8) or 4 (GL_RGBA8); pages start `initialSize` texels square and grow to `maxSize`.
    TextureAtlas(int channels, int initialSize, int maxSize);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    /// Where a picture is: its page and its top-left texel.
    struct Slot {
        int page = 0;
        int x = 0, y = 0;
    };

    /// Packs a w x h picture (rows from the top, `channels` bytes a texel); needs a current context,
    /// as a new page names its texture at once.
    Slot Add(int w, int h, const uint8_t* pixels);
    /// Sends what changed since the last upload to the pages' textures; needs a current context.
    void Upload();
    /// Forgets every picture and shrinks back to one page, keeping its texture.
    void Clear();

    int Pages() const { return static_cast<int>(pages_.size()); }
    unsigned Texture(int page) const { return pages_[static_cast<size_t>(page)].texture; }
    int PageWidth(int page) const { return pages_[static_cast<size_t>(page)].width; }
    int PageHeight(int page) const { return pages_[static_cast<size_t>(page)].height; }
    /// Pictures added since the atlas was made or cleared.
    int Pictures() const { return pictures_; }

private:
    struct Page {
        unsigned texture = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        // Shelf packing: the current shelf's top, its height so far and the next free column.
        int shelfY = 0, shelfHeight = 0, cursorX = 0;
        bool full = false;
        bool resized = true;
        int dirtyY0 = 0, dirtyY1 = 0;  // rows to send when the size has not changed
    };

    Page& Open(int width, int height);
    bool Pack(Page& page, int w, int h, int& x, int& y) const;
    void Grow(Page& page);

    int channels_, initialSize_, maxSize_;
    std::vector<Page> pages_;
    int pictures_ = 0;
};

}  // namespace qb
