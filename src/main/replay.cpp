// sim --record and replay: a run's input written down, and played back from the same start.
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <system_error>

#include "bot/recording.h"
#include "game/register.h"
#include "game/save.h"
#include "main/options.h"
#include "platform/app/headless.h"
#include "platform/core/log.h"
#include "platform/device/file_store.h"
#include "platform/device/scratch_dir.h"
#include "platform/physics/physics_world.h"

namespace qb {

// Recording happens in two stages around the engine's construction. This stage changes the config,
// so it must run before the engine is made from it; AttachRecording needs the finished engine with
// its overlays laid, and must run before the Boot scene loads. Both write to one RecordingLog,
// shared with the input wrapper and the hash callback. RunReplay rebuilds the same start from the
// file's header, feeds the recorded input back and compares state hashes until the first mismatch.
bool StartRecording(const CommonOptions& options, EngineConfig& config, RecordingStart& start) {
    start.log = std::make_shared<RecordingLog>();
    if (!start.log->Open(options.recordFile)) {
        std::fprintf(stderr, "%s: cannot be written\n", options.recordFile.string().c_str());
        return false;
    }
    // Read before the engine exists, so the bytes are the save the run starts from and not one it
    // has written since.
    const std::filesystem::path dir =
        config.device.dataDir.empty() ? Device::DefaultDataDir() : config.device.dataDir;
    std::ifstream save(dir / SaveFormat::FILE_NAME, std::ios::binary);
    // With no save file the field stays unset, and the replay then starts without one too.
    if (save) {
        std::ostringstream bytes;
        bytes << save.rdbuf();
        start.save = bytes.str();
    }
    if (!options.resourceDir.empty()) start.resources = options.resourceDir.string();
    for (const auto& dir : options.overlays) start.overlays.push_back(dir.string());
    start.adFill = options.adFillRate;
    start.adDelay = options.adLoadSeconds;
    // The earlier factory is moved out first because the new one calls it for the real input;
    // where none was configured, a ScriptedInput is wrapped instead.
    auto inner = std::move(config.platform.input);
    config.platform.input = [inner, log = start.log]() -> std::unique_ptr<InputSource> {
        return std::make_unique<RecordingInput>(inner ? inner() : std::make_unique<ScriptedInput>(), log);
    };
    return true;
}

void AttachRecording(Engine& engine, const RecordingStart& start) {
    RecordingHeader header;
    header.seed = (uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    engine.GetRandom().Seed(header.seed);
    const Device& device = engine.GetDevice();
    header.system = device.OperatingSystem();
    header.is64Bit = device.Is64Bit();
    header.screenWidth = device.ScreenWidth();
    header.screenHeight = device.ScreenHeight();
    header.frameTime = simFrameTime;
    header.save = start.save;
    header.resources = start.resources;
    header.overlays = start.overlays;
    header.content = ContentHash(engine.ResourceRoots());
    // Consent and the advertising service follow these, so a replay elsewhere must not read its own.
    header.country = device.Country().value_or("");
    header.adFill = start.adFill;
    header.adDelay = start.adDelay;
    start.log->WriteHeader(header);
    engine.AddSystem(std::make_unique<StateHasher>(
        engine, [log = start.log](int frame, uint64_t hash) { log->WriteHash(frame, hash); }));
}

int RunReplay(const CommonOptions& options, const std::filesystem::path& file) {
    std::string error;
    std::optional<Recording> read = ReadRecording(file, error);
    if (!read) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 2;
    }
    auto recording = std::make_shared<const Recording>(std::move(*read));
    const RecordingHeader& header = recording->header;

    // A data directory of its own, holding only the recorded save.
    ScratchDir scratch("quenbrook-replay");
    if (!scratch.Made()) {
        std::fprintf(stderr, "replay: %s\n", scratch.Error().c_str());
        return 2;
    }
    const std::filesystem::path dataDir = scratch.Path();
    if (header.save) {
        std::string why;
        const std::filesystem::path save = dataDir / SaveFormat::FILE_NAME;
        if (!FileStore::Replace(save, *header.save, save.string() + SaveFormat::CORRUPT_SUFFIX, why)) {
            std::fprintf(stderr, "replay: cannot write the recorded save: %s\n", why.c_str());
            return 2;
        }
    }

    // The content the run had, unless the command line gives other: then the hash below tells.
    CommonOptions content = options;
    if (content.resourceDir.empty() && header.resources) content.resourceDir = *header.resources;
    if (content.overlays.empty())
        for (const std::string& dir : header.overlays) content.overlays.emplace_back(dir);
    if (!content.country && header.country) content.country = header.country;
    if (!content.adFillRate && header.adFill) content.adFillRate = header.adFill;
    if (!content.adLoadSeconds && header.adDelay) content.adLoadSeconds = header.adDelay;

    RegisterGameComponents();
    Log::SetQuiet(true);
    EngineConfig config = content.ToEngineConfig();
    config.device.dataDir = dataDir;
    config.device.operatingSystem = header.system;
    config.device.is64Bit = header.is64Bit ? 1 : 0;
    config.device.screenWidth = header.screenWidth;
    config.device.screenHeight = header.screenHeight;
    config.platform.input = [recording] { return std::make_unique<ReplayInput>(recording); };
    Engine engine(std::move(config));
    if (header.physics < 2) PhysicsWorld::Of(engine).KeepOriginalOrder();
    content.ApplyOverlays(engine);
    if (header.content) {
        const uint64_t here = ContentHash(engine.ResourceRoots());
        if (here != *header.content) {
            std::fprintf(stderr, "replay: %s: recorded on other level scenes (content %s, here %s)\n",
                         file.string().c_str(), Hex(*header.content).c_str(), Hex(here).c_str());
            return 2;
        }
    }
    content.ApplyAdOptions(engine);
    engine.GetRandom().Seed(header.seed);
    if (!engine.LoadSceneNow("Boot", &error)) {
        std::fprintf(stderr, "replay: the Boot scene does not load: %s\n", error.c_str());
        return 2;
    }
    size_t next = 0;
    int differs = 0;
    engine.AddSystem(std::make_unique<StateHasher>(engine, [&](int frame, uint64_t hash) {
        // Frames are hashed in order, so the recorded ones up to this frame are behind us.
        while (next < recording->hashes.size() && recording->hashes[next].first < frame) ++next;
        if (differs || next >= recording->hashes.size() || recording->hashes[next].first != frame) return;
        if (recording->hashes[next].second != hash) differs = frame;
        ++next;
    }));
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    // Frames that load a scene are timed apart: what a frame of play costs is the figure to compare.
    Clock::duration playing{};
    int playFrames = 0;
    HeadlessDriver driver(engine, header.frameTime);
    for (int i = 0; i < recording->frames && !differs; ++i) {
        const int loads = engine.ScenesLoaded();
        const auto start = Clock::now();
        driver.Step();
        if (engine.ScenesLoaded() != loads) continue;
        playing += Clock::now() - start;
        ++playFrames;
    }
    if (differs) {
        std::printf("replay: frame %d: state differs\n", differs);
        return 1;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const double game = recording->frames * static_cast<double>(header.frameTime);
    const double perFrame =
        playFrames ? std::chrono::duration<double, std::micro>(playing).count() / playFrames : 0;
    std::printf(
        "replay: %d frames, %zu hashes match, %.1f s game time in %.2f s (%.0fx); "
        "%d frames without a scene load, %.1f us each\n",
        recording->frames, recording->hashes.size(), game, wall, wall > 0 ? game / wall : 0.0, playFrames,
        perFrame);
    return 0;
}

}  // namespace qb
