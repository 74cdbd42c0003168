// `quenbrook levels check` and `quenbrook levels map`: the bot proves each level, and a level maker
// sees one from above.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "bot/level_map.h"
#include "bot/report.h"
#include "bot/session.h"
#include "bot/trials.h"
#include "game/register.h"
#include "game/singleton.h"
#include "main/options.h"
#include "platform/core/log.h"
#include "platform/device/scratch_dir.h"

namespace qb {

namespace {

/// The bot and a session on a booted engine whose saves go to a scratch directory of its own, so a
/// check never touches the player's save.
struct TrialBench {
    explicit TrialBench(const CommonOptions& options) : data("quenbrook-check") {
        if (!data.Made()) return;
        CommonOptions scratch = options;
        scratch.dataDir = data.Path();
        engine = BootEngine(scratch, false);
        if (!engine || !Singleton::Instance()) return;
        driver.emplace(*engine);
        bot.emplace(*engine, *dynamic_cast<ScriptedInput*>(engine->GetInputSource()));
        bot->SetTapEndScreens(false);
        session.emplace(*engine, *driver, *bot);
    }
    bool Booted() const { return session.has_value(); }
    /// Why it did not boot, in one line.
    std::string Why() const { return data.Made() ? "the game does not boot" : "levels: " + data.Error(); }

    ScratchDir data;
    std::unique_ptr<Engine> engine;
    std::optional<HeadlessDriver> driver;
    std::optional<Autoplay> bot;
    std::optional<BotSession> session;
};

}  // namespace

int RunLevelsCheck(const CommonOptions& options) {
    TrialBench bench(options);
    if (!bench.Booted()) {
        std::printf("%s\n", bench.Why().c_str());
        return 1;
    }
    int failed = 0;
    double slowestLoadMs = 0;
    for (int n = 1; n <= Singleton::LEVELS_COUNT; ++n) {
        const std::string scene = "Level" + std::to_string(n);
        std::optional<LevelTrial> trial = TryLevel(*bench.session, *bench.bot, n);
        slowestLoadMs = std::max(slowestLoadMs, bench.session->LastLoadMs());
        if (!trial) {
            std::printf("%s: FAILED does not load, or has no plan\n", scene.c_str());
            ++failed;
            continue;
        }
        const std::vector<std::string> faults = trial->Faults();
        if (faults.empty()) {
            std::printf("%s: ok %s, %d frames, loaded in %.1f ms\n", scene.c_str(), trial->Summary().c_str(),
                        trial->best.frames, bench.session->LastLoadMs());
            continue;
        }
        ++failed;
        std::printf("%s: FAILED %s\n", scene.c_str(), trial->Summary().c_str());
        for (const std::string& f : faults) std::printf("  %s\n", f.c_str());
    }
    std::printf("%d of %d levels failed; slowest load %.1f ms\n", failed, Singleton::LEVELS_COUNT,
                slowestLoadMs);
    return failed == 0 ? 0 : 1;
}

int RunLevelsReport(const CommonOptions& options, const std::string& file, int only) {
    TrialBench bench(options);
    if (!bench.Booted()) {
        std::printf("%s\n", bench.Why().c_str());
        return 1;
    }
    std::vector<LevelFigures> rows;
    for (int n = only > 0 ? only : 1; n <= (only > 0 ? only : Singleton::LEVELS_COUNT); ++n) {
        std::optional<LevelTrial> trial = TryLevel(*bench.session, *bench.bot, n);
        if (!trial) {
            std::printf("Level%d does not load, or has no plan\n", n);
            return 1;
        }
        rows.push_back(Figures(*trial, TimingTolerance(*bench.session, *bench.bot, n)));
    }
    const std::string table = ReportTable(rows);
    if (file.empty()) {
        std::fputs(table.c_str(), stdout);
        return 0;
    }
    std::ofstream out(file, std::ios::binary);
    if (!(out << table)) {
        std::printf("cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("wrote %s: %zu levels\n", file.c_str(), rows.size());
    return 0;
}

int RunLevelsMap(const CommonOptions& options, int level, const std::string& file) {
    RegisterGameComponents();
    Log::SetQuiet(true);
    ScratchDir data("quenbrook-map");
    if (!data.Made()) {
        std::printf("levels map: %s\n", data.Error().c_str());
        return 1;
    }
    CommonOptions scratch = options;
    scratch.dataDir = data.Path();
    Engine engine(scratch.ToEngineConfig());
    scratch.ApplyOverlays(engine);
    const std::string scene = "Level" + std::to_string(level);
    std::string error;
    if (!engine.LoadSceneNow(scene, &error)) {
        std::printf("%s does not load: %s\n", scene.c_str(), error.c_str());
        return 1;
    }
    std::optional<Plan> plan = LoadPlan(engine.ResourceRoots(), level, &error);
    if (!plan && !error.empty()) std::printf("%s\n", error.c_str());
    const std::vector<MapBox> boxes = CollectMapBoxes(engine);
    const MapFrame frame = MapFrame::Around(boxes, plan ? &*plan : nullptr);
    const std::string png = ScreenCapture::EncodePng(DrawLevelMap(boxes, plan ? &*plan : nullptr, frame));
    std::ofstream out(file, std::ios::binary);
    if (png.empty() || !out.write(png.data(), static_cast<std::streamsize>(png.size()))) {
        std::printf("cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("wrote %s: %dx%d px, %s\n", file.c_str(), frame.width, frame.height,
                plan ? "with its plan" : "no plan");
    return 0;
}

}  // namespace qb
