#pragma once
// What the course compiler refuses before the game would: scripts too large to be a level, elements
// stacked past the limit each one has alone, and scenes the loader would refuse.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qb::course {

/// A course script's size: far above any level, far below what takes the compiler's memory.
inline constexpr size_t MAX_SCRIPT_BYTES = 256 * 1024;
inline constexpr int MAX_SCRIPT_LINES = 2000;
/// No element or value is longer.
inline constexpr size_t MAX_WORD = 64;

/// Throws CourseError for a script over the size limits, or for elements in a row that together pass
/// the limit each has alone: gaps longer than one gap may be, steps and walls higher than a ladder
/// climbs, drops deeper than one drop. Values that are not numbers are left for the layout to name.
void CheckScriptLimits(std::string_view text, const std::string& file);

/// Throws CourseError (naming `file`) for a palette or scene template of the wrong shape or with
/// values out of range, before anything reads it.
void CheckPalette(const nlohmann::json& palette, const std::string& file);
void CheckTemplate(const nlohmann::json& sceneTemplate, const std::string& file);

/// The objects a prefab makes, by resource path ("Prefabs/Runner"); 1 for one it cannot find.
using PrefabObjects = std::function<size_t(const std::string&)>;
/// Throws CourseError when the scene makes more objects than the game's loader takes (prefab
/// instances expanded).
void CheckSceneObjects(const nlohmann::json& scene, const PrefabObjects& prefabObjects,
                       const std::string& file);
/// The objects of a scene or prefab document's entry, children and prefab instances included.
size_t CountObjects(const nlohmann::json& entry, const PrefabObjects& prefabObjects);

}  // namespace qb::course
