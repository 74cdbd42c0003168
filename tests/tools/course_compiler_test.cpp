#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "course_compiler/course.h"

namespace qb::test {
namespace {

using course::CourseError;
using course::Parse;

// Gives the message Parse throws, or "accepted", so that a script let through fails the comparison
// with readable text. The file name is fixed, which is why the expected messages begin with
// 07.course.
std::string Refusal(const std::string& script) {
    try {
        Parse(script, "07.course", 7);
    } catch (const CourseError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(CourseCompilerTest, RefusesBadScriptsWithFileAndLine) {
    struct Case {
        const char* what;
        const char* script;
        const char* refusal;
    };
    const Case cases[] = {
        {"unknown element", "run 10\nbridge 3\nfinish\n", "07.course:2: unknown element 'bridge'"},
        {"turn without heading", "run 10\nturn x45\nrun 5\nfinish\n",
         "07.course:2: turn to 'x45': a turn needs left, right or one of the headings -180, -90, 0, 90, 180"},
        {"turn back down the course", "run 10\nturn left\nrun 5\nturn left\nrun 5\nfinish\n",
         "07.course:4: turn to heading -180: the course may only run along +z, -x and +x"},
        {"no finish", "run 10\nbricks 4\n\n# end\n", "07.course:4: the course has no finish line"},
        {"obstacle on a brick row", "run 10\ncoins 3 at 6\nbricks 5 at 2\nobstacle at 3\nfinish\n",
         "07.course:4: obstacle at 3 overlaps bricks at 2 of line 3"},
        {"a coin off the runner's line", "run 10\ncoins 2 at 1 left\nfinish\n",
         "07.course:2: 'coins' does not take 'left'"},
        {"coins in the bricks' way", "run 10\nbricks 5 at 1\ncoins 2 at 2\nfinish\n",
         "07.course:3: coins at 2 overlaps bricks at 1 of line 2"},
        {"bricks over a gap", "run 10\ngap 2\nbricks 3\nrun 4\nfinish\n",
         "07.course:3: 'bricks' cannot stand in the gap of line 2: only coins hang over a gap"},
        {"coins higher than a ladder takes anyone", "run 10\ncoins 1 at 2 up 4\nfinish\n",
         "07.course:2: 4 is out of range 0 to 3"},
        {"item past its run", "run 4\nbricks 8 at 1\nfinish\n",
         "07.course:2: bricks at 1 to 5.2 does not fit on the run of line 1 (4 long)"},
        {"two coin rows on one stretch", "run 10\ncoins 3 at 1\ncoins 2 at 3\nfinish\n",
         "07.course:3: coins at 3 overlaps coins at 1 of line 2"},
        {"items with no run", "bricks 3\nrun 2\nfinish\n",
         "07.course:1: 'bricks' needs a run to stand on just before it"},
        {"wall too high for a ladder", "run 10\nwall 3\nrun 5\nfinish\n",
         "07.course:2: 3 is out of range 0.6 to 0.8"},
        {"something after the finish", "run 10\nfinish\nrun 4\n",
         "07.course:3: 'run' after the finish: the finish ends the course"},
        {"not a number", "run ten\nfinish\n", "07.course:1: 'ten' is not a number"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.script), c.refusal) << c.what;
}

TEST(CourseCompilerTest, LaysOutAGoodCourseAndItsPlan) {
    const course::Course c = Parse(
        "run 10   # start\nbricks 10 at 1\ncoins 2 at 7\ngap 1.5\nrun 6\nstep 0.4\nrun 6\nobstacle at 3\n"
        "turn left\nrun 5\nwall 0.8\nrun 4\nfinish\n",
        "07.course", 7);
    EXPECT_EQ(c.bricks, 10);
    EXPECT_EQ(c.turnClips, (std::vector<std::string>{"Rot x-90 from0"}));
    // The turn pivots at the centre of its 3 by 3 corner: 10 + 1.5 + 6 + 6 + 1.5 along +z.
    ASSERT_EQ(c.path.size(), 3u);
    EXPECT_FLOAT_EQ(c.path[1][1], 25);
    EXPECT_FLOAT_EQ(c.path[2][0], -1.5f - 5 - 4 - 21);
    EXPECT_FLOAT_EQ(c.finish, 25 + 1.5f + 5 + 4 + 1);

    const nlohmann::json plan = course::Plan(c);
    std::vector<std::string> buttons;
    for (const auto& h : plan["holds"]) {
        buttons.push_back(h["button"]);
        EXPECT_LT(h["from"].get<double>(), h["to"].get<double>());
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"FloorButton", "StairButton", "StairButton", "LadderButton",
                                                 "FloorButton"}));
    EXPECT_NEAR(plan["holds"][0]["from"].get<double>(), 9.6, 1e-6);   // a little before the gap
    EXPECT_NEAR(plan["holds"][0]["to"].get<double>(), 11.7, 1e-6);    // onto the far side
    EXPECT_NEAR(plan["holds"][1]["from"].get<double>(), 16.1, 1e-6);  // 1.4 before the step at 17.5
    // The ladder stops once the runner, above the wall at 31.5, moves on over it.
    EXPECT_NEAR(plan["holds"][3]["from"].get<double>(), 30.9, 1e-6);
    EXPECT_NEAR(plan["holds"][3]["to"].get<double>(), 31.3, 1e-6);
    EXPECT_EQ(plan["coins"], 2);
    EXPECT_EQ(plan["counts"], (nlohmann::json{{"length", 36.5},
                                              {"gaps", 1},
                                              {"steps", 1},
                                              {"walls", 1},
                                              {"obstacles", 1},
                                              {"sliding", 0},
                                              {"turns", 1},
                                              {"sequence", "gap step obstacle turn wall"}}));
    for (size_t i = 1; i < plan["holds"].size(); ++i)
        EXPECT_GE(plan["holds"][i]["from"].get<double>(), plan["holds"][i - 1]["to"].get<double>());

    int triggersNamedRot = 0;
    for (const course::Piece& p : c.pieces) triggersNamedRot += p.name.rfind("Rot x-90", 0) == 0;
    EXPECT_EQ(triggersNamedRot, 1);
}

const course::Piece* Named(const course::Course& c, const std::string& name) {
    for (const course::Piece& p : c.pieces)
        if (p.name == name) return &p;
    return nullptr;
}

TEST(CourseCompilerTest, CoinsHangOnTheRunnersLineOverGroundGapsAndClimbs) {
    const course::Course c = Parse(
        "run 10\ncoins 1 at 2\ncoins 1 at 4 up 1.2\ngap 3\ncoins 2 at 1\nrun 4\nfinish\n", "07.course", 7);
    struct Case {
        const char* name;
        float y, z;
    } cases[] = {
        {"diamond0", 0.5f, 2}, {"diamond1", 1.7f, 4}, {"diamond2", 0.5f, 11}, {"diamond3", 0.5f, 12}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const course::Piece* coin = Named(c, k.name);
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(coin->x, 0) << "on the runner's line";
        EXPECT_FLOAT_EQ(coin->y, k.y);
        EXPECT_FLOAT_EQ(coin->z, k.z);
    }
    EXPECT_EQ(c.counts.coins, 4);
}

// A fall into a gap, past a corner or off the course ends in a zone that calls the run off; a floor
// under a gap's zone stops the fall before the camera that follows would go under the course.
TEST(CourseCompilerTest, EveryFallEndsInADeadZone) {
    const course::Course c =
        Parse("run 10\ngap 2\nrun 5\nturn left\nrun 5\ndrop 1\nrun 4\nfinish\n", "07.course", 7);
    const course::Piece* zone = Named(c, "DeadZone1");
    const course::Piece* pit = Named(c, "Pit1");
    const course::Piece* corner = Named(c, "DeadZoneCorner0");
    const course::Piece* under = Named(c, "DeadZoneUnder");
    ASSERT_TRUE(zone && pit && corner && under && Named(c, "PitCorner0") && Named(c, "PitUnder"));
    EXPECT_EQ(zone->kind, course::Piece::Kind::DeadZone);
    EXPECT_EQ(pit->kind, course::Piece::Kind::Pit);
    // Under the gap from z 10 to 12, below where a floor holds the runner, and wider than the course.
    EXPECT_FLOAT_EQ(zone->z, 11);
    EXPECT_FLOAT_EQ(zone->sz, 2);
    EXPECT_GT(zone->sx, 3);
    EXPECT_LT(zone->y + zone->sy / 2, -0.5f);
    EXPECT_LT(pit->y + pit->sy / 2, zone->y - zone->sy / 2 + 1e-4f);
    // Straight on past the corner (z 17 to 20), where a runner that missed its turn falls.
    EXPECT_FLOAT_EQ(corner->z, 22);
    EXPECT_LT(corner->y + corner->sy / 2, 0);
    // The zone under everything lies below the finish area's floor, the lowest ground.
    float lowest = 0;
    for (const course::Piece& p : c.pieces)
        if (p.kind == course::Piece::Kind::Ground) lowest = std::min(lowest, p.y - p.sy / 2);
    EXPECT_LT(under->y + under->sy / 2, lowest);
}

TEST(CourseCompilerTest, ASlidingObstacleRidesATrackTheSlideClipMoves) {
    const course::Course c = Parse("run 10\nobstacle at 5 slide\nrun 4\nfinish\n", "07.course", 7);
    const nlohmann::json templ = nlohmann::json::parse(R"({"objects": []})");
    course::Environment env{
        .name = "Meadow", .ground = {1, 1, 1, 1}, .sky = {0, 0, 1, 1}, .fog = {1, 1, 1, 1}};
    const nlohmann::json scene = course::Scene(c, templ, env, 1);
    const nlohmann::json* track = nullptr;
    for (const auto& o : scene["objects"][0]["children"])
        if (o["name"] == "Slider0") track = &o;
    ASSERT_NE(track, nullptr);
    EXPECT_EQ((*track)["components"][0]["clips"], (nlohmann::json{"Clips/Course/Slide"}));
    EXPECT_EQ((*track)["components"][0]["playAutomatically"], true);
    const auto& bar = (*track)["children"][0];
    EXPECT_EQ(bar["name"], "ObstacleBar") << "the clip's path, and a name the runner reads as an obstacle";
    EXPECT_EQ(bar["components"][1]["clips"], (nlohmann::json{"Clips/Course/Knocked"}));
    EXPECT_EQ(c.counts.sliding, 1);
}

TEST(CourseCompilerTest, SceneWiresTheRunnerToItsCourseAndTurns) {
    const course::Course c =
        Parse("run 10\nbricks 3 at 1\nturn right\nrun 5\nturn 0\nrun 5\nfinish\n", "07.course", 7);
    const nlohmann::json templ =
        nlohmann::json::parse(R"({"objects": [{"prefab": "Prefabs/Runner", "name": "Runner"},
        {"prefab": "Prefabs/CameraRig", "name": "CameraRig"}]})");
    course::Environment env{.name = "Snow", .ground = {1, 1, 1, 1}, .sky = {0, 0, 1, 1}, .fog = {1, 1, 1, 1}};
    const nlohmann::json scene = course::Scene(c, templ, env, 3);
    const auto& objects = scene["objects"];
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0]["name"], "Course");
    EXPECT_EQ(objects[4]["name"], "Scenery");
    EXPECT_EQ(objects[1]["overrides"][""]["components"]["ClipPlayer"]["clips"],
              (nlohmann::json{"Clips/Turns/Rot x90 from0", "Clips/Turns/Rot x0 from90"}));
    EXPECT_EQ(objects[2]["overrides"]["Main Camera"]["components"]["Camera"]["background"], env.sky);
    const auto& environment = objects[3]["components"][0];
    EXPECT_EQ(environment["type"], "Environment");
    EXPECT_EQ(environment["sky"], env.sky);
    EXPECT_EQ(environment["fog"], env.fog);
    EXPECT_EQ(environment["lightColor"], env.light);
    const auto& picks = objects[0]["children"].back();
    ASSERT_EQ(picks["name"], "BrickPicks");
    ASSERT_EQ(picks["children"].size(), 3u);
    EXPECT_EQ(picks["children"][2]["components"][1]["brickSkins"][8], "Course/BrickPicks/PickUp2/Skin8");
    EXPECT_EQ(course::TurnClip(90, 0)["curves"][0]["keys"], (nlohmann::json{{0, 90}, {0.8, 0}}));
}

// A file that can't be opened fails the test but gives null instead of throwing, so the caller
// must check for an object before reading fields.
nlohmann::json ReadBuilt(const std::string& path) {
    std::ifstream in(std::filesystem::path(QB_TEST_RESOURCE_DIR) / path);
    EXPECT_TRUE(in.good()) << path;
    return in.good() ? nlohmann::json::parse(in) : nlohmann::json();
}

// The scenes the build made: every pick-up counted in the plan, every turn marker with its clip
// listed on the runner and present, the path turning only by quarter turns.
TEST(CourseCompilerTest, BuiltLevelsAgreeWithTheirPlans) {
    std::set<std::string> sequences;
    std::string before;
    for (int level = 1; level <= 30; ++level) {
        const std::string name = "Level" + std::to_string(level);
        SCOPED_TRACE(name);
        const nlohmann::json scene = ReadBuilt("Scenes/" + name + ".json");
        const nlohmann::json plan = ReadBuilt("Scenes/" + name + ".plan.json");
        ASSERT_TRUE(scene.is_object() && plan.is_object());
        EXPECT_EQ(plan["level"], level);
        const nlohmann::json& course = scene["objects"][0];
        ASSERT_EQ(course["name"], "Course");
        std::set<std::string> listed;
        for (const auto& o : scene["objects"])
            if (o.value("name", "") == "Runner")
                for (const auto& c : o["overrides"][""]["components"]["ClipPlayer"]["clips"])
                    listed.insert(c);
        int picks = -1, finishLines = 0, tutorials = 0;
        for (const auto& child : course["children"]) {
            const std::string n = child["name"];
            if (n == "BrickPicks") picks = static_cast<int>(child["children"].size());
            finishLines += n == "FinishLine";
            tutorials += n == "Tutorial";
            if (n.rfind("Rot ", 0) == 0) {
                EXPECT_TRUE(listed.count("Clips/Turns/" + n)) << n;
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QB_TEST_RESOURCE_DIR) /
                                                    ("Clips/Turns/" + n + ".json")))
                    << n;
            }
        }
        EXPECT_EQ(picks, plan["bricks"]);
        EXPECT_GT(picks, 0);
        EXPECT_EQ(finishLines, 1);
        EXPECT_EQ(tutorials, level <= 3 ? 1 : 0);
        const auto& path = plan["path"];
        for (size_t i = 1; i < path.size(); ++i) {
            const double dx = path[i][0].get<double>() - path[i - 1][0].get<double>();
            const double dz = path[i][1].get<double>() - path[i - 1][1].get<double>();
            EXPECT_TRUE((dx == 0 && dz > 0) || (dz == 0 && dx != 0)) << "segment " << i;
        }
        double end = 0;
        for (const auto& h : plan["holds"]) {
            EXPECT_GE(h["from"].get<double>(), end);
            end = h["to"].get<double>();
            EXPECT_LT(h["from"].get<double>(), end);
        }
        // No level plays like the one before it.
        const std::string sequence = plan["counts"]["sequence"];
        EXPECT_NE(sequence, before);
        sequences.insert(before = sequence);
    }
    EXPECT_GE(sequences.size(), 12u);
}

}  // namespace
}  // namespace qb::test
