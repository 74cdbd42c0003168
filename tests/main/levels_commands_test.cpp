// The bot's commands: sim over several levels, levels check and levels map, on the fixture course
// laid over the built resources and on the built levels themselves.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "bot/bot_fixture.h"
#include "bot/level_map.h"
#include "game/register.h"
#include "game/save_files.h"
#include "support/harness.h"
#include "support/png_info.h"
#include "support/run_command.h"

namespace qb {
namespace {

using test::CommandResult;
using test::Quenbrook;

// The bot's commands are run on two sets of levels: a small fixture course written into an overlay
// directory, where the outcome of each play is known, and the built levels, which the bot must be
// able to finish. FixtureRun holds the data directory and the overlay for one test, and Args
// places both in front of the command, so the fixture scenes take the place of the built ones.
// Results are read from the printed lines, the stored save and, for the map, the pixels of the
// picture.
struct FixtureRun {
    test::TempDir data, overlay;
    std::string Args() const {
        return "--data-dir '" + data.Path().string() + "' --overlay '" + overlay.Path().string() + "' ";
    }
};

/// The coins the summary line says were gained.
int SummaryCoins(const std::string& output) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex(R"(levels finished, \d+ failed, coins \+(\d+),)")))
        return -1;
    return std::stoi(m[1]);
}

TEST(SimLevels, PlaysEachLevelWithItsPlanAndSumsThemUp) {
    FixtureRun run;
    test::WriteFixtureLevels(run.overlay.Path(), 2);
    CommandResult r = Quenbrook(run.Args() + "sim --levels 2");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::regex line(
        R"(Level(\d) level (\d): finished (x\d+|out of bricks) coins \+\d+ bricks \d+ frames \d+\n)");
    auto lines =
        std::distance(std::sregex_iterator(r.output.begin(), r.output.end(), line), std::sregex_iterator());
    EXPECT_EQ(lines, 2) << r.output;
    EXPECT_NE(r.output.find("Level1 level 1: finished"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nLevel2 level 2: finished"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("2 levels finished, 0 failed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("s game time in "), std::string::npos) << r.output;
    const Save stored = test::ReadRecord(run.data.Path() / SaveFormat::FILE_NAME);
    EXPECT_EQ(stored.currentLevel, 3);
    EXPECT_EQ(stored.coins, SummaryCoins(r.output)) << r.output;
    EXPECT_GT(stored.coins, 0);
}

TEST(SimLevels, ALevelLostOnPurposeShowsTheGameOverAndIsPlayedAgain) {
    FixtureRun run;
    test::WriteFixtureLevels(run.overlay.Path(), 1);
    CommandResult r = Quenbrook(run.Args() + "sim --levels 1 --fail-at 1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Without building the runner loses nine bricks to the obstacle, then falls into the gap and loses.
    const size_t died = r.output.find("Level1 level 1: died at ");
    const size_t finished = r.output.find("\nLevel1 level 1: finished ");
    ASSERT_NE(died, std::string::npos) << r.output;
    ASSERT_NE(finished, std::string::npos) << r.output;
    EXPECT_LT(died, finished);
    EXPECT_NE(r.output.find("1 levels finished, 1 failed"), std::string::npos) << r.output;
    EXPECT_EQ(test::ReadRecord(run.data.Path() / SaveFormat::FILE_NAME).currentLevel, 2);
}

TEST(SimLevels, RecordsTheFrameRateItRanAtAndReplaysIt) {
    test::TempDir data;
    const auto file = data.Path() / "run.jsonl";
    CommandResult r = Quenbrook("--data-dir '" + data.Path().string() +
                                "' sim --levels 1 --fps 10 --record '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(file);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(nlohmann::json::parse(header)["frameTime"], 0.1f) << header;
    CommandResult replay = Quenbrook("replay '" + file.string() + "'");
    EXPECT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_NE(Quenbrook("--data-dir '" + data.Path().string() + "' sim --levels 1 --fps 1").exitCode, 0);
}

TEST(SimLevels, RefusesFailAtWithoutLevelsAndLevelsWithFrames) {
    // A recording keeps only the input, which random play and scenarios go past.
    for (const char* args :
         {"sim --fail-at 1", "sim --levels 2 --frames 10", "sim --levels 0",
          "sim --monkey 1 --record run.jsonl", "sim --script x.scenario --record run.jsonl"}) {
        SCOPED_TRACE(args);
        test::TempDir data;
        CommandResult r = Quenbrook("--data-dir '" + data.Path().string() + "' " + args);
        EXPECT_NE(r.exitCode, 0) << r.output;
    }
}

TEST(LevelsCheck, NamesTheLevelWhosePickUpsAreGone) {
    FixtureRun run;
    test::WriteFixtureLevels(run.overlay.Path(), 30);
    std::ofstream(run.overlay.Path() / "Prefabs" / "BareCourse.json") << test::FixtureCourse(false);
    std::string bare = test::FixtureScene();
    bare.replace(bare.find("FixtureCourse"), 13, "BareCourse");
    std::ofstream(run.overlay.Path() / "Scenes" / "Level2.json") << bare;
    CommandResult r = Quenbrook("--overlay '" + run.overlay.Path().string() + "' levels check");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Level1: ok finished "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Level2: FAILED died at "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Level3: ok finished "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Level30: ok finished "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 of 30 levels failed"), std::string::npos) << r.output;
}

TEST(LevelsMap, DrawsTheCourseAndThePlanFromAbove) {
    FixtureRun run;
    test::WriteFixtureLevels(run.overlay.Path(), 1);
    const auto png = run.data.Path() / "level1.png";
    CommandResult r = Quenbrook(run.Args() + "levels map 1 '" + png.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // Where the map puts the world, from the same scene loaded here.
    RegisterGameComponents();
    // The harness loads the same fixture scene in this process, so the frame worked out below
    // matches the one the command used for the picture.
    test::Harness h;
    test::WriteFixtureLevels(h.GetEngine().ResourceRoots().front(), 1);
    h.LoadScene("Level1");
    // The optional is dereferenced unchecked, so the fixture's plan text must parse.
    const Plan plan = *ParsePlan(test::FixturePlan(1));
    // The plan is passed as well as the boxes, since both can affect the frame; leaving it out
    // could shift the pixels looked up.
    const MapFrame frame = MapFrame::Around(CollectMapBoxes(h.GetEngine()), &plan);
    EXPECT_EQ(test::PngSize(png), (std::pair{frame.width, frame.height}));

    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    auto at = [&](float x, float z) {
        auto [col, row] = frame.PixelOf(x, z);
        // Rows lie one after another at three bytes a pixel: in a picture 100 wide, column 5 of
        // row 2 starts at byte 615. Nothing checks the range, so the points asked for must lie
        // inside the frame.
        const unsigned char* p = pixels + (static_cast<size_t>(row) * width + col) * 3;
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    // The plan's colours are looked up along x 0, and the course itself at x 1.2, beside the path,
    // where the plan does not cover it.
    EXPECT_EQ(at(0, 5), PATH_COLOUR) << "the path";
    EXPECT_EQ(at(0, 9.5f), ButtonColour("StairButton")) << "the stair held before the obstacle";
    EXPECT_EQ(at(0, 19), ButtonColour("FloorButton")) << "floor held over the gap";
    EXPECT_EQ(at(1.2f, 10), (std::array<uint8_t, 3>{220, 40, 40})) << "the obstacle";
    EXPECT_NE(at(1.2f, 19), at(1.2f, 15)) << "the gap is not ground";
    // The point at x -3 lies off the course and gives the background colour to compare with.
    EXPECT_EQ(at(1.2f, 19), at(-3, 19)) << "the gap shows the background";
    // The lambda reads this buffer, so it must not be called after this.
    stbi_image_free(pixels);

    // There is no scene for level 31, and the message has to name the one that was asked for.
    CommandResult missing = Quenbrook(run.Args() + "levels map 31 '" + png.string() + "'");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("Level31"), std::string::npos) << missing.output;
}

TEST(LevelsReport, TabulatesWhatTheFixtureAsksAndWhatTheBotMadeOfIt) {
    FixtureRun run;
    test::WriteFixtureLevels(run.overlay.Path(), 1);
    const auto file = run.data.Path() / "report.md";
    CommandResult r = Quenbrook(run.Args() + "levels report --level 1 '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(file);
    std::string header, rule, row, total;
    std::getline(in, header), std::getline(in, rule), std::getline(in, row), std::getline(in, total);
    EXPECT_EQ(header.rfind("| level | environment | length m | floor / stair / ladder |", 0), 0u) << header;
    // What the plan says, then what the bot made of it: the coin on its line taken, bricks spent or
    // spare, the ending, and a press 0.35 s late still finishing.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        row, m,
        std::regex(R"(\| 1 \| fixture \| 28\.0 \| 1 / 0 / 0 \| 1 \(0\) \| 0 \| 26 \| (\d+) \| )"
                   R"((\d+) \| 1/1 \| (x\d+|out of bricks) \| (\d\.\d\d) \|)")))
        << row;
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]), 26);
    EXPECT_GT(std::stoi(m[2]), 0);
    EXPECT_GE(std::stof(m[4]), 0.3f);
    EXPECT_EQ(total.rfind("| all | | | | | | 26 | ", 0), 0u) << total;
}

// These two run on the built levels: every one must be beaten by the bot.
TEST(BuiltLevels, TheBotFinishesEveryOne) {
    CommandResult r = Quenbrook("levels check");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("0 of 30 levels failed"), std::string::npos) << r.output;
    // The colon after the number keeps Level1 from being satisfied by the line of Level10.
    for (int n = 1; n <= 30; ++n)
        EXPECT_NE(r.output.find("Level" + std::to_string(n) + ": ok finished"), std::string::npos) << n;
}

// A slow phone draws few frames a second; the bot's plan still carries the runner through.
TEST(BuiltLevels, TheFirstTenFinishAtEveryFrameRate) {
    for (int fps : {60, 30, 20, 10}) {
        SCOPED_TRACE(fps);
        test::TempDir data;
        CommandResult r = Quenbrook("--data-dir '" + data.Path().string() + "' sim --levels 10 --fps " +
                                    std::to_string(fps));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("10 levels finished, 0 failed"), std::string::npos) << r.output;
        EXPECT_EQ(test::ReadRecord(data.Path() / SaveFormat::FILE_NAME).currentLevel, 11);
    }
}

// 30 frames a second, as many phones draw: a ladder climbed there rises on the spot, and the plan
// lets go of it once the runner is high enough to reach the wall's top.
TEST(BuiltLevels, AllThirtyFinishAt30FramesASecond) {
    test::TempDir data;
    CommandResult r = Quenbrook("--data-dir '" + data.Path().string() + "' sim --levels 30 --fps 30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("30 levels finished, 0 failed"), std::string::npos) << r.output;
}

TEST(BuiltLevels, ThirtyLevelsInARowReachLevel31WithTheCoinsPrinted) {
    test::TempDir data;
    CommandResult r = Quenbrook("--data-dir '" + data.Path().string() + "' sim --levels 30");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("30 levels finished"), std::string::npos) << r.output;
    const Save stored = test::ReadRecord(data.Path() / SaveFormat::FILE_NAME);
    // The level number goes on past the thirty scenes and does not return to 1.
    EXPECT_EQ(stored.currentLevel, 31);
    EXPECT_EQ(stored.coins, SummaryCoins(r.output)) << r.output;
}

}  // namespace
}  // namespace qb
