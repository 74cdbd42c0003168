#pragma once
// TrueType fonts for the interface's renderers: metrics, where a line's glyphs go, and their coverage
// bitmaps. Glyphs sit on whole pixels plus a quarter-pixel shift of their own, so a renderer can keep
// each glyph's bitmap by (glyph, shift) and still draw exactly what Render draws.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

/// The coverage (0..255) of a line of text; `left` and `top` place its top-left pixel relative to the
/// pen's start on the baseline, y down.
struct TextBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

/// One visible glyph of a line: its bitmap box relative to the pen's start on the baseline, y down,
/// drawn shifted right by `subpixel` / SUBPIXEL_STEPS of a pixel.
struct GlyphPlacement {
    int glyph = 0;
    int subpixel = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class Font {
public:
    static constexpr int SUBPIXEL_STEPS = 4;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// The font in a TrueType file; null when the file cannot be read as one.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file);

    /// Distance from the baseline up to the top of the tallest glyphs, at a size of `px` pixels per em.
    float Ascent(float px) const;
    /// Distance from the baseline down to the bottom of the lowest glyphs (positive).
    float Descent(float px) const;
    /// Distance from one baseline to the next.
    float LineHeight(float px) const;
    /// How far the pen moves over the text.
    float Measure(std::u32string_view text, float px) const;
    /// Where the text's visible glyphs go, in order; the pen moves as Measure says.
    std::vector<GlyphPlacement> Place(std::u32string_view text, float px) const;
    /// One placed glyph's coverage, (x1 - x0) x (y1 - y0) bytes, rows from the top.
    std::vector<uint8_t> RenderGlyph(const GlyphPlacement& glyph, float px) const;
    /// The text's glyphs drawn with antialiased edges; empty for text without visible glyphs.
    TextBitmap Render(std::u32string_view text, float px) const;

private:
    Font() = default;
    float ScaleFor(float px) const;

    struct Info;
    std::vector<unsigned char> data_;
    std::unique_ptr<Info> info_;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

/// UTF-8 as code points; a malformed sequence reads as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace qb
