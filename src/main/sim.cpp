#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "bot/autoplay.h"
#include "bot/observed.h"
#include "bot/recording.h"
#include "bot/session.h"
#include "game/register.h"
#include "game/singleton.h"
#include "main/options.h"
#include "platform/app/headless.h"
#include "platform/core/log.h"
#include "platform/device/screen_capture.h"
#include "platform/render/gl/gl_capture.h"
#include "runner/main_character.h"

#if defined(__SANITIZE_ADDRESS__)
#define QB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_ASAN 1
#endif
#endif
#ifdef QB_ASAN
// The sanitizer's allocator interface (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace qb {

namespace {

/// The level the game manager has just opened, when the frame loaded its scene.
void ReportOpenedLevel(const Engine& engine) {
    const Singleton* manager = Singleton::Instance();
    if (!manager) return;
    if (engine.ActiveSceneName() != "Level" + std::to_string(manager->currentLevelReal)) return;
    std::printf("opened %s (level %d)\n", engine.ActiveSceneName().c_str(), manager->currentLevel);
}

/// The process's resident memory as the kernel reports it ("51234 kB"), or "unknown".
std::string ResidentMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
    return "unknown";
}

/// The bytes the program has allocated and not freed, in kB: unlike the resident memory, it moves by
/// the bytes a leak keeps, not by whole pages or the sanitizer's quarantine.
long long HeapInUseKb() {
#ifdef QB_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>((info.uordblks + info.hblkhd) / 1024);  // large blocks are mapped apart
#endif
}

/// The level number the finished or failed level had: a finish has already counted the next one.
int LevelShown() {
    const Singleton* manager = Singleton::Instance();
    const MainCharacter* runner = MainCharacter::Instance();
    if (!manager) return 0;
    return runner && runner->reachedX ? manager->currentLevel - 1 : manager->currentLevel;
}

}  // namespace

std::unique_ptr<Engine> BootEngine(const CommonOptions& options, bool drawInterface,
                                   ObservedServices* observed) {
    RegisterGameComponents();
    Log::SetQuiet(true);
    EngineConfig config = options.ToEngineConfig();
    if (observed) ObserveServices(config, observed);
    RecordingStart recording;
    if (!options.recordFile.empty() && !StartRecording(options, config, recording)) return nullptr;
    // Without a window, captures draw the frame off-screen; a run that never captures never starts OpenGL.
    if (drawInterface)
        config.platform.systems.push_back([](Engine& e) { return std::make_unique<GlFrameCapture>(e); });
    auto engine = std::make_unique<Engine>(std::move(config));
    options.ApplyOverlays(*engine);
    options.ApplyAdOptions(*engine);
    if (recording.log) AttachRecording(*engine, recording);
    // A first run on this machine: the data directory is ours to make.
    std::error_code ec;
    std::filesystem::create_directories(engine->GetDevice().DataDir(), ec);
    std::string error;
    if (!engine->LoadSceneNow("Boot", &error)) return nullptr;
    return engine;
}

int RunSim(const CommonOptions& options, int frames, const std::string& captureFile) {
    // Services are observed only for a state dump, which shows what they were asked.
    ObservedServices observed;
    std::unique_ptr<Engine> booted = BootEngine(options, true, simDumpAt >= 0 ? &observed : nullptr);
    if (!booted) return 1;
    Engine& engine = *booted;
    HeadlessDriver driver(engine, simFrameTime);
    Autoplay player(engine, *FindScriptedInput(engine.GetInputSource()));
    bool reported = false;
    for (int i = 0; i < frames; ++i) {
        bool loading = engine.SceneLoadPending();
        player.BeforeFrame();
        driver.Step();
        if (loading) {
            ReportOpenedLevel(engine);
            if (const Singleton* gm = Singleton::Instance())
                player.Reset(LoadPlan(engine.ResourceRoots(), gm->currentLevelReal));
            reported = false;
        }
        if (i + 1 == simDumpAt) std::printf("%s\n", DumpState(engine, i + 1, &observed).dump(2).c_str());
        if (player.Outcome() && !reported) {
            reported = true;
            std::printf("%s level %d: %s\n", engine.ActiveSceneName().c_str(), LevelShown(),
                        player.Outcome()->Describe().c_str());
        }
    }
    std::printf("ran %d frames, scene %s, %zu objects\n", frames, engine.ActiveSceneName().c_str(),
                engine.ObjectCount());
    if (!captureFile.empty() && !ScreenCapture::CaptureScreenshot(captureFile)) return 1;
    return 0;
}

int RunSimLevels(const CommonOptions& options, int levels, int failAt, int memoryEvery) {
    // Two minutes of game time is more than any level takes; a level still running then is stuck.
    constexpr int LEVEL_FRAMES = 60 * 120;
    constexpr int MAX_FAILS_IN_A_ROW = 3;
    const auto wallStart = std::chrono::steady_clock::now();
    ObservedServices observed;
    std::unique_ptr<Engine> booted = BootEngine(options, false, simDumpAt >= 0 ? &observed : nullptr);
    if (!booted) return 1;
    Engine& engine = *booted;
    HeadlessDriver driver(engine, simFrameTime);
    Autoplay bot(engine, *FindScriptedInput(engine.GetInputSource()));
    bot.SetBuying(simBotBuys);
    BotSession session(engine, driver, bot);
    session.SetOnFrame([&engine, &observed](long long frame) {
        if (frame == simDumpAt) std::printf("%s\n", DumpState(engine, frame, &observed).dump(2).c_str());
    });
    const int coinsBefore = Singleton::Instance() ? Singleton::Instance()->coins : 0;
    int finished = 0, failed = 0, played = 0, failsInARow = 0;
    bool stuck = false;
    while (finished < levels) {
        if (!session.WaitForLevel(LEVEL_FRAMES)) {
            std::printf("no level opened in %d frames (scene %s)\n", LEVEL_FRAMES,
                        engine.ActiveSceneName().c_str());
            stuck = true;
            break;
        }
        ++played;
        LevelReport report = session.Play(LEVEL_FRAMES, played != failAt);
        std::printf("%s\n", report.Line().c_str());
        if (report.Finished()) {
            ++finished;
            failsInARow = 0;
            if (memoryEvery > 0 && finished % memoryEvery == 0) {
                std::printf("memory after %d levels: %s resident, %lld kB heap\n", finished,
                            ResidentMemory().c_str(), HeapInUseKb());
                std::fflush(stdout);  // a soak reads it as it comes
            }
            continue;
        }
        ++failed;
        if (!report.outcome || (played != failAt && ++failsInARow >= MAX_FAILS_IN_A_ROW)) {
            stuck = true;
            break;
        }
    }
    // The finish is counted and saved once the runner stands in its zone; the last level's end
    // screen needs no tap.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double game = static_cast<double>(session.Frames()) * driver.FrameTime();
    const int coins = (Singleton::Instance() ? Singleton::Instance()->coins : 0) - coinsBefore;
    std::printf("%d levels finished, %d failed, coins %+d, %lld frames, %.1f s game time in %.2f s (%.0fx)\n",
                finished, failed, coins, session.Frames(), game, wall, wall > 0 ? game / wall : 0.0);
    return stuck ? 1 : 0;
}

}  // namespace qb
