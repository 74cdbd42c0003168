// `quenbrook levels check` and `quenbrook levels map`: the bot proves each level, and a level maker
// sees one from above.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "bot/level_map.h"
#include "bot/session.h"
#include "game/register.h"
#include "game/singleton.h"
#include "main/options.h"
#include "platform/core/log.h"
#include "platform/device/scratch_dir.h"

namespace qb {

int RunLevelsCheck(const CommonOptions& options) {
    // A level takes well under a minute of game time; two is "timed out".
    constexpr int LEVEL_FRAMES = 60 * 120;
    // A data directory of our own, so a check never touches the player's save.
    ScratchDir data("quenbrook-check");
    if (!data.Made()) {
        std::printf("levels check: %s\n", data.Error().c_str());
        return 1;
    }
    CommonOptions scratch = options;
    scratch.dataDir = data.Path();
    std::unique_ptr<Engine> booted = BootEngine(scratch, false);
    if (!booted || !Singleton::Instance()) {
        std::printf("the game does not boot\n");
        return 1;
    }
    Engine& engine = *booted;
    HeadlessDriver driver(engine);
    Autoplay bot(engine, *dynamic_cast<ScriptedInput*>(engine.GetInputSource()));
    bot.SetTapEndScreens(false);
    BotSession session(engine, driver, bot);
    int failed = 0;
    double slowestLoadMs = 0;
    for (int n = 1; n <= Singleton::LEVELS_COUNT; ++n) {
        Singleton* gm = Singleton::Instance();
        gm->currentLevel = n;
        gm->OpenLevel();
        // The requested load happens in the next frame; its time is that frame's.
        const auto before = std::chrono::steady_clock::now();
        driver.Step();
        const double loadMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        slowestLoadMs = std::max(slowestLoadMs, loadMs);
        const std::string scene = "Level" + std::to_string(n);
        if (engine.ActiveSceneName() != scene || !session.WaitForLevel(2)) {
            std::printf("%s: FAILED does not load\n", scene.c_str());
            ++failed;
            continue;
        }
        LevelReport report = session.Play(LEVEL_FRAMES);
        if (report.Finished()) {
            std::printf("%s: ok %s, %d frames, %s, loaded in %.1f ms\n", scene.c_str(),
                        report.outcome->Describe().c_str(), report.frames,
                        bot.GetPlan() ? "planned" : "no plan", loadMs);
        } else {
            std::printf("%s: FAILED %s\n", scene.c_str(),
                        report.outcome ? report.outcome->Describe().c_str() : "timed out");
            ++failed;
        }
    }
    std::printf("%d of %d levels failed; slowest load %.1f ms\n", failed, Singleton::LEVELS_COUNT,
                slowestLoadMs);
    return failed == 0 ? 0 : 1;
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
