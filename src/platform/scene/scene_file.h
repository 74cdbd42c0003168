#pragma once
// Scene and prefab files (JSON) turned into objects. The format is in docs/scene-format.md.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace qb {
class Engine;
class GameObject;
class Transform;
}  // namespace qb

namespace qb::scene {

/// Objects one scene load or prefab instance may make, prefab instances expanded; more is refused
/// before anything is built.
inline constexpr size_t MAX_OBJECTS = 200'000;
/// How deep objects may nest below a root, prefab levels included.
inline constexpr int MAX_DEPTH = 64;
/// How deep prefabs may instance prefabs.
inline constexpr int MAX_PREFAB_DEPTH = 16;

/// Builds every object of a scene file into the engine's staging area. On failure returns false
/// with one message naming the file, the object path and the field; the caller aborts the staging.
bool BuildScene(Engine& engine, const std::filesystem::path& file, std::string& error);

/// Builds a prefab by resource path ("Prefabs/Brick") and wakes it; null (with the error logged) on failure.
GameObject* InstantiatePrefab(Engine& engine, const std::string& resourcePath, Transform* parent = nullptr);

/// Parsed scene and prefab files of one engine: each is parsed once per run, again only when the
/// file changes on disk (its size or time).
class DocumentCache {
public:
    /// The file's document; null when it does not exist (error empty) or is not JSON (error says why).
    std::shared_ptr<const nlohmann::json> Get(const std::filesystem::path& file, std::string& error);
    /// How many times a file was parsed, for tests.
    size_t Parses() const { return parses_; }

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type stamp;
        std::shared_ptr<const nlohmann::json> document;
    };
    std::map<std::string, Entry> entries_;
    size_t parses_ = 0;
};

}  // namespace qb::scene
