#pragma once
// Text read from a file or the network, made fit to stand inside one line of a message: a key, a
// word or a line echoed in an error must not start a line of its own (and so forge one), vanish at a
// NUL or run for megabytes.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

/// `text` with line breaks, tabs, NUL and other control bytes written as \n, \r, \t and \xNN, and cut
/// to about `max` bytes ("…" and the full length follow a cut; a UTF-8 character is never split).
inline std::string OneLine(std::string_view text, size_t max = 200) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), max) + 8);
    size_t i = 0;
    for (; i < text.size() && out.size() < max; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // Finish the UTF-8 character the cut fell in.
    for (int k = 0; k < 3 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80; ++k)
        out += text[i++];
    if (i < text.size()) out += "… (" + std::to_string(text.size()) + " bytes)";
    return out;
}

/// OneLine in single quotes, for a value named inside a sentence: 'abc'.
inline std::string Quoted(std::string_view text, size_t max = 60) {
    return "'" + OneLine(text, max) + "'";
}

}  // namespace qb
