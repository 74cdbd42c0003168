// libFuzzer target for the course compiler: the input is a course script, or "J" and a palette, or "T"
// and a scene template. A fault is refused with one CourseError line naming the file; nothing else may
// be thrown, and an accepted course makes a scene the game's loader takes.
#include <cstdint>
#include <string>
#include <string_view>

#include "course_compiler/course.h"
#include "course_compiler/limits.h"
#include "fuzz_check.h"
#include "platform/scene/scene_file.h"

namespace {

constexpr const char* TARGET = "course_fuzz";
using qb::fuzz::Require;
using qb::fuzz::RequireOneLine;

const nlohmann::json& Template() {
    static const nlohmann::json t = nlohmann::json::parse(
        R"({"objects": [{"prefab": "Prefabs/Runner", "name": "Runner"}, {"prefab": "Prefabs/CameraRig", "name": "CameraRig"}]})");
    return t;
}

const qb::course::Environment& Env() {
    static const qb::course::Environment env{
        .name = "E", .ground = {1, 1, 1, 1}, .sky = {0, 0, 1, 1}, .fog = {1, 1, 1, 1}};
    return env;
}

void Refused(const qb::course::CourseError& e, const char* file) {
    const std::string_view what = e.what();
    RequireOneLine(what, TARGET, 500);
    Require(what.rfind(file, 0) == 0, TARGET, "a refusal does not name its file:", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const char mode = size > 0 ? input[0] : 0;
    try {
        if (mode == 'J' || mode == 'T') {
            const nlohmann::json doc = nlohmann::json::parse(input.substr(1), nullptr, false);
            if (doc.is_discarded()) return 0;  // the compiler's reader refuses it before these
            if (mode == 'J') {
                const auto palette = qb::course::ParsePalette(doc, "palette.json");
                Require(palette.size() == 6, TARGET, "a palette without six environments was taken");
            } else {
                qb::course::CheckTemplate(doc, "template.json");
                const qb::course::Course course = qb::course::Parse("run 10\nfinish\n", "01.course", 1);
                qb::course::Scene(course, doc, Env(), 1);
            }
            return 0;
        }
        const qb::course::Course course = qb::course::Parse(input, "07.course", 7);
        const nlohmann::json scene = qb::course::Scene(course, Template(), Env(), 2);
        qb::course::CheckSceneObjects(
            scene, [](const std::string&) { return size_t{1}; }, "07.course");
        Require(qb::course::CountObjects(scene["objects"][0], {}) <= qb::scene::MAX_OBJECTS, TARGET,
                "a course past the loader's object limit was taken");
        qb::course::Plan(course);
    } catch (const qb::course::CourseError& e) {
        Refused(e, mode == 'J' ? "palette.json" : mode == 'T' ? "template.json" : "07.course");
    }
    return 0;
}
