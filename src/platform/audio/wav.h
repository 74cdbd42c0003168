#pragma once
// PCM WAV files: reading the common integer and float layouts, writing 16-bit PCM.
// Shared by the engine's clip loader and the build-time sound generator, so it needs only the
// standard library.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb {

/// Interleaved 16-bit samples, whatever the file stored.
struct PcmAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

/// Decodes a mono or stereo PCM WAV (8, 16, 24 or 32-bit integer, or 32-bit float);
/// empty with the reason in `error` when the bytes are not one.
std::optional<PcmAudio> ParseWav(std::span<const uint8_t> bytes, std::string* error = nullptr);

/// Encodes as a 16-bit PCM WAV file.
std::vector<uint8_t> EncodeWav(const PcmAudio& pcm);

}  // namespace qb
