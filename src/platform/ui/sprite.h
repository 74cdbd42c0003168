#pragma once
// Sprites: images for the user interface, loaded by resource path ("UI/SoundOn").
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/component_type.h"

namespace qb {

/// A sprite as the engine layer knows it: where its image is and how many pixels it has.
/// Drawing it is the renderer's business; an empty sprite draws the element's colour alone.
class Sprite {
public:
    Sprite() = default;

    /// The sprite of a PNG file in the resources ("UI/SoundOn" is UI/SoundOn.png); empty when the
    /// path names nothing, and empty with an error logged when the file is not a readable image.
    static Sprite Load(std::string_view path);
    /// The same, with the reason in `error` when the result is empty (nothing there, or not an image).
    static Sprite Load(std::string_view path, std::string& error);

    bool IsEmpty() const { return path_.empty(); }
    explicit operator bool() const { return !IsEmpty(); }
    /// The resource path it was loaded from; empty for an empty sprite.
    const std::string& Path() const { return path_; }
    const std::filesystem::path& File() const { return file_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    friend bool operator==(const Sprite& a, const Sprite& b) {
        return a.path_ == b.path_ && a.file_ == b.file_;
    }

private:
    std::string path_;
    std::filesystem::path file_;
    int width_ = 0, height_ = 0;
};

template <>
struct ResourceTraits<Sprite> {
    static constexpr std::string_view kind = "sprite";
    static Sprite Load(std::string_view path, std::string& error) { return Sprite::Load(path, error); }
    static std::string PathOf(const Sprite& s) { return s.Path(); }
};

}  // namespace qb
