#include "platform/scene/resources.h"

#include <fstream>
#include <sstream>

#include "platform/core/engine.h"

namespace qb {

std::optional<std::filesystem::path> Resources::Find(std::string_view path,
                                                     const std::vector<std::string>& extensions) {
    // A resource path stays inside the resource directory.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return std::nullopt;
    // Roots are the outer loop, so an earlier root wins with any extension over a later root with
    // the first one.
    for (const std::filesystem::path& root : Engine::Current().ResourceRoots()) {
        for (const std::string& ext : extensions) {
            std::filesystem::path file = root / (std::string(path) + ext);
            // With an error code, a path that cannot be examined counts as no file instead of
            // throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path,
                                               const std::vector<std::string>& extensions) {
    auto file = Find(path, extensions);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qb
