#pragma once
// The engine's audio: the back end that sources play through, and the clips loaded so far.
// Headless runs and tests keep the silent, recording back end; a desktop start-up asks for the
// device output. Game code sees only sources and clips.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"

namespace qb {

class NullAudioBackend;

class AudioSystem : public System {
public:
    explicit AudioSystem(Engine& engine);

    /// The engine's audio system, made with the null back end on first use.
    static AudioSystem& Of(Engine& engine);

    /// Replaces the output; voices of the old back end end with it.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    /// Switches to the system's output device; keeps the null back end, and says false, when none opens.
    bool UseDeviceOutput(const char* deviceName = nullptr);
    AudioBackend& Backend() { return *backend_; }
    /// The null back end's recording when that is the output, else null.
    NullAudioBackend* Recorder();

    /// The clip a resource path names, read once; null when the path names nothing or the file
    /// is malformed (one log line per path).
    AudioClipPtr LoadClip(std::string_view path);
    /// The same, with the reason in `error` instead of the log when the result is null.
    AudioClipPtr LoadClip(std::string_view path, std::string* error);

    /// The current time on the engine's clocks.
    AudioStamp Now() const;

private:
    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    struct Loaded {
        AudioClipPtr clip;
        std::string error;  // why it is null
    };
    std::map<std::string, Loaded, std::less<>> clips_;  // failed paths are kept, with their reason
};

}  // namespace qb
