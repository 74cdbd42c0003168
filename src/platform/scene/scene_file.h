#pragma once
// Scene and prefab files (JSON) turned into objects. The format is in docs/scene-format.md.
#include <filesystem>
#include <string>

namespace qb {
class Engine;
class GameObject;
class Transform;
}  // namespace qb

namespace qb::scene {

/// Builds every object of a scene file into the engine's staging area. On failure returns false
/// with one message naming the file, the object path and the field; the caller aborts the staging.
bool BuildScene(Engine& engine, const std::filesystem::path& file, std::string& error);

/// Builds a prefab by resource path ("Prefabs/Brick") and wakes it; null (with the error logged) on failure.
GameObject* InstantiatePrefab(Engine& engine, const std::string& resourcePath, Transform* parent = nullptr);

}  // namespace qb::scene
