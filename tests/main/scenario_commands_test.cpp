// sim --script and --dump-at, run through the executable on the scenarios under tests/scenarios/,
// with the fixture course laid over Level1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bot/bot_fixture.h"
#include "support/harness.h"
#include "support/png_info.h"
#include "support/run_command.h"

namespace qb {
namespace {

using test::CommandResult;
using test::Quenbrook;

// Scenario scripts are run through sim --script with the fixture course in an overlay, and are
// judged by exit code and the line named in the message. ScriptRun prepares the data directory and
// the overlay and builds the command for a script from the scenario directory, while tests that
// need a script of their own write it into the data directory. The dump tests stop at a chosen
// frame, and DumpedState cuts the JSON out of the surrounding text so that single fields can be
// compared.
const std::string SCENARIOS = std::string(QB_SOURCE_DIR) + "/tests/scenarios/";

/// The fixture course with twelve pick-ups before the obstacle and none after.
void WriteTwelveBeforeTheObstacle(const std::filesystem::path& dir) {
    nlohmann::json course = nlohmann::json::parse(test::FixtureCourse(false));
    for (auto& child : course["children"]) {
        if (child["name"] != "BrickPicks") continue;
        for (int i = 0; i < 12; ++i)
            child["children"].push_back(test::FixturePickUp(i, 2 + 0.6f * static_cast<float>(i)));
    }
    std::ofstream(dir / "Prefabs" / "FixtureCourse.json") << course.dump(1);
}

// Each object owns new directories that last as long as it does, so a save written by one run
// cannot reach another. Both levels are written because a finished Level1 leads on to Level2.
struct ScriptRun {
    test::TempDir data, overlay;
    explicit ScriptRun(bool twelveBeforeTheObstacle = false) {
        test::WriteFixtureLevels(overlay.Path(), 2);
        if (twelveBeforeTheObstacle) WriteTwelveBeforeTheObstacle(overlay.Path());
    }
    // The scenario is a file name under SCENARIOS, and extra is put unquoted at the end of the
    // command, so it can hold several options.
    CommandResult Run(const std::string& scenario, const std::string& extra = "") const {
        return Quenbrook("--data-dir '" + data.Path().string() + "' --overlay '" + overlay.Path().string() +
                         "' sim --script '" + SCENARIOS + scenario + "' " + extra);
    }
};

TEST(SimScript, TheDocumentedExampleHoldsOnTheShippedLevelsAndOnTheFixtures) {
    std::ifstream in(std::string(QB_SOURCE_DIR) + "/docs/scenarios.md");
    std::stringstream docs;
    docs << in.rdbuf();
    const std::string text = docs.str();
    const size_t start = text.find("```\n# A coin picked up");
    ASSERT_NE(start, std::string::npos);
    const size_t end = text.find("```", start + 3);
    ASSERT_NE(end, std::string::npos);
    ScriptRun run;
    const auto example = run.data.Path() / "example.scenario";
    std::ofstream(example) << text.substr(start + 4, end - start - 4);
    for (const std::string& file : {example.string(), SCENARIOS + "coin_saves_at_once.scenario"}) {
        SCOPED_TRACE(file);
        for (bool fixtures : {false, true}) {
            test::TempDir data;
            CommandResult r = Quenbrook("--data-dir '" + data.Path().string() + "' " +
                                        (fixtures ? "--overlay '" + run.overlay.Path().string() + "' " : "") +
                                        "sim --script '" + file + "'");
            EXPECT_EQ(r.exitCode, 0) << (fixtures ? "fixtures: " : "shipped levels: ") << r.output;
        }
    }
}

/// The scenarios that do not hold, on purpose, and the course some play on; every other file under
/// tests/scenarios/ plays on the fixture levels and holds.
struct Outcome {
    int exitCode = 0;
    std::string says = "steps held";
    bool twelveBeforeTheObstacle = false;
};

Outcome ExpectedOutcome(const std::string& file) {
    static const std::map<std::string, Outcome> special = {
        {"hit_with_twelve_bricks", {0, "steps held", true}},
        {"false_expectation", {1, "false_expectation.scenario:4: expected MainCharacter.picked == 7, got 0"}},
        {"tap_missing_element",
         {1,
          "tap_missing_element.scenario:5: expected an active element NextLevelButton, got none on the "
          "screen"}},
        {"no_such_event",
         {1, "no_such_event.scenario:4: expected analytics \"level_start\", got banner_show"}},
        {"malformed", {2, "malformed.scenario:3: \"MainCharacter\" has no field \"pickedd\""}},
    };
    auto it = special.find(file);
    return it == special.end() ? Outcome{} : it->second;
}

/// Every scenario file, by its name without the extension.
std::vector<std::string> ScenarioFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SCENARIOS))
        if (entry.path().extension() == ".scenario") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Scenarios : public testing::TestWithParam<std::string> {};

TEST_P(Scenarios, ExitByWhetherTheExpectationsHoldAndNameTheLine) {
    const Outcome expected = ExpectedOutcome(GetParam());
    ScriptRun run(expected.twelveBeforeTheObstacle);
    CommandResult r = run.Run(GetParam() + ".scenario");
    EXPECT_EQ(r.exitCode, expected.exitCode) << r.output;
    EXPECT_NE(r.output.find(expected.says), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(SimScript, Scenarios, testing::ValuesIn(ScenarioFiles()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(SimScript, RefusesAMalformedLineNamingIt) {
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"jump Level1", "unknown command \"jump\""},
        {"wait 2.5", "bad duration \"2.5\""},
        {"wait until HUD.state == \"IG\"", "wait until takes \"within\""},
        {"tap \"TapToPlay", "unterminated string"},
        {"expect Runner.picked == 3", "unknown component type \"Runner\""},
        {"expect MainCharacter.dead < true", "is a flag"},
        {"expect MainCharacter.picked == many", "is a number"},
        {"save levels 3", "unknown save field \"levels\""},
        {"touch 10", "touch takes a screen position"},
        {"expect Transform.z > 3", "a position is PATH:Transform.x"},
        {"expect :Text.text == \"1\"", "an object path is missing"},
        {"expect saved coins == lots", "takes a whole number"},
        {"place Runner/Character z", "place takes an object and axis value pairs"},
        {"place Runner/Character w 3", "place takes x, y or z with a number, not \"w 3\""},
        {"expect unchanged", "expect unchanged needs a remember before it"},
        {"expect no saved coins == 1", "expect no takes analytics, ad, opened, progression or review"},
        {"expect ad", "expect ad takes a request"},
        {"expect HUD/Build:ClipPlayer.playing > \"a\"", "compared with == or != only"},
        {"expect Runner/Character:Animator.state == \"Run\"", "is an integer parameter"},
        {"expect HUD.progress == 1", "is not a number, flag, text, enumeration, colour or resource"},
        {"expect inactive", "expect inactive takes one element"},
        {"expect HUD.state == \"Ig\"", "HUD.state is one of Menu, IG, Finish, GameOver"},
        {"expect count analytics \"level_start\" == many", "expect count takes"},
        {"expect count saves \"x\" == 1", "expect count takes"},
        {"expect count clicks == 1", "expect count takes"},
        {"expect order analytics \"level_start\"", "expect order takes"},
        {"expect order saves \"a\" \"b\"", "expect order takes"},
        {"expect review", "expect review takes requested"},
        {"expect progression", "expect progression takes an event"},
        {"save charsOwned 0 9", "takes item indexes from 0 to 8, not 9"},
        {"expect saved charsOwned > 0 3", "is compared with == or != only"},
        {"expect saved charsOwned == 0 x", "unexpected \"x\""},
        {"expect HUD/Money:Image.color == 1", "is a colour"},
        {"expect HUD/Money:Image.color == \"1 1\"", "is a colour"},
        {"expect Runner/Character:MeshRenderer.materials == \"M\"", "is a list: name an entry"},
        {"expect Runner/Character:MeshRenderer.materials[x] == \"M\"", "is not field[INDEX]"},
        {"expect HUD.state[0] == \"IG\"", "is not a list of resources"},
        {"fps 0", "fps takes frames a second"},
        {"fps fast", "fps takes frames a second"},
        {"hold key", "hold key takes one key"},
        {"release key q w", "release key takes one key"},
        {"call HUD.Fly", "\"HUD\" has no operation \"Fly\""},
        {"call Nothing.Fly", "unknown component type \"Nothing\""},
        {"call HUD.OnSkipPressed 3", "HUD.OnSkipPressed takes nothing"},
        {"call HUD.UpdatePickedBricks", "HUD.UpdatePickedBricks takes true or false"},
        {"call HUD", "call takes [PATH:]Type.Method"},
        {"device country unknowable", "device takes os"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun run;
        const auto file = run.data.Path() / "bad.scenario";
        std::ofstream(file) << "# first\nopen Level1\n" << c.line << "\nexpect MainCharacter.picked == 0\n";
        CommandResult r =
            Quenbrook("--data-dir '" + run.data.Path().string() + "' sim --script '" + file.string() + "'");
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(file.string() + ":3: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(SimScript, CaptureWritesWhatTheScreenShows) {
    ScriptRun run;
    const auto file = run.data.Path() / "shot.scenario";
    const auto shot = run.data.Path() / "start.png";
    // The capture path is absolute and quoted, so the picture lands in the test's own directory
    // wherever the command runs.
    std::ofstream(file) << "open Level1\ncapture \"" << shot.string() << "\"\n";
    CommandResult r = Quenbrook("--data-dir '" + run.data.Path().string() + "' --overlay '" +
                                run.overlay.Path().string() + "' sim --script '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::optional<std::pair<int, int>> size = test::PngSize(shot);
    // An optional without a value here means that no readable picture was written; the size below
    // may be used only after this check.
    ASSERT_TRUE(size.has_value()) << r.output;
    EXPECT_GT(size->first, 0);
    EXPECT_GT(size->second, size->first) << "a portrait screen";
}

/// The first JSON object the output holds, as --dump-at prints it.
nlohmann::json DumpedState(const std::string& output) {
    // The outer object is printed with its braces at the start of a line. Nested closing braces
    // are indented or followed by a comma, so the first "\n}\n" is the outer end.
    const size_t start = output.find("{\n"), end = output.find("\n}\n");
    // A discarded value stands for no dump at all, so a caller needs one check for missing and
    // malformed output alike.
    if (start == std::string::npos || end == std::string::npos) return nlohmann::json::value_t::discarded;
    // The end position is that of the newline before the brace, so adding 2 takes in both
    // characters. Parsing without exceptions gives a discarded value for bad text.
    return nlohmann::json::parse(output.substr(start, end + 2 - start), nullptr, false);
}

TEST(SimScript, DumpAtPrintsTheStateAsJson) {
    ScriptRun run;
    CommandResult r = run.Run("coin_saves_at_once.scenario", "--dump-at 2");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    nlohmann::json state = DumpedState(r.output);
    ASSERT_FALSE(state.is_discarded()) << r.output;
    EXPECT_EQ(state["frame"], 2);
    EXPECT_EQ(state["runner"]["picked"], 0);
    EXPECT_EQ(state["runner"]["dead"], false);
    // At frame 2 the start screen is still up, which fits a runner with nothing picked and the
    // level number still 1.
    EXPECT_EQ(state["hud"]["state"], "Menu");
    EXPECT_EQ(state["gameManager"]["currentLevel"], 1);
    EXPECT_EQ(state["save"]["currentLevel"], 1);
    EXPECT_TRUE(state["analytics"].is_array());
    EXPECT_NE(std::find(state["ads"].begin(), state["ads"].end(), "LoadBanner"), state["ads"].end())
        << state["ads"];
    EXPECT_EQ(state["opened"], nlohmann::json::array());

    CommandResult late = run.Run("coin_saves_at_once.scenario", "--dump-at 100000");
    // A frame that the scenario does not reach is reported but is no failure, so the exit code
    // still says how the steps went.
    EXPECT_EQ(late.exitCode, 0) << late.output;
    EXPECT_NE(late.output.find("no state at frame 100000: the scenario ended at frame "), std::string::npos)
        << late.output;
}

TEST(SimLevels, DumpAtPrintsTheRunnerMidLevel) {
    ScriptRun run;
    // With --levels the bot starts and plays the level by itself, so frame 150 falls in the middle
    // of the course and no script is needed.
    CommandResult r = Quenbrook("--data-dir '" + run.data.Path().string() + "' --overlay '" +
                                run.overlay.Path().string() + "' sim --levels 1 --dump-at 150");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    nlohmann::json state = DumpedState(r.output);
    ASSERT_FALSE(state.is_discarded()) << r.output;
    EXPECT_EQ(state["frame"], 150);
    EXPECT_EQ(state["scene"], "Level1");
    EXPECT_EQ(state["hud"]["state"], "IG");
    EXPECT_GT(state["runner"]["picked"].get<int>(), 0) << "the first pick-ups are behind the runner";
    EXPECT_EQ(state["runner"]["finish"], false);
    // The service calls so far: the level's start event with its parameter, the level opening's ads.
    const nlohmann::json& events = state["analytics"];
    // The dump writes events without a service name, unlike the lines rebuilt from events.jsonl in
    // the events tests.
    EXPECT_NE(std::find(events.begin(), events.end(), "level_start, level_id=1"), events.end()) << events;
    const nlohmann::json& ads = state["ads"];
    EXPECT_NE(std::find(ads.begin(), ads.end(), "LoadInterstitial"), ads.end()) << ads;
    // At this point the advert has been loaded but not shown, since the level is still being
    // played.
    EXPECT_EQ(std::find(ads.begin(), ads.end(), "ShowInterstitial"), ads.end()) << ads;
    EXPECT_EQ(state["opened"], nlohmann::json::array());
}

TEST(Sim, DumpAtShowsTheServiceCallsSoFar) {
    ScriptRun run;
    // The dump comes at frame 100 of 120, so the run goes on after printing it; DumpedState leaves
    // out what follows.
    CommandResult r = Quenbrook("--data-dir '" + run.data.Path().string() + "' --overlay '" +
                                run.overlay.Path().string() + "' sim --frames 120 --dump-at 100");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    nlohmann::json state = DumpedState(r.output);
    ASSERT_FALSE(state.is_discarded()) << r.output;
    EXPECT_EQ(state["frame"], 100);
    const nlohmann::json& events = state["analytics"];
    EXPECT_NE(std::find(events.begin(), events.end(), "level_start, level_id=1"), events.end()) << events;
    const nlohmann::json& ads = state["ads"];
    ASSERT_TRUE(ads.is_array()) << state;
    EXPECT_NE(std::find(ads.begin(), ads.end(), "Init"), ads.end()) << ads;
    EXPECT_NE(std::find(ads.begin(), ads.end(), "LoadBanner"), ads.end()) << ads;
    EXPECT_TRUE(state["opened"].is_array());
}

}  // namespace
}  // namespace qb
