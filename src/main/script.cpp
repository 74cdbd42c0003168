// quenbrook sim --script FILE: a scenario played headless, from a save record and device it gives.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "bot/observed.h"
#include "bot/scenario.h"
#include "game/register.h"
#include "game/save_writer.h"
#include "main/options.h"
#include "platform/app/headless.h"
#include "platform/core/log.h"
#include "platform/core/one_line.h"
#include "platform/device/scratch_dir.h"
#include "platform/render/gl/gl_capture.h"

namespace qb {

int RunSimScript(const CommonOptions& options, const std::string& file, long long dumpAt) {
    constexpr int MALFORMED = 2;
    RegisterGameComponents();
    Log::SetQuiet(true);
    std::error_code ec;
    // A directory or a pipe would read as an empty scenario that holds.
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::fprintf(stderr, "%s: not a scenario file (%s)\n", file.c_str(),
                     std::filesystem::exists(file, ec) ? "not a regular file" : "no such file");
        return MALFORMED;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
        return MALFORMED;
    }
    std::stringstream text;
    text << in.rdbuf();
    Scenario scenario;
    std::string error;
    if (!ParseScenario(text.str(), file, scenario, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return MALFORMED;
    }

    CommonOptions run = options;
    // A run given no data directory gets a fresh one: a scenario never touches the player's save.
    std::optional<ScratchDir> scratch;
    if (run.dataDir.empty()) {
        scratch.emplace("quenbrook-scenario");
        if (!scratch->Made()) {
            std::fprintf(stderr, "%s\n", scratch->Error().c_str());
            return 1;
        }
        run.dataDir = scratch->Path();
    }
    std::filesystem::create_directories(run.dataDir, ec);
    if (!scenario.operatingSystem.empty()) run.operatingSystem = scenario.operatingSystem;
    if (scenario.is64Bit) run.force32Bit = !*scenario.is64Bit;
    if (scenario.country) run.country = scenario.country;
    if (!run.country && !scenario.countryUnknown) run.country = "USA";
    if (scenario.countryUnknown) {
        // A device given no country reads the locale; one whose territory has no code cannot be told.
        run.country.reset();
        ::setenv("LC_ALL", "xx_QQ", 1);
    }
    if (scenario.saveGiven) {
        // The same replacement as every save: whatever sits at the save's name is moved aside, not written
        // through.
        SaveWriter writer;
        if (!writer.Write(run.dataDir / SaveFormat::FILE_NAME, scenario.save)) {
            std::fprintf(stderr, "cannot write the start save in %s\n", run.dataDir.c_str());
            return 1;
        }
    }

    ObservedServices observed;
    EngineConfig config = run.ToEngineConfig();
    ObserveServices(config, &observed);
    // The screenshot keys write the real frame, drawn off-screen only when a key asks for one.
    config.platform.systems.push_back([](Engine& e) { return std::make_unique<GlFrameCapture>(e); });
    int code = 1;
    {
        Engine engine(std::move(config));
        run.ApplyOverlays(engine);
        run.ApplyAdOptions(engine);
        if (!engine.LoadSceneNow("Boot", &error)) {
            std::fprintf(stderr, "cannot open the Boot scene: %s\n", error.c_str());
        } else {
            HeadlessDriver driver(engine);
            ScenarioRunner runner(engine, driver, &observed);
            auto dump = [&](long long frame) {
                if (frame == dumpAt) std::printf("%s\n", DumpState(engine, frame, &observed).dump(2).c_str());
            };
            if (dumpAt == 0) dump(0);
            std::string failure;
            const bool held = runner.Run(scenario, failure, dump);
            if (dumpAt > runner.Frames())
                std::fprintf(stderr, "no state at frame %lld: the scenario ended at frame %lld\n", dumpAt,
                             runner.Frames());
            if (held) {
                std::printf("%s: %zu steps held, %lld frames\n", file.c_str(), scenario.steps.size(),
                            runner.Frames());
                code = 0;
            } else {
                std::printf("%s\n", OneLine(failure, 1000).c_str());
            }
        }
    }
    return code;
}

}  // namespace qb
