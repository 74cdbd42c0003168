#pragma once
// The size a PNG file states in its header, read without a decoder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace qb::test {

/// Width and height from the IHDR chunk; empty when the file is not a PNG.
inline std::optional<std::pair<int, int>> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(24, '\0');
    if (!in.read(head.data(), 24)) return std::nullopt;
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0) return std::nullopt;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(head[at + i]);
        return static_cast<int>(v);
    };
    return std::pair{be32(16), be32(20)};
}

}  // namespace qb::test
