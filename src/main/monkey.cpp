// sim --monkey: random play for a number of minutes of game time, checking invariants every frame.
#include <chrono>
#include <cstdio>

#include "bot/monkey.h"
#include "main/options.h"

namespace qb {

int RunSimMonkey(const CommonOptions& given, double minutes, uint64_t seed) {
    CommonOptions options = given;
    // A player in the EU list sees the consent window and the "PRIVACY" entry too.
    if (!options.country) options.country = "DEU";
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<Engine> booted = BootEngine(options, false);
    if (!booted) return 1;
    Engine& engine = *booted;
    // The same seed plays the same game: the monkey's choices and the game's own draws.
    engine.GetRandom().Seed(seed);
    HeadlessDriver driver(engine);
    const auto frames = static_cast<long long>(minutes * 60 / driver.FrameTime() + 0.5);
    MonkeyRun run = RunMonkey(engine, driver, frames, seed);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const MonkeyCounts& c = run.counts;

    std::printf("monkey seed %llu: %.1f min of game time, %lld frames in %.1f s\n",
                static_cast<unsigned long long>(seed),
                static_cast<double>(run.frames) * driver.FrameTime() / 60, run.frames, wall);
    std::printf(
        "levels %d to %d: %d finished, %d failed, %d opened; the bot played %.0f %% of the frames\n",
        c.firstLevel, c.lastLevel, c.finished, c.failed, c.opened,
        run.frames > 0 ? 100.0 * static_cast<double>(c.botFrames) / static_cast<double>(run.frames) : 0.0);
    std::printf(
        "input: %lld taps, %lld holds, %lld buttons, %lld entry calls, %lld app pauses; "
        "%d purchases, %d setting toggles\n",
        c.taps, c.holds, c.buttons, c.entryCalls, c.appPauses, c.purchases, c.toggles);
    std::string screens;
    for (const auto& [name, count] : c.screens)
        screens += (screens.empty() ? "" : ", ") + name + " " + std::to_string(count);
    std::printf("screens shown: %s\n", screens.empty() ? "none" : screens.c_str());
    std::string longest;
    for (const auto& [name, shown] : c.longestShown) {
        if (shown == 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%s%s %.1f s", longest.empty() ? "" : ", ", name.c_str(),
                      static_cast<double>(shown) * driver.FrameTime());
        longest += text;
    }
    std::printf("longest on screen: %s\n", longest.empty() ? "none" : longest.c_str());
    if (run.broken) {
        std::printf("frame %lld: invariant %s broken: %s\n", run.frames, run.broken->name.c_str(),
                    run.broken->detail.c_str());
        return 1;
    }
    std::printf("every invariant held on every frame\n");
    return 0;
}

}  // namespace qb
