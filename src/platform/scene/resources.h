#pragma once
// Resources by path ("UI/SoundOn", "Sounds/coin", "Prefabs/HUD") inside the resource directory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct Resources {
    /// The file a resource path names, trying each extension in turn; empty when it names nothing.
    static std::optional<std::filesystem::path> Find(std::string_view path,
                                                     const std::vector<std::string>& extensions = {""});
    /// The text of a resource file; empty when the path names nothing.
    static std::optional<std::string> LoadText(std::string_view path,
                                               const std::vector<std::string>& extensions = {""});
};

}  // namespace qb
