#pragma once
// TrueType fonts for the software renderer: metrics and coverage bitmaps of single lines of text.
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

class Font {
public:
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
