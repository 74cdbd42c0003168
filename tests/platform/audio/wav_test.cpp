/*
 * Builds WAV files byte by byte in memory and checks what the parser makes of them: 16-bit
 * samples, or a refusal with an error text. The builders nest: format fields and sample bytes go
 * into tagged chunks, and the chunks go into one RIFF form. Tables of good and malformed files,
 * damaged copies of a valid file and encoder round trips then all pass through the same parser.
 */
#include "platform/audio/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace qb {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `n` bytes of `v`, lowest first, which is the byte order of RIFF numbers. 22050
// is 0x5622, so with n = 2 it adds 0x22 and then 0x56. `n` must not exceed 4, as a wider shift of
// a 32-bit value is undefined.
void Put(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes b(tag, tag + 4);
    Put(b, static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    // Chunks begin at even offsets, and the pad byte is not counted in the size field. A 3-byte
    // body takes 8 + 3 + 1 = 12 bytes while its size says 3.
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
    Bytes body(form, form + 4);
    // The chunks arrive already padded, so the joined body has an even length and the outer RIFF
    // chunk gets no pad of its own.
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

Bytes Fmt(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
    // A negative argument means the align is worked out, so 16-bit stereo gives 4. Bad cases pass
    // their own value to make it wrong, or where the formula is no use: 12-bit mono would round
    // down to 1.
    uint16_t align =
        blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * bits / 8);
    Bytes b;
    Put(b, code, 2);
    Put(b, channels, 2);
    Put(b, rate, 4);
    Put(b, rate * align, 4);
    Put(b, align, 2);
    Put(b, bits, 2);
    return Chunk("fmt ", b);
}

/// The extensible header; `subFormat` is the plain code, `goodGuid` false spoils the GUID's tail.
Bytes FmtExtensible(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                    bool goodGuid = true) {
    Bytes b;
    Put(b, 0xFFFE, 2);
    Put(b, channels, 2);
    Put(b, rate, 4);
    Put(b, rate * channels * bits / 8, 4);
    Put(b, channels * bits / 8, 2);
    Put(b, bits, 2);
    // The 22 bytes are the valid bits (2), the speaker mask (4) and the sub-format GUID (16).
    Put(b, 22, 2);    // extension size
    Put(b, bits, 2);  // valid bits
    // The speaker mask is front left plus front right for stereo, and front centre otherwise.
    Put(b, channels == 2 ? 3 : 4, 4);
    // The sub-format GUID starts with the plain format code; the 14 bytes after it are its fixed
    // tail.
    Put(b, subFormat, 2);
    for (uint8_t v : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.push_back(goodGuid ? v : static_cast<uint8_t>(v ^ 0x5A));
    return Chunk("fmt ", b);
}

Bytes Samples16(std::initializer_list<int16_t> s) {
    Bytes b;
    for (int16_t v : s) Put(b, static_cast<uint16_t>(v), 2);
    return b;
}

Bytes Floats(std::initializer_list<float> s) {
    Bytes b;
    for (float v : s) {
        uint32_t raw;
        // Copies the float's bit pattern, so Put can write it low byte first whatever the byte
        // order of the host.
        std::memcpy(&raw, &v, 4);
        Put(b, raw, 4);
    }
    return b;
}

struct ValidCase {
    const char* name;
    Bytes file;
    int rate, channels;
    std::vector<int16_t> samples;
};

TEST(Wav, DecodesEveryLayoutTo16BitSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked values: 8-bit samples are centred on 128 and scaled by 256, so 255 gives 127 * 256 =
    // 32512 and 0 gives -32768. The 24-bit 0x123456 loses its low byte and becomes 0x1234. Floats
    // are clamped to -1..1 and scaled by 32767, so 0.5 gives 16383.5, rounded to 16384. Three
    // samples in stereo are a frame and a half, and the half is dropped.
    const ValidCase cases[] = {
        {"16-bit mono",
         Riff({Fmt(1, 1, 22050, 16), Chunk("data", Samples16({0, 1000, -1000, 32767, -32768}))}),
         22050,
         1,
         {0, 1000, -1000, 32767, -32768}},
        {"8-bit unsigned mono",
         Riff({Fmt(1, 1, 8000, 8), Chunk("data", {128, 255, 0})}),
         8000,
         1,
         {0, 32512, -32768}},
        {"24-bit stereo keeps the top bits",
         Riff({Fmt(1, 2, 48000, 24), Chunk("data", {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF})}),
         48000,
         2,
         {0x1234, -1}},
        {"32-bit integer",
         Riff({Fmt(1, 1, 44100, 32), Chunk("data", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80})}),
         44100,
         1,
         {32767, -32768}},
        {"32-bit float, clamped, NaN as silence",
         Riff({Fmt(3, 1, 44100, 32), Chunk("data", Floats({0.5f, -1.0f, 2.0f, nan}))}),
         44100,
         1,
         {16384, -32767, 32767, 0}},
        {"extensible PCM stereo",
         Riff({FmtExtensible(1, 2, 32000, 16), Chunk("data", Samples16({7, -7, 300, -300}))}),
         32000,
         2,
         {7, -7, 300, -300}},
        {"data before fmt, odd chunk padded",
         Riff({Chunk("LIST", {1, 2, 3}), Chunk("data", Samples16({5, 6})), Fmt(1, 1, 11025, 16)}),
         11025,
         1,
         {5, 6}},
        {"a trailing partial frame is dropped",
         Riff({Fmt(1, 2, 22050, 16), Chunk("data", Samples16({1, 2, 3}))}),
         22050,
         2,
         {1, 2}},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto pcm = ParseWav(c.file, &error);
        ASSERT_TRUE(pcm) << error;
        EXPECT_EQ(pcm->sampleRate, c.rate);
        EXPECT_EQ(pcm->channels, c.channels);
        EXPECT_EQ(pcm->samples, c.samples);
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    const char* reason;  // part of the error text
};

TEST(Wav, RejectsMalformedFilesWithAReason) {
    const Bytes data = Chunk("data", Samples16({1, 2}));
    Bytes pastTheEnd = Riff({Fmt(1, 1, 22050, 16), data});
    // The file ends with the data chunk's tag, size and 4-byte body, so its size field starts 8
    // bytes before the end.
    pastTheEnd[pastTheEnd.size() - 8] = 0xF0;  // the data chunk claims 240 bytes
    Bytes hugeChunk = Riff({Fmt(1, 1, 22050, 16), data});
    // The size field is at 40: 12 bytes of RIFF header, 24 of fmt chunk and 4 of data tag. Adding
    // this size to an offset in 32 bits would wrap to a small number and seem to fit.
    for (int i = 0; i < 4; ++i) hugeChunk[40 + i] = 0xFF;  // the data size field: 4 GiB - 1

    // Each reason is only a piece of the error text, enough to show that the file was refused for
    // the intended fault and not for another. In the block align case, for example, 16-bit stereo
    // needs 4 and the header says 2.
    const BadCase cases[] = {
        {"empty", {}, "not a RIFF WAVE"},
        {"only the RIFF tag", {'R', 'I', 'F', 'F'}, "not a RIFF WAVE"},
        {"another RIFF form", Riff({Fmt(1, 1, 22050, 16), data}, "AVI "), "not a RIFF WAVE"},
        {"no fmt chunk", Riff({data}), "no fmt chunk"},
        {"no data chunk", Riff({Fmt(1, 1, 22050, 16)}), "no data chunk"},
        {"fmt too short", Riff({Chunk("fmt ", {1, 0, 1, 0, 0x22, 0x56}), data}), "too short"},
        {"a chunk past the end", pastTheEnd, "runs past the end"},
        {"a chunk size that would wrap", hugeChunk, "runs past the end"},
        {"compressed samples", Riff({Fmt(2, 1, 22050, 4, 256), data}), "not PCM"},
        {"no channels", Riff({Fmt(1, 0, 22050, 16, 2), data}), "channels"},
        {"six channels", Riff({Fmt(1, 6, 22050, 16), data}), "channels"},
        {"sample rate 0", Riff({Fmt(1, 1, 0, 16), data}), "sample rate"},
        {"12-bit samples", Riff({Fmt(1, 1, 22050, 12, 2), data}), "not supported"},
        {"64-bit float", Riff({Fmt(3, 1, 22050, 64), data}), "not supported"},
        {"block align mismatch", Riff({Fmt(1, 2, 22050, 16, 2), data}), "block align"},
        {"empty data", Riff({Fmt(1, 1, 22050, 16), Chunk("data", {})}), "no samples"},
        {"two fmt chunks", Riff({Fmt(1, 1, 22050, 16), Fmt(1, 1, 22050, 16), data}), "two fmt"},
        {"two data chunks", Riff({Fmt(1, 1, 22050, 16), data, data}), "two data"},
        {"extensible with a foreign GUID", Riff({FmtExtensible(1, 1, 22050, 16, false), data}), "extensible"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseWav(c.file, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Wav, DamagedHeadersNeverReadOutsideTheFile) {
    Bytes samples;
    // The values run from -16000 to 63 * 511 - 16000 = 16193, so they fit in 16 bits.
    for (int i = 0; i < 64; ++i) Put(samples, static_cast<uint16_t>(i * 511 - 16000), 2);
    const Bytes full = Riff({Chunk("LIST", {9, 9, 9}), Fmt(1, 2, 22050, 16), Chunk("data", samples)});
    ASSERT_TRUE(ParseWav(full));

    // Every cut through a chunk leaves a chunk that claims more than the file holds.
    for (size_t n = 0; n < full.size(); ++n) {
        std::string error;
        // The RIFF size still states the full length in each prefix. Which reason is given depends
        // on where the cut falls, so only its presence is checked.
        EXPECT_FALSE(ParseWav(std::span<const uint8_t>(full.data(), n), &error)) << "prefix " << n;
        EXPECT_FALSE(error.empty()) << "prefix " << n;
    }
    // Any header byte set to an extreme gives a clean answer either way (the sanitizer build
    // checks that nothing outside the buffer is read).
    for (size_t i = 0; i < 64; ++i)
        for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}}) {
            // The headers take 56 bytes, so the 64 positions also cover the first 8 sample bytes,
            // where a changed value may still parse.
            Bytes damaged = full;
            damaged[i] = v;
            std::string error;
            auto pcm = ParseWav(damaged, &error);
            if (!pcm) {
                EXPECT_FALSE(error.empty()) << "byte " << i;
                continue;
            }
            EXPECT_TRUE(pcm->channels == 1 || pcm->channels == 2) << "byte " << i;
            EXPECT_EQ(pcm->samples.size() % static_cast<size_t>(pcm->channels), 0u) << "byte " << i;
            // A sample takes at least one byte in the file, so more samples than bytes would mean
            // that a damaged size had been believed.
            EXPECT_LE(pcm->samples.size(), damaged.size()) << "byte " << i;
        }
}

TEST(Wav, EncodedClipsReadBackExactly) {
    const PcmAudio clips[] = {
        {22050, 1, {0, 1, -1, 32767, -32768, 12345}},
        {44100, 2, {100, -100, 200, -200}},
    };
    for (const PcmAudio& pcm : clips) {
        Bytes file = EncodeWav(pcm);
        // The header is 12 bytes of RIFF, 24 of fmt and 8 of data tag and size. The six samples of
        // the first clip make 44 + 12 = 56 bytes.
        EXPECT_EQ(file.size(), 44 + pcm.samples.size() * 2);
        std::string error;
        auto back = ParseWav(file, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->sampleRate, pcm.sampleRate);
        EXPECT_EQ(back->channels, pcm.channels);
        EXPECT_EQ(back->samples, pcm.samples);
        // Length is counted in frames: the four stereo samples are two frames.
        EXPECT_DOUBLE_EQ(back->Seconds(),
                         static_cast<double>(pcm.samples.size() / pcm.channels) / pcm.sampleRate);
    }
}

}  // namespace
}  // namespace qb
