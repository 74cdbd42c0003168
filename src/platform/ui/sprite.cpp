#include "platform/ui/sprite.h"

#include <stb_image.h>

#include "platform/core/log.h"
#include "platform/scene/resources.h"

namespace qb {

Sprite Sprite::Load(std::string_view path) {
    std::string error;
    Sprite s = Load(path, error);
    // Nothing at the path is an empty sprite by design; a broken file is a fault of the data.
    if (!s && Resources::Find(path, {".png"})) Log::Error(error);
    return s;
}

Sprite Sprite::Load(std::string_view path, std::string& error) {
    auto file = Resources::Find(path, {".png"});
    if (!file) {
        error = "no sprite at '" + std::string(path) + "'";
        return {};
    }
    int width = 0, height = 0, channels = 0;
    // Only the header is read: the renderer decodes the pixels when it needs them.
    if (!stbi_info(file->c_str(), &width, &height, &channels)) {
        error = "sprite " + std::string(path) + ": " + file->string() + " is not a readable image (" +
                stbi_failure_reason() + ")";
        return {};
    }
    Sprite s;
    s.path_ = std::string(path);
    s.file_ = *file;
    s.width_ = width;
    s.height_ = height;
    return s;
}

}  // namespace qb
