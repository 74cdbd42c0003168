#pragma once
// Recorded runs: the input a run sampled, with a hash of the game state every so many frames, as
// JSON lines, and what plays one back. A replay starts from the recorded save, seed and device and
// feeds the recorded input, so the same build reaches the same hashes.
//
//   {"replay":1,"seed":7,"system":"Linux","is64Bit":true,"screen":[1080,1920],"frameTime":0.0166667,"save":"<base64>",
//    "resources":null,"overlays":["fixtures"],"content":"5d1e..."}
//   {"f":12,"touches":[[0,"Began",540,300]],"held":["space"],"down":["space"]}   frames with input only
//   {"f":60,"hash":"9c0f..."}
//   {"end":1260}
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace qb {

constexpr int RECORDING_VERSION = 1;
/// How this build feeds Bullet (see PhysicsWorld::KeepOriginalOrder): a recording without it was
/// made on revision 1.
constexpr int PHYSICS_REVISION = 2;
constexpr int HASH_EVERY = 60;
/// The longest recording a replay plays: an hour of game time.
constexpr int MAX_RECORDING_FRAMES = 60 * 60 * 60;

struct RecordingHeader {
    uint64_t seed = 0;
    std::string system;
    bool is64Bit = true;
    int screenWidth = 0, screenHeight = 0;
    float frameTime = 1.0f / 60.0f;
    std::optional<std::string> save;       // the save file's bytes; none: the run started without one
    std::optional<std::string> resources;  // --resources as given; none: the default directory
    std::vector<std::string> overlays;     // --overlay as given, in the order given
    std::optional<uint64_t> content;       // ContentHash of what it played; none: not recorded
    std::optional<std::string> country;    // the device's country ("" for none); none: not recorded
    std::optional<double> adFill;          // --ad-fill as given; none: the settings file's
    std::optional<float> adDelay;          // --ad-delay as given; none: the settings file's
    int physics = PHYSICS_REVISION;        // how the run fed Bullet (1: in the original order)
};

struct Recording {
    RecordingHeader header;
    std::map<int, InputFrame> inputs;  // by frame, the first frame is 1
    std::vector<std::pair<int, uint64_t>> hashes;
    int frames = 0;
};

/// A stable hash of the state a replay must reproduce: frame, game time, the random sequence,
/// every object's name, active flag and world position, the runner's and the game manager's fields, the HUD
/// state.
uint64_t HashState(Engine& engine);

/// A hash of the scene files a run plays on (Scenes/ and Prefabs/, bot plans left out), each as the
/// first of `roots` that has it finds it: a replay on other level content is refused with it.
uint64_t ContentHash(const std::vector<std::filesystem::path>& roots);

/// Reads a recording; on failure none and `error` is the one line "FILE:LINE: what is wrong". Frame
/// numbers past MAX_RECORDING_FRAMES are refused.
std::optional<Recording> ReadRecording(const std::filesystem::path& file, std::string& error);

std::string Hex(uint64_t value);
std::string Base64Encode(const std::string& bytes);
std::optional<std::string> Base64Decode(const std::string& text);

/// The JSON-lines file a run is recorded into; written as the run goes, ended when the last owner
/// (the engine's input source and hasher) lets go.
class RecordingLog {
public:
    /// False when the file cannot be made.
    bool Open(const std::filesystem::path& file);
    void WriteHeader(const RecordingHeader& header);
    void WriteInput(int frame, const InputFrame& input);
    void WriteHash(int frame, uint64_t hash);
    ~RecordingLog();

private:
    std::ofstream out_;
    int frames_ = 0;
};

/// Passes another source's input on and writes each frame that has some to a log.
class RecordingInput : public InputSource {
public:
    RecordingInput(std::unique_ptr<InputSource> inner, std::shared_ptr<RecordingLog> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}
    void Sample(InputFrame& frame) override;
    InputSource& Inner() { return *inner_; }

private:
    std::unique_ptr<InputSource> inner_;
    std::shared_ptr<RecordingLog> log_;
    int frame_ = 0;
};

/// Feeds a recording's input frame by frame; frames it has none for have no touches and no keys.
class ReplayInput : public InputSource {
public:
    explicit ReplayInput(std::shared_ptr<const Recording> recording) : recording_(std::move(recording)) {}
    void Sample(InputFrame& frame) override;

private:
    std::shared_ptr<const Recording> recording_;
    int frame_ = 0;
};

/// Hands the state hash to a callback at rendering every HASH_EVERY frames.
class StateHasher : public System {
public:
    StateHasher(Engine& engine, std::function<void(int frame, uint64_t hash)> onHash)
        : engine_(engine), onHash_(std::move(onHash)) {}
    void Render() override;

private:
    Engine& engine_;
    std::function<void(int, uint64_t)> onHash_;
};

/// The scripted input a bot drives, under a recording wrapper or not; null when there is none.
ScriptedInput* FindScriptedInput(InputSource* source);

}  // namespace qb
