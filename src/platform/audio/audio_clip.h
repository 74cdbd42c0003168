#pragma once
// A sound loaded by resource path ("Sounds/coin" -> Sounds/coin.wav): immutable PCM shared by
// every source that plays it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/wav.h"
#include "platform/core/component_type.h"

namespace qb {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
public:
    AudioClip(std::string path, PcmAudio pcm);

    /// The clip a resource path names, read once per engine; null when the path names nothing
    /// or the file is not a WAV the engine plays (logged once per path).
    static AudioClipPtr Load(std::string_view path);
    /// The same, with the reason in `error` when the result is null; logs nothing.
    static AudioClipPtr Load(std::string_view path, std::string& error);
    /// Decodes WAV bytes as a clip named `path`; null with the reason in `error` when malformed.
    static AudioClipPtr FromWav(std::string path, std::span<const uint8_t> bytes,
                                std::string* error = nullptr);

    const std::string& Path() const { return path_; }
    const PcmAudio& Pcm() const { return pcm_; }
    int SampleRate() const { return pcm_.sampleRate; }
    int Channels() const { return pcm_.channels; }
    /// Length in seconds.
    double Length() const { return pcm_.Seconds(); }
    /// Unique for the process's lifetime, so back ends can key their buffers by it.
    uint64_t Serial() const { return serial_; }

private:
    std::string path_;
    PcmAudio pcm_;
    uint64_t serial_;
};

template <>
struct ResourceTraits<AudioClipPtr> {
    static constexpr std::string_view kind = "sound";
    static AudioClipPtr Load(std::string_view path, std::string& error) {
        return AudioClip::Load(path, error);
    }
    static std::string PathOf(const AudioClipPtr& c) { return c ? c->Path() : std::string(); }
};

}  // namespace qb
