/*
 * Turns a text and its rectangle into lines placed on whole pixels, and finds the font to measure
 * them with. LayOutText decodes the string, has WrapLines break it by measured width, then works
 * out the block's top and each line's pen. It needs a size and a loaded font as arguments, which
 * TextPixelSize and FontLibrary supply. Rectangles come in with y up, lines go out with y down.
 */
#include "platform/render/ui_text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/scene/resources.h"

namespace qb {

namespace {

std::vector<std::u32string> WrapLines(const Font& font, const std::u32string& text, float px,
                                      float maxWidth) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    // With <=, an empty text or the part after a final newline still yields one empty line, so
    // LayOutText can subtract one from the line count.
    while (start <= text.size()) {
        size_t end = std::min(text.find(U'\n', start), text.size());
        std::u32string line;
        size_t word = start;
        while (word < end) {
            size_t space = std::min(text.find(U' ', word), end);
            // The joining space is added only to a line that already has text, so leading spaces
            // vanish.
            std::u32string longer = line.empty() ? std::u32string() : line + U' ';
            longer.append(text, word, space - word);
            if (!line.empty() && font.Measure(longer, px) > maxWidth) {
                lines.push_back(line);
                line.assign(text, word, space - word);
            } else {
                line = std::move(longer);
            }
            word = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

PixelSpan CoverPixels(const Rect& r, int width, int height) {
    // Pixel i has its centre at i + 0.5: edges at 1.5 and 3.5 give ceil(1.0) = 1 and ceil(3.0) =
    // 3, so pixels 1 and 2.
    auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
    return {std::max(first(r.x), 0), std::min(first(r.x + r.width), width), std::max(first(r.y), 0),
            std::min(first(r.y + r.height), height)};
}

float TextPixelSize(const Text& text, float pixelsPerUnit) {
    // 20 units at 0.66 pixels make 13.2; times 4 that rounds to 53, giving 13.25. A mirrored scale
    // still gives a positive size.
    return std::round(static_cast<float>(text.fontSize) * std::abs(pixelsPerUnit) * 4) / 4;
}

std::vector<TextLine> LayOutText(const Font& font, std::string_view utf8, float px, TextAnchor alignment,
                                 const Rect& r, int imageHeight) {
    std::vector<std::u32string> texts = WrapLines(font, DecodeUtf8(utf8), px, r.width);
    // TextAnchor runs row by row from the upper left: the column and the row of the anchor.
    const int anchor = static_cast<int>(alignment);
    const float alignX = static_cast<float>(anchor % 3) * 0.5f,
                alignY = static_cast<float>(anchor / 3) * 0.5f;
    const float lineHeight = font.LineHeight(px), ascent = font.Ascent(px);
    const float blockHeight = ascent + font.Descent(px) + lineHeight * static_cast<float>(texts.size() - 1);
    const float rectTop = static_cast<float>(imageHeight) - (r.y + r.height);
    const float blockTop = rectTop + (r.height - blockHeight) * alignY;
    std::vector<TextLine> lines;
    lines.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // Measured before the string is moved out below.
        float penX = r.x + (r.width - font.Measure(texts[i], px)) * alignX;
        float baseline = blockTop + ascent + lineHeight * static_cast<float>(i);
        lines.push_back({std::move(texts[i]), static_cast<int>(std::lround(penX)),
                         static_cast<int>(std::lround(baseline))});
    }
    return lines;
}

FontLibrary::FontLibrary(std::filesystem::path defaultFont) : defaultFont_(std::move(defaultFont)) {}

FontLibrary::~FontLibrary() = default;

const Font* FontLibrary::For(const Text& text) {
    std::filesystem::path file = defaultFont_;
    if (!text.font.empty())
        if (auto found = Resources::Find(text.font, {".ttf", ".otf"})) file = *found;
    auto it = fonts_.find(file);
    if (it == fonts_.end()) {
        // A failed load is stored as null, so the file is not tried again.
        it = fonts_.emplace(file, Font::Load(file)).first;
        if (!it->second) Log::Warning("ui: no font at " + file.string() + "; its texts are not drawn");
    }
    return it->second.get();
}

}  // namespace qb
