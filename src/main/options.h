#pragma once
// Options every sub-command shares.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"

#include <memory>
#include <optional>

namespace qb {

struct CommonOptions {
    std::filesystem::path dataDir;
    std::filesystem::path resourceDir;
    std::string operatingSystem;
    bool force32Bit = false;
    /// The device's country code ("DEU", empty for none); unset: the desktop's locale.
    std::optional<std::string> country;
    /// Directories laid over the resources, the last given found first.
    std::vector<std::filesystem::path> overlays;
    /// sim: the run's input and state hashes are written here (none: not recorded).
    std::filesystem::path recordFile;
    /// The simulated advertising service's fill rate and load time, over the settings file's.
    std::optional<double> adFillRate;
    std::optional<float> adLoadSeconds;

    EngineConfig ToEngineConfig() const {
        EngineConfig c;
        c.device.dataDir = dataDir;
        c.device.operatingSystem = operatingSystem;
        if (force32Bit) c.device.is64Bit = 0;
        c.device.country = country;
        c.resourceDir = resourceDir;
        return c;
    }
    void ApplyOverlays(Engine& engine) const {
        for (const auto& dir : overlays) engine.AddResourceOverlay(dir);
    }
    /// Gives the simulated advertising service the options set; after ApplyOverlays, whose settings it reads.
    void ApplyAdOptions(Engine& engine) const;
};

class RecordingLog;
/// A recording begun before its engine is made.
struct RecordingStart {
    std::shared_ptr<RecordingLog> log;
    std::optional<std::string> save;
    /// The content options as given, for the replay to play on the same.
    std::optional<std::string> resources;
    std::vector<std::string> overlays;
    /// The simulated advertising options as given.
    std::optional<double> adFill;
    std::optional<float> adDelay;
};
/// Opens the record file, keeps the starting save and wraps the input; false (said on stderr) when
/// the file cannot be written.
bool StartRecording(const CommonOptions& options, EngineConfig& config, RecordingStart& start);
/// Seeds the engine, writes the header and hashes the state from now on.
void AttachRecording(Engine& engine, const RecordingStart& start);
/// Plays a recorded run back; 0 when every state hash matches.
int RunReplay(const CommonOptions& options, const std::filesystem::path& file);

struct ObservedServices;
/// Boots the game headless on the Boot scene, recording when asked; with `observed`, the services are
/// the observed simulations. Null when it does not boot.
std::unique_ptr<Engine> BootEngine(const CommonOptions& options, bool drawInterface,
                                   ObservedServices* observed = nullptr);
/// Runs the game headless; a non-empty captureFile gets a capture of the last frame.
int RunSim(const CommonOptions& options, int frames, const std::string& captureFile = {});
/// Plays `levels` levels from the saved one with the bot; the `failAt`-th played (1-based) it loses.
/// `memoryEvery` > 0 prints the resident memory after every that many levels finished.
int RunSimLevels(const CommonOptions& options, int levels, int failAt, int memoryEvery = 0);
/// Random play for `minutes` of game time; non-zero when an invariant breaks.
int RunSimMonkey(const CommonOptions& options, double minutes, uint64_t seed);
/// Plays a scenario file: 0 when every expectation holds, 1 at the first failing line, 2 for a
/// malformed file. `dumpAt` >= 0 prints the state at that frame as JSON.
int RunSimScript(const CommonOptions& options, const std::string& file, long long dumpAt = -1);
/// Prints the state at that frame of a plain sim run as JSON (set by --dump-at; -1: never).
inline long long simDumpAt = -1;
/// sim: the raw time of a frame (set by --fps); recordings keep it.
inline float simFrameTime = 1.0f / 60.0f;
/// sim --levels: the bot buys what it can afford at each level start (set by --buy).
inline bool simBotBuys = false;
int RunSaveShow(const CommonOptions& options);
/// Prints the events the simulated services recorded, only those named `name` when it is not empty.
int RunEvents(const CommonOptions& options, const std::string& name);
/// Has the bot play every level scene; non-zero when one fails.
int RunLevelsCheck(const CommonOptions& options);
/// The game in a window until it is closed (or for `frames` frames, then a capture to `captureFile`
/// when one is named); without a display, three levels headless.
int RunWindow(const CommonOptions& options, int frames = 0, const std::string& captureFile = {});
/// Plays the running level off-screen at `width` x `height` for `frames` frames after a warm-up and prints
/// frames per second and draw calls a frame.
int RunBench(const CommonOptions& options, int frames, int level = 1, int width = 540, int height = 960);
/// `levels report [FILE] [--level N]`: the table of every level's figures (or level N's), printed or
/// written as Markdown.
int RunLevelsReport(const CommonOptions& options, const std::string& file, int only = 0);
/// Draws level `level` from above with its plan into a PNG file.
int RunLevelsMap(const CommonOptions& options, int level, const std::string& file);

}  // namespace qb
