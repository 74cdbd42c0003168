#pragma once
// A small straight course for the bot: pick-ups, an obstacle, a gap, the finish line and its zones,
// with a plan that gets across, as files laid over the built resources.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace qb::test {

inline nlohmann::json FixtureBox(const std::string& name, float y, float z, nlohmann::json scale,
                                 bool trigger, bool solid = false) {
    nlohmann::json box = {{"name", name}, {"position", {0, y, z}}, {"scale", scale}};
    nlohmann::json collider = {{"type", "BoxCollider"}};
    if (trigger) collider["isTrigger"] = true;
    box["components"] = {collider};
    if (solid)
        box["components"].push_back(
            {{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"materials", {"Material/0.2/Body"}}});
    return box;
}

inline nlohmann::json FixturePickUp(int i, float z) {
    const std::string name = "PickUp" + std::to_string(i);
    nlohmann::json skins = nlohmann::json::array(), children = nlohmann::json::array();
    for (int s = 0; s < 9; ++s) {
        skins.push_back("BrickPicks/" + name + "/Skin" + std::to_string(s));
        children.push_back(
            {{"name", "Skin" + std::to_string(s)},
             {"active", s == 0},
             {"scale", {0.32, 0.07, 0.16}},
             {"components",
              {{{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"materials", {"Material/0.2/Brick0"}}}}}});
    }
    return {{"name", name},
            {"position", {0, 0.4, z}},
            {"components",
             {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {0.6, 0.6, 0.4}}},
              {{"type", "PickUp"}, {"brickSkins", skins}}}},
            {"children", children}};
}

/// Ground to z = 18 with an obstacle at z = 10, a gap to z = 20 whose dead zone ends a fall, the
/// finish line at z = 28 and the zones below from z = 30. Fourteen pick-ups before the obstacle (its
/// hit leaves five), twelve after, and a coin on the runner's line.
inline std::string FixtureCourse(bool withPickUps = true) {
    nlohmann::json c = nlohmann::json::array();
    c.push_back(FixtureBox("Start", -0.5f, 8, {3, 1, 20}, false, true));
    c.push_back(FixtureBox("Obstacle", 0.2f, 10, {3, 0.4, 0.4}, false, true));
    c.push_back(FixtureBox("AfterGap", -0.5f, 23.5f, {3, 1, 7}, false, true));
    c.push_back(FixtureBox("DeadZone", -1.0f, 19, {5, 0.8, 2}, true));
    c.push_back(FixtureBox("Pit", -1.6f, 19, {5, 0.2, 2}, false));
    c.push_back({{"name", "diamond0"},
                 {"position", {0, 0.5, 5}},
                 {"scale", {0.25, 0.25, 0.25}},
                 {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}}}}});
    c.push_back(FixtureBox("HideBuild", 0.5f, 27.5f, {3, 1, 0.2}, true));
    c.push_back(FixtureBox("FinishLine", 0.5f, 28, {3, 1, 0.2}, true));
    c.push_back(FixtureBox("Confetti", 0.5f, 28.3f, {3, 1, 0.2}, true));
    c.push_back(FixtureBox("FinishRamp", -0.5f, 28.5f, {3, 1, 3}, false, true));
    c.push_back(FixtureBox("AfterOne", 0.5f, 32, {3, 1, 0.2}, true));
    const char* zones[] = {"X1", "X2", "X3", "X4", "X5", "X10"};
    for (int i = 0; i < 6; ++i) c.push_back(FixtureBox(zones[i], -2.7f, 31.5f + 3 * i, {3, 2.5, 3}, true));
    c.push_back(FixtureBox("FinishFloor", -4.7f, 39, {3, 1, 18}, false, true));
    c.push_back(FixtureBox("LastBump", -3.2f, 48, {3, 2, 0.3}, true));
    c.push_back(FixtureBox("ConfettiStop", -3.2f, 48.5f, {3, 2, 0.2}, true));
    nlohmann::json picks = nlohmann::json::array();
    if (withPickUps) {
        for (int i = 0; i < 14; ++i) picks.push_back(FixturePickUp(i, 1 + 0.45f * static_cast<float>(i)));
        for (int i = 0; i < 12; ++i)
            picks.push_back(FixturePickUp(14 + i, 11.5f + 0.5f * static_cast<float>(i)));
    }
    c.push_back({{"name", "BrickPicks"}, {"children", picks}});
    return nlohmann::json{{"name", "Course"}, {"children", c}}.dump(1);
}

inline std::string FixtureScene() {
    return R"({"objects": [
  {"prefab": "Prefabs/FixtureCourse", "name": "Course"},
  {"prefab": "Prefabs/Runner", "name": "Runner", "overrides": {"Character": {"components": {"MainCharacter": {
    "finishLine": "Course/FinishLine", "cam": "CameraRig", "brickPicks": "Course/BrickPicks"}}}}},
  {"prefab": "Prefabs/CameraRig", "name": "CameraRig"},
  {"prefab": "Prefabs/AudioEffects"},
  {"prefab": "Prefabs/HUD"}]})";
}

/// The runner starts at z = 0 and runs along +z, so its distance is its z.
inline std::string FixturePlan(int level) {
    return nlohmann::json{{"level", level},
                          {"path", {{0, 0}, {0, 48}}},
                          {"holds",
                           {{{"button", "StairButton"}, {"from", 7.6}, {"to", 10.3}},
                            {{"button", "FloorButton"}, {"from", 17.0}, {"to", 20.2}},
                            {{"button", "FloorButton"}, {"from", 28.2}, {"to", 40}}}},
                          {"finish", 28},
                          {"bricks", 26},
                          {"coins", 1},
                          {"environment", "fixture"},
                          {"counts", {{"length", 28}, {"gaps", 1}, {"obstacles", 1}}}}
        .dump();
}

/// Writes the fixture as level scenes 1 to `levels` into an overlay directory.
inline void WriteFixtureLevels(const std::filesystem::path& dir, int levels, bool withPickUps = true,
                               bool withPlans = true) {
    std::filesystem::create_directories(dir / "Scenes");
    std::filesystem::create_directories(dir / "Prefabs");
    std::ofstream(dir / "Prefabs" / "FixtureCourse.json") << FixtureCourse(withPickUps);
    for (int n = 1; n <= levels; ++n) {
        std::ofstream(dir / "Scenes" / ("Level" + std::to_string(n) + ".json")) << FixtureScene();
        if (withPlans)
            std::ofstream(dir / "Scenes" / ("Level" + std::to_string(n) + ".plan.json")) << FixturePlan(n);
    }
}

}  // namespace qb::test
