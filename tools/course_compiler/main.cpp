// Compiles content/levels/NN.course into the level scenes, their plans, the turn clips and the
// environments' ground and earth materials: course_compiler <levels dir> <resources dir>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <functional>
#include <map>

#include "course_compiler/course.h"
#include "course_compiler/limits.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// The file's bytes, at most one past the limit (which the caller then refuses).
std::string Read(const fs::path& file, size_t limit = qb::course::MAX_SCRIPT_BYTES) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw qb::course::CourseError(file.string() + ":1: cannot be read");
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

json ReadJson(const fs::path& file) {
    constexpr size_t LIMIT = 16 << 20;
    const std::string text = Read(file, LIMIT);
    if (text.size() > LIMIT) throw qb::course::CourseError(file.string() + ":1: larger than 16 MB");
    try {
        return json::parse(text);
    } catch (const json::exception& e) {  // a syntax error or a number out of range
        throw qb::course::CourseError(file.string() + ":1: " + e.what());
    }
}

/// The objects of the prefabs the template instances, as the game's loader counts them.
class PrefabCounter {
public:
    explicit PrefabCounter(fs::path content) : content_(std::move(content)) {}
    size_t operator()(const std::string& resourcePath) {
        if (auto it = counts_.find(resourcePath); it != counts_.end()) return it->second;
        counts_[resourcePath] = 1;  // a prefab that instances itself stops the count
        size_t n = 1;
        const fs::path file = content_ / (resourcePath + ".json");
        if (fs::is_regular_file(file)) n = qb::course::CountObjects(ReadJson(file), std::ref(*this));
        return counts_[resourcePath] = n;
    }

private:
    fs::path content_;
    std::map<std::string, size_t> counts_;
};

void Write(const fs::path& file, const json& value) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << value.dump(1) << '\n';
    // Tested after the writing so that a failed open shows up too: output to a failed stream is
    // dropped and leaves it failed.
    if (!out) throw qb::course::CourseError(file.string() + ":1: cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: course_compiler <levels dir> <resources dir>\n");
        return 2;
    }
    const fs::path levels = argv[1], out = argv[2];
    constexpr int LEVELS = 30, PER_ENVIRONMENT = 5;
    try {
        const auto palette =
            qb::course::ParsePalette(ReadJson(levels / "palette.json"), (levels / "palette.json").string());
        const json paletteJson = ReadJson(levels / "palette.json");
        const json sceneTemplate = ReadJson(levels / "template.json");
        auto darker = [](const std::vector<float>& c, float by) {
            return json::array({c[0] * by, c[1] * by, c[2] * by, c[3]});
        };
        qb::course::CheckTemplate(sceneTemplate, (levels / "template.json").string());
        PrefabCounter prefabs(levels.parent_path());
        for (size_t e = 0; e < palette.size(); ++e) {
            const std::string n = std::to_string(e + 1);
            const std::vector<float>& g = palette[e].ground;
            Write(out / "Material" / "Env" / ("Ground" + n + ".json"), {{"color", g}});
            // The ground's sides: its colour, darker.
            Write(out / "Material" / "Env" / ("Earth" + n + ".json"), {{"color", darker(g, 0.72f)}});
            // The scenery's ground beside the course and the distant horizon, the palette's own or
            // the ground's colour, darker.
            const json& entry = paletteJson["environments"][e];
            auto colour = [&](const char* key, const std::vector<float>& fallback) {
                const std::vector<float> c = entry.value(key, fallback);
                if (c.size() != 4)
                    throw qb::course::CourseError((levels / "palette.json").string() + ":1: environment " +
                                                  palette[e].name + ": " + key + " has four values");
                return c;
            };
            const std::vector<float> bank = colour("bank", darker(g, 0.8f).get<std::vector<float>>());
            Write(out / "Material" / "Env" / ("Bank" + n + ".json"), {{"color", bank}});
            Write(out / "Material" / "Env" / ("BankSide" + n + ".json"), {{"color", darker(bank, 0.7f)}});
            Write(out / "Material" / "Env" / ("Horizon" + n + ".json"),
                  {{"color", colour("horizon", palette[e].fog)}});
        }
        for (const auto& [name, from, to] : qb::course::AllTurns())
            Write(out / "Clips" / "Turns" / (name + ".json"), qb::course::TurnClip(from, to));
        for (int level = 1; level <= LEVELS; ++level) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.course", level);
            const fs::path script = levels / name;
            auto course = qb::course::Parse(Read(script), script.string(), level);
            const int environment = (level - 1) / PER_ENVIRONMENT;
            course.environment = palette[environment].name;
            const std::string scene = "Level" + std::to_string(level);
            const json built =
                qb::course::Scene(course, sceneTemplate, palette[environment], environment + 1);
            qb::course::CheckSceneObjects(built, std::ref(prefabs), script.string());
            Write(out / "Scenes" / (scene + ".json"), built);
            Write(out / "Scenes" / (scene + ".plan.json"), qb::course::Plan(course));
        }
    } catch (const qb::course::CourseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
