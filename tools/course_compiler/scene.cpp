#include <algorithm>
#include <cmath>

#include "course_compiler/course.h"
#include "course_compiler/scenery.h"

// The scene, plan and clip files made from a laid-out course.
namespace qb::course {

namespace {

// The sliding obstacle's bar; Clips/Course/Slide moves it across the course's 3 m.
constexpr float SLIDE_WIDTH = 1.2f;

nlohmann::json Vec(float a, float b, float c) {
    return nlohmann::json::array({a, b, c});
}

nlohmann::json Renderer(const std::string& mesh, nlohmann::json materials) {
    return {{"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", std::move(materials)}};
}

/// The model of a scaled box (an obstacle, the finish line, a zone) as a child that undoes the box's
/// scale, turned to the course's heading, `p.standAt` above the box's centre: the model shows at its
/// own size while the box, and so its collider, stays as it is.
nlohmann::json ModelOf(const Piece& p, const std::string& mesh, nlohmann::json materials) {
    // A quarter turn swaps the axes, so the model's x must undo the box's z scale. For a box 4
    // wide and 1 deep at heading 90 the child's scale is 1 in x and 0.25 in z.
    const bool turned = p.heading == 90 || p.heading == -90;  // its x lies along the box's z
    // The child's position is scaled by the box, so the offset in metres is divided by the height
    // first: -0.25 under a box 0.5 high becomes -0.5, its bottom face. The box's three sizes must
    // not be zero.
    return {{"name", "Model"},
            {"position", Vec(0, p.standAt / p.sy, 0)},
            {"rotation", Vec(0, static_cast<float>(p.heading), 0)},
            {"scale", turned ? Vec(1 / p.sz, 1 / p.sy, 1 / p.sx) : Vec(1 / p.sx, 1 / p.sy, 1 / p.sz)},
            {"components", {Renderer(mesh, std::move(materials))}}};
}

// The brick skins' materials, as the runner's prefab gives them: skin 0 takes the chosen colour.
const std::vector<std::vector<std::string>>& SkinMaterials() {
    // Indexed by skin number, in the order of the skins in tools/model_gen/bricks.cpp. Within an
    // entry the materials follow the order of that skin's parts, main part first, so a change
    // there has to be matched here.
    static const std::vector<std::vector<std::string>> list = {
        {"Material/0.2/Brick0"},
        {"Material/Bricks/Wood", "Material/Bricks/WoodDark"},
        {"Material/Bricks/Stone", "Material/Bricks/StoneDark"},
        {"Material/Bricks/Ice", "Material/Bricks/Frost"},
        {"Material/Bricks/Gold", "Material/Bricks/GoldDark"},
        {"Material/Bricks/LavaRock", "Material/Bricks/LavaGlow"},
        {"Material/Bricks/Grass", "Material/Bricks/Dirt"},
        {"Material/Bricks/Candy", "Material/Bricks/CandyStripe"},
        {"Material/Bricks/Diamond", "Material/Bricks/DiamondDark"}};
    return list;
}

nlohmann::json Object(const Piece& p, int environment) {
    using nlohmann::json;
    const std::string env = std::to_string(environment);
    json o{{"name", p.name}, {"position", Vec(p.x, p.y, p.z)}};
    switch (p.kind) {
        case Piece::Kind::Ground:
            // Ground comes in any length: its model is a unit box, stretched with the collider.
            o["scale"] = Vec(p.sx, p.sy, p.sz);
            o["components"] = {
                {{"type", "BoxCollider"}},
                Renderer("Models/Course/Ground", {"Material/Env/Ground" + env, "Material/Env/Earth" + env})};
            break;
        case Piece::Kind::Obstacle: {
            // An obstacle that has knocked bricks off gives way: its clip sinks its model.
            const json knocked = {{"type", "ClipPlayer"}, {"clips", {"Clips/Course/Knocked"}}};
            o["scale"] = Vec(p.sx, p.sy, p.sz);
            o["components"] = {{{"type", "BoxCollider"}}, knocked};
            o["children"] = {
                ModelOf(p, "Models/Course/Obstacle", {"Material/Course/Red", "Material/Course/White"})};
            if (p.slides) {
                // A track across the course, turned to its heading, on which a looping clip slides
                // the obstacle from side to side.
                Piece local = p;
                local.heading = 0;
                local.sx = SLIDE_WIDTH, local.sz = 0.4f;
                // The obstacle's model spans the course's 3 m: narrowed to the bar's width.
                json model = ModelOf(local, "Models/Course/Obstacle",
                                     {"Material/Course/Red", "Material/Course/White"});
                model["scale"][0] = model["scale"][0].get<float>() * SLIDE_WIDTH / 3;
                json bar{{"name", "ObstacleBar"},
                         {"scale", Vec(local.sx, p.sy, local.sz)},
                         {"components", {{{"type", "BoxCollider"}}, knocked}},
                         {"children", {model}}};
                o = {{"name", "Slider" + p.name.substr(std::string("Obstacle").size())},
                     {"position", Vec(p.x, p.y, p.z)},
                     {"rotation", Vec(0, static_cast<float>(p.heading), 0)},
                     {"components",
                      {{{"type", "ClipPlayer"},
                        {"clips", {"Clips/Course/Slide"}},
                        {"playAutomatically", true}}}},
                     {"children", {bar}}};
            }
            break;
        }
        case Piece::Kind::DeadZone:
            o["scale"] = Vec(p.sx, p.sy, p.sz);
            o["components"] = {{{"type", "BoxCollider"}, {"isTrigger", true}}};
            break;
        case Piece::Kind::Pit:
            o["scale"] = Vec(p.sx, p.sy, p.sz);
            o["components"] = {{{"type", "BoxCollider"}}};
            break;
        case Piece::Kind::Trigger:
        case Piece::Kind::FinishLine:
            o["scale"] = Vec(p.sx, p.sy, p.sz);
            o["components"] = {{{"type", "BoxCollider"}, {"isTrigger", true}}};
            if (p.kind == Piece::Kind::FinishLine) {
                json confetti = {{"type", "ParticleSystem"},
                                 {"playOnAwake", false},
                                 {"burstTimes", {0, 0.5}},
                                 {"burstCounts", {60, 40}},
                                 {"loop", true}};
                o["children"] = {
                    {{"name", "ConfettiLeft"}, {"position", Vec(-0.5f, 1, 0)}, {"components", {confetti}}},
                    {{"name", "ConfettiRight"}, {"position", Vec(0.5f, 1, 0)}, {"components", {confetti}}},
                    ModelOf(p, "Models/Course/FinishGate",
                            {"Material/Course/White", "Material/Course/Black", "Material/Course/Red",
                             "Material/Course/Yellow"})};
            }
            for (int k = 0; k < 6; ++k) {
                const char* zones[] = {"X1", "X2", "X3", "X4", "X5", "X10"};
                if (p.name == zones[k])
                    o["children"] = {
                        ModelOf(p, std::string("Models/Course/Zone") + zones[k],
                                {"Material/Course/Zone" + std::to_string(k + 1), "Material/Course/White"})};
            }
            break;
        case Piece::Kind::Coin:
            // The coin's renderer is on the coin itself, which is hidden the moment it is taken, so
            // the coin is unscaled and its collider holds the size the scale gave it.
            o["components"] = {
                {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(2 * p.sx, 2 * p.sy, 2 * p.sz)}},
                Renderer("Models/Course/Coin",
                         {"Material/Course/Coin", "Material/Course/CoinRim", "Material/Course/CoinShine"})};
            o["children"] = {{{"name", "Shine"},
                              {"scale", Vec(p.sx, p.sy, p.sz)},
                              {"components",
                               {{{"type", "ParticleSystem"},
                                 {"playOnAwake", false},
                                 {"burstTimes", {0}},
                                 {"burstCounts", {8}},
                                 {"duration", 0.5},
                                 {"material", "Material/Course/Coin"}}}}}};
            break;
        case Piece::Kind::PickUp: {
            const std::string at = "Course/BrickPicks/" + p.name + "/Skin";
            json skins = json::array(), children = json::array();
            for (int k = 0; k < 9; ++k) {
                skins.push_back(at + std::to_string(k));
                children.push_back({{"name", "Skin" + std::to_string(k)},
                                    {"active", k == 0},
                                    {"components",
                                     {Renderer("Models/Bricks/Brick" + std::to_string(k),
                                               SkinMaterials()[static_cast<size_t>(k)])}}});
            }
            children.push_back({{"name", "Sparkle"},
                                {"components",
                                 {{{"type", "ParticleSystem"},
                                   {"playOnAwake", false},
                                   {"burstTimes", {0}},
                                   {"burstCounts", {12}},
                                   {"duration", 0.5},
                                   {"material", "Material/0.2/Brick0"}}}}});
            o["components"] = {
                {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(0.6f, 0.6f, 0.4f)}},
                {{"type", "PickUp"}, {"brickSkins", skins}}};
            o["children"] = children;
            break;
        }
    }
    return o;
}

}  // namespace

nlohmann::json Scene(const Course& course, const nlohmann::json& sceneTemplate, const Environment& env,
                     int environment) {
    using nlohmann::json;
    json children = json::array(), picks = json::array();
    for (const Piece& p : course.pieces)
        (p.kind == Piece::Kind::PickUp ? picks : children).push_back(Object(p, environment));
    children.push_back({{"name", "BrickPicks"}, {"children", picks}});
    json scene = sceneTemplate;
    json objects = json::array({{{"name", "Course"}, {"children", children}}});
    json clips = json::array(), speeds = json::array();
    for (const std::string& c : course.turnClips) {
        clips.push_back("Clips/Turns/" + c);
        speeds.push_back(1);
    }
    for (json o : sceneTemplate.at("objects")) {
        if (o.value("name", "") == "Runner") {
            o["overrides"][""]["components"]["ClipPlayer"] = {{"clips", clips}, {"speeds", speeds}};
        }
        if (o.value("name", "") == "CameraRig")
            o["overrides"]["Main Camera"]["components"]["Camera"]["background"] = env.sky;
        objects.push_back(o);
    }
    // Fog starts past the stretch the camera shows sharp and hides the far end of a long course.
    objects.push_back({{"name", "Environment"},
                       {"components",
                        {{{"type", "Environment"},
                          {"sky", env.sky},
                          {"fog", env.fog},
                          {"fogStart", 30},
                          {"fogEnd", 110},
                          {"lightRotation", Vec(50, 30, 0)},
                          {"lightColor", env.light},
                          {"ambient", env.ambient}}}}});
    objects.push_back(Scenery(course, environment));
    scene["objects"] = objects;
    return scene;
}

nlohmann::json Plan(const Course& course) {
    using nlohmann::json;
    json holds = json::array();
    auto round = [](float v) { return std::round(static_cast<double>(v) * 100) / 100; };
    for (const Hold& h : course.holds) {
        holds.push_back({{"button", h.button}, {"from", round(h.from)}, {"to", round(h.to)}});
        if (h.above) holds.back()["above"] = round(*h.above);
    }
    json path = json::array();
    for (auto [x, z] : course.path) path.push_back({round(x), round(z)});
    const Counts& n = course.counts;
    return {{"level", course.level},
            {"path", path},
            {"holds", holds},
            {"finish", round(course.finish)},
            {"bricks", course.bricks},
            {"coins", n.coins},
            {"environment", course.environment},
            {"counts",
             {{"length", round(n.length)},
              {"gaps", n.gaps},
              {"steps", n.steps},
              {"walls", n.walls},
              {"obstacles", n.obstacles},
              {"sliding", n.sliding},
              {"turns", n.turns},
              {"sequence", n.sequence}}}};
}

// The two keys are pairs of time and angle. The last key's time equals the length, so the turn
// ends exactly with the clip; change both together.
nlohmann::json TurnClip(int from, int to) {
    return {{"length", 0.8}, {"curves", {{{"property", "rotation.y"}, {"keys", {{0, from}, {0.8, to}}}}}}};
}

// Turns go only between straight ahead and one side, not from side to side. The name puts the
// target first, as in "Rot x-90 from0". main uses it as the file name and Scene as the end of the
// clip's path, so a clip named by a course must match it letter for letter.
std::vector<std::tuple<std::string, int, int>> AllTurns() {
    std::vector<std::tuple<std::string, int, int>> out;
    for (auto [from, to] : std::initializer_list<std::pair<int, int>>{{0, -90}, {0, 90}, {-90, 0}, {90, 0}})
        out.emplace_back("Rot x" + std::to_string(to) + " from" + std::to_string(from), from, to);
    return out;
}

}  // namespace qb::course
