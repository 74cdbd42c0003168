// What the simulated services record over whole levels played by the bot, and `quenbrook events`
// reading it back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "services/analytics_events.h"
#include "support/harness.h"
#include "support/run_command.h"

namespace qb {
namespace {

using test::Quenbrook;
using Lines = std::vector<std::string>;

// The simulated services append their events to events.jsonl in the data directory, one JSON
// object per line, and these tests check that record after whole runs. Recorded turns the file
// into readable lines that begin with the service name, and Only narrows them by prefix so that an
// expected order can be compared as a list. Other tests take the same events from a state dump, or
// write the file by hand and read it through the events command.
std::string DataDirArg(const test::TempDir& dir) {
    return "--data-dir '" + dir.Path().string() + "'";
}

/// The recorded events, each as "service name, parameter=value, ...", without their times.
Lines Recorded(const test::TempDir& dir, std::vector<AnalyticsEvent>* analytics = nullptr) {
    std::ifstream in(dir.Path() / "events.jsonl");
    Lines out;
    for (std::string line; std::getline(in, line);) {
        // The ordered type keeps the parameters as the file has them; the plain one would sort the
        // keys and change the described text. A malformed line throws here and fails the test.
        const auto e = nlohmann::ordered_json::parse(line);
        AnalyticsParameters parameters;
        // A parameter is taken as text if it is a JSON string and as a 64-bit integer otherwise.
        for (const auto& [key, value] : e["parameters"].items())
            parameters.emplace_back(key, value.is_string() ? AnalyticsValue(value.get<std::string>())
                                                           : AnalyticsValue(value.get<int64_t>()));
        // Only this service's events are collected in typed form, so the catalogue check leaves
        // out the game_analytics and social ones.
        if (analytics && e["service"] == "analytics") analytics->push_back({e["name"], parameters});
        out.push_back(e["service"].get<std::string>() + " " + Describe(e["name"], parameters));
    }
    return out;
}

/// The lines of `all` that start with one of the prefixes, in order.
Lines Only(const Lines& all, const Lines& prefixes) {
    Lines out;
    for (const std::string& line : all)
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                out.push_back(line);
                // Stopping at the first match keeps a line that fits two prefixes from being added
                // twice.
                break;
            }
    return out;
}

TEST(RecordedEvents, LevelsPlayedSendTheirEventsInOrderAndNothingOutsideTheCatalogue) {
    test::TempDir dir;
    // The second level played is lost on purpose (the runner stops at a wall and loses), then played again.
    auto run = Quenbrook("sim --levels 2 --fail-at 2 --country USA " + DataDirArg(dir));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<AnalyticsEvent> analytics;
    const Lines all = Recorded(dir, &analytics);
    EXPECT_EQ(
        Only(all, {"game_analytics", "analytics level_"}),
        (Lines{
            "game_analytics progression, status=Start, progression=Level1",
            "analytics level_start, level_id=1",
            "game_analytics progression, status=Complete, progression=Level1",
            "analytics level_end, level_id=1", "game_analytics progression, status=Start, progression=Level2",
            "analytics level_start, level_id=2",
            "game_analytics progression, status=Fail, progression=Level2", "analytics level_fail, level_id=2",
            "game_analytics progression, status=Start, progression=Level2",
            "analytics level_start, level_id=2",
            "game_analytics progression, status=Complete, progression=Level2",
            "analytics level_end, level_id=2"}));
    for (const AnalyticsEvent& e : analytics) {
        std::string why;
        EXPECT_TRUE(InCatalogue(e, why)) << why;
    }
    // The first opening asks for the banner before the advertising service starts, the start once more.
    const Lines first(all.begin(), std::find(all.begin(), all.end(), "analytics level_start, level_id=1"));
    EXPECT_EQ(Only(first, {"analytics banner_show"}),
              (Lines{"analytics banner_show, state=attempt", "analytics banner_show, state=attempt"}));
    EXPECT_EQ(Only(all, {"social"}), Lines{"social activate_app"}) << "started once, in the first level";
}

TEST(RecordedEvents, AnsweringTheConsentWindowStartsTheAdvertisingServiceOnceMore) {
    test::TempDir dir;
    ASSERT_EQ(Quenbrook("sim --levels 1 --country DEU " + DataDirArg(dir)).exitCode, 0);
    const Lines all = Recorded(dir);
    const Lines first(all.begin(), std::find(all.begin(), all.end(), "analytics level_start, level_id=1"));
    // Two attempts come from the opening itself, as in the run for USA, and the third follows the
    // answer to the window.
    EXPECT_EQ(Only(first, {"analytics banner_show"}).size(), 3u);
}

TEST(RecordedEvents, AScenarioOpeningTheSavedLevelFirstIsNoSecondOpening) {
    test::TempDir dir;
    const auto script = dir.Path() / "start.scenario";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // the command runs.
    std::ofstream(script) << "open Level1\ntap TapToPlayButton\nwait 5 frames\n";
    auto run = Quenbrook("sim --script '" + script.string() + "' --dump-at 8 " + DataDirArg(dir));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Whatever is printed after the dump is cut off at the last closing brace. With no brace rfind
    // gives npos, the cut length becomes 0, and the empty text parses as discarded instead of
    // throwing.
    const auto dump = nlohmann::json::parse(run.output.substr(0, run.output.rfind('}') + 1), nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << run.output;
    // The dump lists analytics events without a service name, so the prefixes below leave it out
    // too.
    const Lines sent = dump["analytics"].get<Lines>();
    const Lines first(sent.begin(), std::find(sent.begin(), sent.end(), "level_start, level_id=1"));
    // Equal sizes would mean that level_start was not found, and the count below would then cover
    // the wrong stretch.
    ASSERT_NE(first.size(), sent.size()) << run.output;
    EXPECT_EQ(Only(first, {"banner_show"}).size(), 2u) << "as when the game starts by itself";
}

TEST(EventsCommand, PrintsTheRecordedEventsOrThoseOfOneName) {
    test::TempDir dir;
    // The second event is streamed in two pieces that form one line. The third is cut off inside a
    // parameter name, as an interrupted write would leave it.
    std::ofstream(dir.Path() / "events.jsonl")
        << R"({"time":"T1","service":"analytics","name":"level_start","parameters":{"level_id":3}})"
           "\n"
        << R"({"time":"T2","service":"analytics","name":"soft_currency_purchase",)"
        << R"("parameters":{"state":"attempt","type":"Color"}})"
           "\n"
        << R"({"time":"T3","service":"analytics","name":"level_end","parameters":{"lev)"
           "\n"
        << R"({"time":"T4","service":"social","name":"activate_app","parameters":{}})"
           "\n";
    auto all = Quenbrook("events " + DataDirArg(dir));
    EXPECT_EQ(all.exitCode, 0);
    // The broken T3 line must not stop the listing or change the exit code; it is counted in a
    // closing line after the events.
    EXPECT_EQ(all.output,
              "T1  analytics  level_start, level_id=3\n"
              "T2  analytics  soft_currency_purchase, state=attempt, type=Color\n"
              "T4  social  activate_app\n"
              "1 lines of " +
                  (dir.Path() / "events.jsonl").string() + " are not events; left out\n");
    auto one = Quenbrook("events --name level_start " + DataDirArg(dir));
    // This compares the first line alone, so a notice printed after it does not matter. With no
    // newline the cut is empty and the check fails.
    EXPECT_EQ(one.output.substr(0, one.output.find('\n') + 1), "T1  analytics  level_start, level_id=3\n");
    EXPECT_EQ(one.output.find("soft_currency"), std::string::npos);

    test::TempDir empty;
    auto none = Quenbrook("events " + DataDirArg(empty));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.output.find("no events recorded"), std::string::npos) << none.output;
}

TEST(EventsCommand, RefusesWhatIsNotARegularFileWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"a pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a directory", [](const auto& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.make(dir.Path() / "events.jsonl");
        // `timeout` ends a command that waits on the pipe: 124 then, not the refusal's 1.
        test::CommandResult r;
        FILE* pipe =
            ::popen(("timeout 10 '" + std::string(QB_QUENBROOK_EXE) + "' events " + DataDirArg(dir) + " 2>&1")
                        .c_str(),
                    "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
        const int status = ::pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("events.jsonl: not a regular file"), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST(EventsCommand, AValueWithALineBreakPrintsOnItsEventsLine) {
    test::TempDir dir;
    std::ofstream(dir.Path() / "events.jsonl")
        << R"({"time":"T1","service":"analytics","name":"x","parameters":{"a":"1\nT2  analytics  forged"}})"
           "\n";
    auto r = Quenbrook("events " + DataDirArg(dir));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "T1  analytics  x, a=1\\nT2  analytics  forged\n");
}

}  // namespace
}  // namespace qb
