// quenbrook: the game and its developer commands.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "game/save_writer.h"
#include "main/options.h"
#include "platform/device/country.h"

int main(int argc, char** argv) {
    CLI::App app{"Quenbrook: a runner that builds its way to the finish line"};
    qb::CommonOptions options;
    app.add_option("--data-dir", options.dataDir, "Where the save file lives");
    app.add_option("--resources", options.resourceDir,
                   "The resource directory (default: beside the executable)");
    app.add_option("--os", options.operatingSystem,
                   "Act as this operating system, for example \"Windows 10\"");
    app.add_flag("--32bit", options.force32Bit, "Act as a 32-bit process");
    std::string country;
    CLI::Option* countryOption =
        app.add_option("--country", country, "Act as a device in this country: DEU or DE, \"\" for none")
            ->check([](const std::string& code) -> std::string {
                return qb::ParseCountryCode(code) ? "" : "not a country code: " + code;
            });
    app.add_option("--overlay", options.overlays, "Lay this directory over the resources (repeatable)");
    app.add_option("--ad-fill", options.adFillRate,
                   "Simulated advertising: the chance that a load fills, 0 to 1")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--ad-delay", options.adLoadSeconds,
                   "Simulated advertising: seconds from a load to its report")
        ->check(CLI::Range(0.0f, 3600.0f));

    int benchFrames = 0;
    CLI::Option* benchOption = app.add_option("--bench-frames", benchFrames,
                                              "Draw the running level off-screen (540x960, or --bench-size) "
                                              "for N frames; print fps and draw calls")
                                   ->check(CLI::PositiveNumber);
    std::vector<int> benchSize = {540, 960};
    app.add_option("--bench-size", benchSize,
                   "The size --bench-frames draws at: WIDTH HEIGHT (default 540 960)")
        ->expected(2)
        ->check(CLI::Range(16, 4096));
    int benchLevel = 1;
    app.add_option("--bench-level", benchLevel, "With --bench-frames: the level to play, 1 to 30")
        ->check(CLI::Range(1, 30))
        ->needs(benchOption);

    int windowFrames = 0;
    std::string windowCapture;
    app.add_option("--window-frames", windowFrames, "Close the window after N frames (for checks)")
        ->check(CLI::PositiveNumber);
    app.add_option("--window-capture", windowCapture,
                   "On closing the window, write a capture to this PNG file");

    int frames = 600;
    CLI::App* sim = app.add_subcommand("sim", "Run the game headless")->fallthrough();
    CLI::Option* framesOption = sim->add_option("--frames", frames, "How many frames of 1/60 s to run")
                                    ->check(CLI::NonNegativeNumber);
    std::string capture;
    CLI::Option* captureOption = sim->add_option(
        "--capture", capture, "After the run, write a capture of the last frame to this PNG file");
    int levels = 0, failAt = 0;
    CLI::Option* levelsOption =
        sim->add_option("--levels", levels, "Play this many levels from the saved one with the bot")
            ->check(CLI::PositiveNumber);
    sim->add_option("--fail-at", failAt, "Lose the K-th level played (1-based) on purpose")
        ->check(CLI::PositiveNumber)
        ->needs(levelsOption);
    int memoryEvery = 0;
    sim->add_option("--report-memory", memoryEvery, "Print the resident memory after every N levels finished")
        ->check(CLI::PositiveNumber)
        ->needs(levelsOption);
    levelsOption->excludes(framesOption)->excludes(captureOption);
    double monkeyMinutes = 0;
    uint64_t monkeySeed = 1;
    CLI::Option* monkeyOption =
        sim->add_option("--monkey", monkeyMinutes,
                        "Random play for this many minutes of game time, checking invariants")
            ->check(CLI::PositiveNumber)
            ->excludes(levelsOption)
            ->excludes(framesOption)
            ->excludes(captureOption);
    sim->add_option("--seed", monkeySeed, "The random play's seed")->needs(monkeyOption);
    // Random play and scenarios reach the game past the input, so only their input would be kept.
    CLI::Option* recordOption =
        sim->add_option("--record", options.recordFile,
                        "Record the run's input and state hashes to this file (--frames, --levels)");
    recordOption->excludes(monkeyOption);
    // Scenarios: a script of its own, and the state at one frame of any sim run.
    std::string script;
    CLI::Option* scriptOption =
        sim->add_option("--script", script, "Play this scenario file and check its expectations");
    scriptOption->excludes(levelsOption)
        ->excludes(framesOption)
        ->excludes(captureOption)
        ->excludes(recordOption);
    sim->add_option("--dump-at", qb::simDumpAt, "Print the state at this frame as JSON")
        ->check(CLI::NonNegativeNumber);
    std::string saveJournal;
    sim->add_option("--save-journal", saveJournal,
                    "Debugging: append every save begun and completed to this file (for crash tests)");
    sim->add_flag("--buy", qb::simBotBuys,
                  "With --levels: the bot buys an item at each level start it can afford")
        ->needs(levelsOption);

    int fps = 60;
    sim->add_option("--fps", fps, "Frames a second of game time (default 60), as a slow device runs")
        ->check(CLI::Range(3, 240))
        ->excludes(monkeyOption)
        ->excludes(scriptOption);

    std::string replayFile;
    CLI::App* replay =
        app.add_subcommand("replay", "Play a recorded run back headless and compare it")->fallthrough();
    replay->add_option("FILE", replayFile, "The recording")->required();

    CLI::App* levelTools =
        app.add_subcommand("levels", "Check and draw the level scenes")->require_subcommand(1)->fallthrough();
    CLI::App* check = levelTools->add_subcommand("check", "Have the bot finish every level")->fallthrough();
    CLI::App* map =
        levelTools->add_subcommand("map", "Draw a level from above with the bot's plan")->fallthrough();
    CLI::App* report =
        levelTools->add_subcommand("report", "Tabulate every level: what it asks and what the bot made of it")
            ->fallthrough();
    std::string reportFile;
    int reportLevel = 0;
    report->add_option("FILE", reportFile, "The Markdown file to write (default: print it)");
    report->add_option("--level", reportLevel, "Only this level scene")->check(CLI::Range(1, 30));
    int mapLevel = 1;
    std::string mapFile;
    map->add_option("N", mapLevel, "The level scene's number")->required()->check(CLI::PositiveNumber);
    map->add_option("FILE", mapFile, "The PNG file to write")->required();

    CLI::App* save =
        app.add_subcommand("save", "Inspect the save file")->require_subcommand(1)->fallthrough();
    CLI::App* saveShow = save->add_subcommand("show", "Print the stored record as JSON")->fallthrough();

    std::string eventName;
    CLI::App* events =
        app.add_subcommand("events", "Print the events the simulated analytics services recorded")
            ->fallthrough();
    events->add_option("--name", eventName, "Only the events of this name");

    CLI11_PARSE(app, argc, argv);
    if (countryOption->count() > 0) options.country = qb::ParseCountryCode(country);
    qb::simFrameTime = 1.0f / static_cast<float>(fps);
    if (!saveJournal.empty()) qb::SaveWriter::SetJournal(saveJournal);

    if (benchOption->count() > 0)
        return qb::RunBench(options, benchFrames, benchLevel, benchSize[0], benchSize[1]);
    if (replay->parsed()) return qb::RunReplay(options, replayFile);
    if (saveShow->parsed()) return qb::RunSaveShow(options);
    if (events->parsed()) return qb::RunEvents(options, eventName);
    if (check->parsed()) return qb::RunLevelsCheck(options);
    if (map->parsed()) return qb::RunLevelsMap(options, mapLevel, mapFile);
    if (report->parsed()) return qb::RunLevelsReport(options, reportFile, reportLevel);
    if (scriptOption->count() > 0) return qb::RunSimScript(options, script, qb::simDumpAt);
    if (levelsOption->count() > 0) return qb::RunSimLevels(options, levels, failAt, memoryEvery);
    if (monkeyOption->count() > 0) return qb::RunSimMonkey(options, monkeyMinutes, monkeySeed);
    if (app.got_subcommand(sim)) return qb::RunSim(options, frames, capture);
    if (app.get_subcommands().empty()) return qb::RunWindow(options, windowFrames, windowCapture);
    return 0;
}
