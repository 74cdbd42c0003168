#include "platform/audio/audio_system.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/null_audio_backend.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"

namespace qb {

// A null back end is replaced by the silent one, so Backend() has something to dereference.
AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()) {}

AudioSystem& AudioSystem::Of(Engine& engine) {
    return *engine.GetSystem<AudioSystem>();
}

NullAudioBackend* AudioSystem::Recorder() {
    return dynamic_cast<NullAudioBackend*>(backend_.get());
}

AudioClipPtr AudioSystem::LoadClip(std::string_view path) {
    // Looked up before the load, which adds the entry itself. A path that already failed through
    // the other overload counts as known too.
    bool known = clips_.find(path) != clips_.end();
    std::string error;
    AudioClipPtr clip = LoadClip(path, &error);
    // One line per path, the first time it fails.
    if (!clip && !known) {
        // A file that exists but does not decode is an error; a name that matches no file is only
        // a warning.
        if (Resources::Find(path, {".wav"})) {
            Log::Error(error);
        } else {
            Log::Warning(error);
        }
    }
    return clip;
}

AudioClipPtr AudioSystem::LoadClip(std::string_view path, std::string* error) {
    auto it = clips_.find(path);
    if (it == clips_.end()) {
        Loaded loaded;
        if (auto file = Resources::Find(path, {".wav"})) {
            std::ifstream in(*file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            std::string reason;
            loaded.clip = AudioClip::FromWav(std::string(path), bytes, &reason);
            if (!loaded.clip) loaded.error = "sound " + file->string() + ": " + reason;
        } else {
            loaded.error = "no sound named '" + std::string(path) + "'";
        }
        it = clips_.emplace(std::string(path), std::move(loaded)).first;
    }
    if (!it->second.clip && error) *error = it->second.error;
    return it->second.clip;
}

AudioStamp AudioSystem::Now() const {
    const TimeState& t = engine_.GetTime();
    return {t.time, t.unscaledTime, t.frameCount};
}

}  // namespace qb
