/*
 * Reads a font file and turns text into metrics, glyph positions and coverage bitmaps. Load must
 * succeed first, since the other Font methods read the info it sets up. Place walks the pen along
 * the text, and Render rasterises each placement through RenderGlyph and merges the results into
 * one bitmap. DecodeUtf8 makes the code points these methods take from UTF-8 bytes.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

// The engine's one copy of stb_truetype, private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace qb {

// Defined here so that the header needs no stb_truetype; the destructor is in this file too,
// because unique_ptr must see the whole type to delete it.
struct Font::Info {
    stbtt_fontinfo font;
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::unique_ptr<Font> f(new Font());
    f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file has no bytes to inspect, so it takes the same -1 that stb_truetype returns for
    // data that is not a font.
    int offset = f->data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
    if (offset < 0) return nullptr;
    f->info_ = std::make_unique<Info>();
    // The font info keeps a pointer into data_, so those bytes must stay unchanged for as long as
    // the Font lives.
    if (!stbtt_InitFont(&f->info_->font, f->data_.data(), offset)) return nullptr;
    stbtt_GetFontVMetrics(&f->info_->font, &f->ascent_, &f->descent_, &f->lineGap_);
    return f;
}

float Font::ScaleFor(float px) const {
    // Pixels per font unit: with 1000 units to the em, 20 px gives 0.02.
    return stbtt_ScaleForMappingEmToPixels(&info_->font, px);
}

float Font::Ascent(float px) const {
    return static_cast<float>(ascent_) * ScaleFor(px);
}
float Font::Descent(float px) const {
    return static_cast<float>(-descent_) * ScaleFor(px);
}
float Font::LineHeight(float px) const {
    // descent_ is normally negative, so subtracting it adds: 800, -200 and a gap of 90 make 1090
    // units, or 21.8 px at a scale of 0.02.
    return static_cast<float>(ascent_ - descent_ + lineGap_) * ScaleFor(px);
}

float Font::Measure(std::u32string_view text, float px) const {
    const stbtt_fontinfo* info = &info_->font;
    int units = 0, previous = 0;
    for (char32_t c : text) {
        int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(c));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, glyph, &advance, &bearing);
        // Glyph 0 stands for a missing character and also for "no previous glyph", so nothing is
        // kerned against it. Sums stay in whole font units and are scaled once at the end.
        if (previous) units += stbtt_GetGlyphKernAdvance(info, previous, glyph);
        units += advance;
        previous = glyph;
    }
    return static_cast<float>(units) * ScaleFor(px);
}

std::vector<GlyphPlacement> Font::Place(std::u32string_view text, float px) const {
    const stbtt_fontinfo* info = &info_->font;
    const float scale = ScaleFor(px);
    std::vector<GlyphPlacement> placed;
    float pen = 0;
    int previous = 0;
    for (char32_t c : text) {
        int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(c));
        if (previous) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(info, previous, glyph)) * scale;
        previous = glyph;
        // Whole pixels move the glyph's box; the fraction, in quarters, goes to stb_truetype so
        // spacing stays even and a glyph has few bitmaps to keep.
        float whole = std::floor(pen);
        // A pen at 10.6 gives whole 10 and 2.4 quarters, rounded to 2, so the glyph is drawn at
        // 10.5.
        int steps = static_cast<int>(std::lround((pen - whole) * SUBPIXEL_STEPS));
        // A pen at 10.9 rounds to four quarters, which carries into the next pixel as 11 with
        // shift 0; subpixel thus stays in 0..3.
        if (steps == SUBPIXEL_STEPS) whole += 1, steps = 0;
        GlyphPlacement p{glyph, steps, 0, 0, 0, 0};
        stbtt_GetGlyphBitmapBoxSubpixel(info, glyph, scale, scale, static_cast<float>(steps) / SUBPIXEL_STEPS,
                                        0, &p.x0, &p.y0, &p.x1, &p.y1);
        p.x0 += static_cast<int>(whole), p.x1 += static_cast<int>(whole);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, glyph, &advance, &bearing);
        pen += static_cast<float>(advance) * scale;
        // A space has an empty box: it has moved the pen already but leaves no placement.
        if (p.x1 > p.x0 && p.y1 > p.y0) placed.push_back(p);
    }
    return placed;
}

std::vector<uint8_t> Font::RenderGlyph(const GlyphPlacement& g, float px) const {
    const float scale = ScaleFor(px);
    int w = g.x1 - g.x0, h = g.y1 - g.y0;
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0);
    if (!pixels.empty())
        stbtt_MakeGlyphBitmapSubpixel(&info_->font, pixels.data(), w, h, w, scale, scale,
                                      static_cast<float>(g.subpixel) / SUBPIXEL_STEPS, 0, g.glyph);
    return pixels;
}

TextBitmap Font::Render(std::u32string_view text, float px) const {
    const std::vector<GlyphPlacement> placed = Place(text, px);
    TextBitmap out;
    if (placed.empty()) return out;
    // Inverted limits let the first glyph set all four; the early return above ensures there is
    // one.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const GlyphPlacement& p : placed) {
        minX = std::min(minX, p.x0), minY = std::min(minY, p.y0);
        maxX = std::max(maxX, p.x1), maxY = std::max(maxY, p.y1);
    }
    // x1 and y1 are exclusive, so boxes spanning 2..8 and 7..12 give left 2 and width 10.
    out.width = maxX - minX, out.height = maxY - minY, out.left = minX, out.top = minY;
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (const GlyphPlacement& p : placed) {
        int w = p.x1 - p.x0, h = p.y1 - p.y0;
        const std::vector<uint8_t> glyphPixels = RenderGlyph(p, px);
        // Neighbouring glyphs may share a column: keep the stronger coverage.
        for (int y = 0; y < h; ++y) {
            // Shifts the glyph from baseline coordinates into the bitmap: with minY -12, a glyph
            // whose y0 is -9 starts at row 3.
            uint8_t* row = &out.coverage[static_cast<size_t>(p.y0 - minY + y) * out.width + (p.x0 - minX)];
            const uint8_t* from = &glyphPixels[static_cast<size_t>(y) * w];
            for (int x = 0; x < w; ++x) row[x] = std::max(row[x], from[x]);
        }
    }
    return out;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell how many bytes follow; a stray continuation byte matches
        // no case and gets -1.
        int extra = byte < 0x80         ? 0
                    : (byte >> 5) == 6  ? 1
                    : (byte >> 4) == 14 ? 2
                    : (byte >> 3) == 30 ? 3
                                        : -1;
        char32_t c = extra == 0   ? byte
                     : extra == 1 ? (byte & 0x1F)
                     : extra == 2 ? (byte & 0x0F)
                                  : (byte & 0x07);
        // The last byte of the sequence must lie inside the text, so one cut off at the end is
        // malformed.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next >> 6) != 2)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
        // C0 AF would decode to 0x2F, below the 0x80 that two bytes must reach, so it is refused.
        // Testing ok first keeps -1 from indexing LEAST.
        if (ok && (c < LEAST[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) ok = false;
        out.push_back(ok ? c : U'\uFFFD');
        // A malformed sequence gives up only one byte, so what follows is still read: E2 82 41
        // yields two U+FFFD and then "A".
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace qb
