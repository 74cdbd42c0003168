/*
 * Converts between WAV bytes and interleaved 16-bit samples. Parsing walks the chunks, has
 * ReadFormat check the fmt chunk, and decodes only after the walk, stopping with a reason at the
 * first failure. The decoding loop relies on the limits ReadFormat enforces and does not test them
 * again. Writing produces a 44-byte header followed by the samples.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qb {

namespace {

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 384000;

// Assembles little-endian bytes by hand, so host byte order and alignment do not matter: 0x44,
// 0xAC gives 44100.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Each byte is widened before the shift; a promoted int could not hold 0x80 shifted by 24.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
bool Tag(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

struct Format {
    uint16_t code = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

std::optional<PcmAudio> Fail(std::string* error, std::string what) {
    if (error) *error = std::move(what);
    return std::nullopt;
}

/// Reads the fmt chunk; an extensible header counts as the plain format it wraps.
bool ReadFormat(std::span<const uint8_t> chunk, Format& f, std::string& why) {
    if (chunk.size() < 16) {
        why = "the fmt chunk is too short";
        return false;
    }
    const uint8_t* p = chunk.data();
    f.code = U16(p);
    f.channels = U16(p + 2);
    // Capped before narrowing, so a huge rate stays positive and fails the range check below
    // instead of turning negative.
    f.sampleRate = static_cast<int>(std::min<uint32_t>(U32(p + 4), INT32_MAX));
    f.blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    if (f.code == FORMAT_EXTENSIBLE) {
        // The sub-format GUID's first two bytes are the plain format code; the rest is fixed.
        static constexpr uint8_t SUFFIX[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // The size test runs first, which keeps the comparison of bytes 26 to 39 inside the chunk.
        if (chunk.size() < 40 || std::memcmp(p + 26, SUFFIX, sizeof SUFFIX) != 0) {
            why = "the extensible fmt chunk is malformed";
            return false;
        }
        // From here on the checks and DecodeSample see the wrapped format's code.
        f.code = U16(p + 24);
    }
    if (f.code != FORMAT_PCM && f.code != FORMAT_FLOAT) {
        why = "sample format " + std::to_string(f.code) + " is not PCM";
        return false;
    }
    if (f.channels != 1 && f.channels != 2) {
        why = std::to_string(f.channels) + " channels (only mono and stereo play)";
        return false;
    }
    if (f.sampleRate < MIN_RATE || f.sampleRate > MAX_RATE) {
        why = "sample rate " + std::to_string(f.sampleRate) + " is out of range";
        return false;
    }
    bool intBits = f.code == FORMAT_PCM && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!intBits && !(f.code == FORMAT_FLOAT && f.bits == 32)) {
        why = std::to_string(f.bits) + "-bit samples are not supported";
        return false;
    }
    // Samples must be packed: 24-bit mono needs 3, so a 4-byte container is refused. This also
    // guarantees a nonzero divisor for the frame count in ParseWav.
    if (f.blockAlign != f.channels * f.bits / 8) {
        why = "block align " + std::to_string(f.blockAlign) + " does not match the channels and sample size";
        return false;
    }
    return true;
}

// Integers wider than 16 bits keep their top two bytes, without rounding. Past the switch only
// 32-bit integer and 32-bit float remain, as ReadFormat admits no other width.
int16_t DecodeSample(const uint8_t* p, const Format& f) {
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            return static_cast<int16_t>((p[0] - 128) * 256);
        case 16:
            return static_cast<int16_t>(U16(p));
        case 24:
            return static_cast<int16_t>(U16(p + 1));
        default:
            break;
    }
    if (f.code == FORMAT_PCM) return static_cast<int16_t>(U16(p + 2));
    uint32_t raw = U32(p);
    float v;
    std::memcpy(&v, &raw, sizeof v);
    // NaN would pass through the clamp and has no integer value; infinities become silence too,
    // not full scale.
    if (!std::isfinite(v)) v = 0;
    // Scaling by 32767 keeps 1.0 within range; -1.0 gives -32767 and 0.5 gives 16384.
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // Byte by byte: g++ 12 at -O3 misreads a ranged insert here as an overflow.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::optional<PcmAudio> ParseWav(std::span<const uint8_t> bytes, std::string* error) {
    // The length test guards both tag reads. The size stored in bytes 4 to 7 is ignored.
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
        return Fail(error, "not a RIFF WAVE file");

    // Chunks may come in any order; remember fmt and data and decode once both are known.
    std::optional<Format> format;
    std::optional<std::span<const uint8_t>> data;
    size_t at = 12;
    // at never passes the end, so the subtraction cannot wrap. Fewer than 8 leftover bytes are
    // ignored.
    while (bytes.size() - at >= 8) {
        const uint8_t* header = bytes.data() + at;
        uint32_t size = U32(header + 4);
        at += 8;
        // Compares with what remains rather than adding to at, so a huge size cannot overflow.
        if (size > bytes.size() - at)
            return Fail(error,
                        "chunk '" + std::string(header, header + 4) + "' runs past the end of the file");
        std::span<const uint8_t> body = bytes.subspan(at, size);
        if (Tag(header, "fmt ")) {
            if (format) return Fail(error, "two fmt chunks");
            Format f;
            std::string why;
            if (!ReadFormat(body, f, why)) return Fail(error, why);
            format = f;
        } else if (Tag(header, "data")) {
            if (data) return Fail(error, "two data chunks");
            data = body;
        }
        // Chunks are padded to an even size.
        at += size + (size & 1);
        // An odd last chunk may lack its pad byte, which would put at one past the end and make
        // the loop's subtraction wrap.
        if (at > bytes.size()) at = bytes.size();
    }
    if (!format) return Fail(error, "no fmt chunk");
    if (!data) return Fail(error, "no data chunk");

    const Format& f = *format;
    // Counts whole frames only: 10 bytes of 16-bit stereo make 2 frames, and the last 2 bytes are
    // dropped.
    size_t frames = data->size() / static_cast<size_t>(f.blockAlign);
    if (frames == 0) return Fail(error, "the data chunk holds no samples");
    PcmAudio pcm;
    pcm.sampleRate = f.sampleRate;
    pcm.channels = f.channels;
    pcm.samples.resize(frames * static_cast<size_t>(f.channels));
    const size_t step = static_cast<size_t>(f.bits / 8);
    for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = DecodeSample(data->data() + i * step, f);
    return pcm;
}

std::vector<uint8_t> EncodeWav(const PcmAudio& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    const uint16_t blockAlign = static_cast<uint16_t>(pcm.channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 100 samples take 200 bytes, so 236 is
    // stored in a 244-byte file.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, FORMAT_PCM);
    Put16(out, static_cast<uint16_t>(pcm.channels));
    Put32(out, static_cast<uint32_t>(pcm.sampleRate));
    // Bytes per second: 44100 Hz stereo gives 176400.
    Put32(out, static_cast<uint32_t>(pcm.sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : pcm.samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

}  // namespace qb
