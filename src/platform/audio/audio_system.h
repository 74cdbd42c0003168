#pragma once
// The engine's audio: the back end that sources play through, and the clips loaded so far.
// The platform picks the back end at start-up: headless runs and tests the silent, recording one,
// the desktop the output device. Game code sees only sources and clips.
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
    static constexpr SystemSlot SLOT = SystemSlot::Audio;
    SystemSlot Slot() const override { return SLOT; }
    AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);

    /// The engine's audio system; every engine has one from the start.
    static AudioSystem& Of(Engine& engine);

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
