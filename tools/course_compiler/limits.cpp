#include "course_compiler/limits.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "course_compiler/course.h"
#include "platform/core/one_line.h"
#include "platform/scene/scene_file.h"

namespace qb::course {

namespace {

[[noreturn]] void Refuse(const std::string& file, int line, const std::string& what) {
    throw CourseError(file + ":" + std::to_string(line) + ": " + what);
}

std::string Str(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

/// Elements of one kind in a row and how far they reach together.
struct Stack {
    std::string kind;  // "gap", "climb" (steps and walls) or "drop"; empty: none open
    float total = 0, limit = 0;
    int firstLine = 0;
};

}  // namespace

void CheckScriptLimits(std::string_view text, const std::string& file) {
    if (text.size() > MAX_SCRIPT_BYTES)
        Refuse(file, 1,
               std::to_string(text.size()) + " bytes: a course script has at most " +
                   std::to_string(MAX_SCRIPT_BYTES));
    Stack stack;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (++number > MAX_SCRIPT_LINES)
            Refuse(file, number,
                   "a course script has at most " + std::to_string(MAX_SCRIPT_LINES) + " lines");
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::istringstream in{std::string(line)};
        std::vector<std::string> w;
        for (std::string word; in >> word;) {
            if (word.size() > MAX_WORD)
                Refuse(file, number,
                       "a word of " + std::to_string(word.size()) + " bytes (" + Quoted(word, 20) +
                           "): no element or value is longer than " + std::to_string(MAX_WORD));
            w.push_back(word);
        }
        if (w.empty()) continue;
        const std::string& e = w[0];
        std::string kind;
        float limit = 0;
        if (e == "gap") kind = "gap", limit = 6;
        if (e == "step") kind = "climb", limit = 0.5f;
        if (e == "wall") kind = "climb", limit = 0.8f;
        if (e == "drop") kind = "drop", limit = 3;
        float value = 0;
        const bool number_ok =
            w.size() == 2 &&
            std::from_chars(w[1].data(), w[1].data() + w[1].size(), value).ec == std::errc() &&
            std::isfinite(value);
        // One out of its own range is for the layout to name.
        if (kind.empty() || !number_ok || value < 0 || value > limit) {
            stack = {};
            continue;
        }
        if (stack.kind != kind) stack = {kind, 0, 0, number};
        stack.total += value;
        stack.limit = std::max(stack.limit, limit);  // a wall in the climb: the ladder's reach
        if (stack.total > stack.limit + 1e-4f) {
            const std::string what = kind == "gap" ? "gaps" : kind == "climb" ? "steps and walls" : "drops";
            Refuse(file, number,
                   what + " in a row from line " + std::to_string(stack.firstLine) + " make " +
                       Str(stack.total) + ", more than one may (" + Str(stack.limit) +
                       "): put a run between them");
        }
    }
}

void CheckPalette(const nlohmann::json& palette, const std::string& file) {
    auto fail = [&](const std::string& what) { Refuse(file, 1, what); };
    if (!palette.is_object() || !palette.contains("environments") || !palette["environments"].is_array())
        fail("the palette needs an 'environments' array");
    int n = 0;
    for (const auto& e : palette["environments"]) {
        const std::string where = "environment " + std::to_string(++n);
        if (!e.is_object()) fail(where + ": not a JSON object");
        if (!e.contains("name") || !e["name"].is_string()) fail(where + ": 'name' is not text");
        for (const char* key : {"ground", "sky", "fog", "light", "ambient"}) {
            if (!e.contains(key)) continue;  // a missing colour is named by the parse
            const auto& c = e[key];
            if (!c.is_array() || c.size() != 4)
                fail(where + ": '" + key + "' is not a colour of four values");
            for (const auto& v : c)
                if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1))
                    fail(where + ": '" + key + "' has " + Quoted(v.dump(), 30) +
                         ", not a number from 0 to 1");
        }
        if (e.contains("icon") && (!e["icon"].is_number_integer() || e["icon"].get<long long>() < 0 ||
                                   e["icon"].get<long long>() > 1000))
            fail(where + ": 'icon' is " + Quoted(e["icon"].dump(), 30) +
                 ", not a whole number from 0 to 1000");
    }
}

void CheckTemplate(const nlohmann::json& sceneTemplate, const std::string& file) {
    auto fail = [&](const std::string& what) { Refuse(file, 1, what); };
    if (!sceneTemplate.is_object() || !sceneTemplate.contains("objects") ||
        !sceneTemplate["objects"].is_array())
        fail("the template needs an 'objects' array");
    int n = 0;
    for (const auto& o : sceneTemplate["objects"]) {
        const std::string where = "object " + std::to_string(++n);
        if (!o.is_object()) fail(where + ": not a JSON object");
        if (o.contains("name") && !o["name"].is_string()) fail(where + ": 'name' is not text");
        if (o.contains("overrides") && !o["overrides"].is_object())
            fail(where + ": 'overrides' is not an object");
        // The fields the compiler writes into: each step on the way must be an object, or absent.
        static const std::vector<std::vector<const char*>> WRITTEN = {
            {"overrides", "", "components"}, {"overrides", "Main Camera", "components", "Camera"}};
        for (const auto& path : WRITTEN) {
            const nlohmann::json* at = &o;
            for (const char* key : path) {
                if (!at->contains(key)) break;
                at = &(*at)[key];
                if (!at->is_object()) fail(where + ": " + Quoted(key) + " is not an object");
            }
        }
    }
}

size_t CountObjects(const nlohmann::json& entry, const PrefabObjects& prefabObjects) {
    if (!entry.is_object()) return 1;
    size_t n = 1;
    if (auto prefab = entry.find("prefab"); prefab != entry.end() && prefab->is_string())
        n = prefabObjects ? prefabObjects(prefab->get<std::string>()) : 1;
    if (auto children = entry.find("children"); children != entry.end() && children->is_array())
        for (const auto& c : *children) n += CountObjects(c, prefabObjects);
    return n;
}

void CheckSceneObjects(const nlohmann::json& scene, const PrefabObjects& prefabObjects,
                       const std::string& file) {
    size_t total = 0;
    if (auto objects = scene.find("objects"); objects != scene.end() && objects->is_array())
        for (const auto& o : *objects) total += CountObjects(o, prefabObjects);
    if (total > scene::MAX_OBJECTS)
        Refuse(file, 1,
               "the level makes " + std::to_string(total) + " objects, more than the game loads (" +
                   std::to_string(scene::MAX_OBJECTS) + "): fewer bricks and coins");
}

}  // namespace qb::course
