#pragma once
// How the interface's pictures sit on pixels, shared by the software picture (ui_raster.h) and the
// OpenGL pass (gl/ui_pass.h) so both draw the same thing:
// - an element covers the pixels whose centres lie in its rectangle (CoverPixels);
// - a text's size snaps to quarter pixels (TextPixelSize), so a text whose scale is animated meets a
//   bounded set of sizes, and a renderer that keeps glyph bitmaps keeps a bounded set of them;
// - a text is wrapped at spaces to its rectangle's width, placed by its alignment, each line's pen
//   starting on a whole pixel (LayOutText); its glyphs then go where Font::Place says;
// - a text in no font, or in one that is not there, is in the default DejaVu Sans Bold (FontLibrary).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/text.h"

namespace qb {

class Font;

/// Pixels of an image, y up: columns x0..x1 and rows y0..y1, the ends exclusive.
struct PixelSpan {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

/// The pixels of a width x height image whose centres lie in a rectangle (its lower edges inclusive,
/// its upper edges exclusive), y up.
PixelSpan CoverPixels(const Rect& r, int width, int height);

/// The text's size in pixels per em where one of its reference units covers `pixelsPerUnit` pixels
/// up the image, to the nearest quarter pixel.
float TextPixelSize(const Text& text, float pixelsPerUnit);

/// A line of text as drawn: its characters and where its pen starts on the baseline, in whole
/// pixels with y down from the image's top, as glyph bitmaps run.
struct TextLine {
    std::u32string text;
    int penX = 0, baseline = 0;
};

/// The text's lines in a rectangle of image pixels (y up) of an image `imageHeight` tall, at `px`
/// pixels per em: its own line breaks, then breaks at spaces where a line would pass the
/// rectangle's width (a word longer than the width keeps a line of its own).
std::vector<TextLine> LayOutText(const Font& font, std::string_view utf8, float px, TextAnchor alignment,
                                 const Rect& rect, int imageHeight);

/// Fonts by file, each read once; null for one that does not load, with one warning.
class FontLibrary {
public:
    static inline const std::filesystem::path DEFAULT_FONT =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit FontLibrary(std::filesystem::path defaultFont = DEFAULT_FONT);
    ~FontLibrary();

    /// The text's font: the resource it names, or the default one.
    const Font* For(const Text& text);

private:
    std::filesystem::path defaultFont_;
    std::map<std::filesystem::path, std::unique_ptr<Font>> fonts_;
};

}  // namespace qb
