#pragma once
// A material by resource path ("Material/0.2/Brick3" is Material/0.2/Brick3.json):
//   {"color": [r, g, b] or [r, g, b, a], each 0 to 1, "texture": "Textures/Bricks"}
// where "texture" is optional and names a PNG resource. Materials are immutable and shared by every
// renderer that shows them; each engine reads a path once and keeps it (failures included).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace qb {

class Material;
using MaterialPtr = std::shared_ptr<const Material>;

class Material {
public:
    Material(std::string path, Color color, std::string texture = {});

    /// The material a resource path names, read once per engine; null when the path names nothing
    /// or the file is malformed (logged once per path).
    static MaterialPtr Load(std::string_view path);
    /// The same, with the reason in `error` when null: a missing file or what is wrong with it.
    static MaterialPtr Load(std::string_view path, std::string& error);
    /// Reads material JSON text as the material `path`; null with the reason in `error` when it
    /// is malformed. A texture is checked to name a PNG resource of the running engine.
    static MaterialPtr FromJson(std::string path, std::string_view json, std::string& error);

    const std::string& Path() const { return path_; }
    Color GetColor() const { return color_; }
    /// The PNG's resource path, empty when the material is a plain colour.
    const std::string& TexturePath() const { return texture_; }
    /// Unique for the process's lifetime, so back ends can key what they upload by it.
    uint64_t Serial() const { return serial_; }

private:
    std::string path_;
    Color color_;
    std::string texture_;
    uint64_t serial_;
};

template <class T>
struct ResourceTraits;  // declared here too until component_type.h has it

template <>
struct ResourceTraits<MaterialPtr> {
    static constexpr std::string_view kind = "material";
    /// The material a path names; null with the reason when it is missing or malformed.
    static MaterialPtr Load(std::string_view path, std::string& error);
    /// The path a material was loaded from; empty for none.
    static std::string PathOf(const MaterialPtr& m);
};

}  // namespace qb
