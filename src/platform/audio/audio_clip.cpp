/*
 * Loads by path go through the current engine's audio system, which remembers each result, while
 * decoding from bytes builds a new clip each time.
 */
#include "platform/audio/audio_clip.h"

#include <atomic>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"

namespace qb {

namespace {
// Atomic, so clips built on different threads still get distinct serials.
std::atomic<uint64_t> nextSerial{1};
}  // namespace

AudioClip::AudioClip(std::string path, PcmAudio pcm)
    : path_(std::move(path)), pcm_(std::move(pcm)), serial_(nextSerial++) {}

AudioClipPtr AudioClip::Load(std::string_view path) {
    return AudioSystem::Of(Engine::Current()).LoadClip(path);
}

AudioClipPtr AudioClip::Load(std::string_view path, std::string& error) {
    return AudioSystem::Of(Engine::Current()).LoadClip(path, &error);
}

AudioClipPtr AudioClip::FromWav(std::string path, std::span<const uint8_t> bytes, std::string* error) {
    auto pcm = ParseWav(bytes, error);
    if (!pcm) return nullptr;
    return std::make_shared<const AudioClip>(std::move(path), std::move(*pcm));
}

}  // namespace qb
