/*
 * Checks that sounds are found by resource path, decoded, and remembered per engine. The fixture
 * writes WAV files into a temporary resource directory and runs an engine over it, and the tests
 * compare the loaded clips and the log lines. Loading takes no engine argument, so which engine is
 * current decides which files are read. A final test loads the game's own sounds and checks their
 * length, loudness and ends.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "support/harness.h"

namespace qb {
namespace {

/// An engine whose resource directory holds only the files a test writes.
class ClipFiles : public testing::Test {
protected:
    // Config uses dir_ and creates folders in it while engine_ is still being built. That works
    // because dir_ is declared first and is therefore already constructed; swapping the two
    // members would break it.
    ClipFiles() : engine_(Config()) {}

    EngineConfig Config() {
        EngineConfig c;
        c.resourceDir = dir_.Path() / "resources";
        c.device.dataDir = dir_.Path() / "data";
        std::filesystem::create_directories(c.resourceDir / "Sounds");
        return c;
    }
    // The folder must already exist, as a stream does not create one; Config makes Sounds. Binary
    // mode keeps the bytes from being altered as line endings, and the stream closes on return, so
    // a later load sees the whole file.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        std::ofstream out(engine_.ResourceDir() / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    test::TempDir dir_;
    Engine engine_;
};

struct LoadCase {
    const char* path;
    bool loads;
    LogLevel logged;  // what a failure logs; unused when the clip loads
    const char* mentions;
};

// A path with no usable file logs a warning, while a file that exists but cannot be decoded logs
// an error.
TEST_F(ClipFiles, LoadsByResourcePathAndGivesNothingForMissingOrMalformedFiles) {
    // 8000 samples at 16000 per second, one channel, give the 0.5 s length expected below.
    PcmAudio tone{16000, 1, std::vector<int16_t>(8000, 1200)};
    Write("Sounds/tone.wav", EncodeWav(tone));
    Write("Sounds/garbage.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'});
    Write("Sounds/empty.wav", {});
    // A directory with a sound's file name must count as missing, not as a broken file.
    std::filesystem::create_directories(engine_.ResourceDir() / "Sounds/folder.wav");

    // The path starting with ".." would lead back to the real tone.wav on disk, since the resource
    // directory is itself called resources, yet it must be refused.
    const LoadCase cases[] = {
        {"Sounds/tone", true, LogLevel::Info, ""},
        {"Sounds/missing", false, LogLevel::Warning, "Sounds/missing"},
        {"Sounds/garbage", false, LogLevel::Error, "garbage.wav: not a RIFF WAVE file"},
        {"Sounds/empty", false, LogLevel::Error, "empty.wav"},
        {"Sounds/folder", false, LogLevel::Warning, "Sounds/folder"},
        {"../resources/Sounds/tone", false, LogLevel::Warning, "../resources/Sounds/tone"},
        {"", false, LogLevel::Warning, "no sound named"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::pair<LogLevel, std::string>> lines;
        // The sink writes to a vector local to this pass, so the previous one is put back before
        // the checks and before the vector goes away.
        auto previous = Log::SetSink([&](LogLevel l, std::string_view line) { lines.emplace_back(l, line); });
        AudioClipPtr clip = AudioClip::Load(c.path);
        AudioClipPtr again = AudioClip::Load(c.path);
        Log::SetSink(previous);

        EXPECT_EQ(clip == nullptr, !c.loads);
        // For failing paths both results are null, so this says little there; it is the single log
        // line checked below that shows a failure is remembered too.
        EXPECT_EQ(again, clip) << "a path is read once";
        if (c.loads) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(clip->Path(), c.path);
            EXPECT_EQ(clip->SampleRate(), 16000);
            EXPECT_EQ(clip->Channels(), 1);
            EXPECT_DOUBLE_EQ(clip->Length(), 0.5);
            EXPECT_EQ(clip->Pcm().samples, tone.samples);
        } else {
            ASSERT_EQ(lines.size(), 1u) << "one line per path, not one per load";
            EXPECT_EQ(lines[0].first, c.logged);
            EXPECT_NE(lines[0].second.find(c.mentions), std::string::npos) << lines[0].second;
        }
    }
}

// The same path means a different file for each engine: a valid tone in the outer one, junk in the
// inner.
TEST_F(ClipFiles, EachEngineReadsItsOwnFiles) {
    Write("Sounds/tone.wav", EncodeWav({8000, 1, {1, 2, 3, 4}}));
    AudioClipPtr first = AudioClip::Load("Sounds/tone");
    ASSERT_TRUE(first);
    {
        test::TempDir other;
        std::filesystem::create_directories(other.Path() / "Sounds");
        std::ofstream(other.Path() / "Sounds/tone.wav", std::ios::binary) << "junk";
        EngineConfig c;
        c.resourceDir = other.Path();
        c.device.dataDir = other.Path();
        // Destroyed at the end of this block, after which loads go to the fixture's engine again
        // and return the very clip it had read before.
        Engine inner(c);
        test::LogCapture quiet;
        EXPECT_FALSE(AudioClip::Load("Sounds/tone")) << "the newer engine's resources count";
    }
    EXPECT_EQ(AudioClip::Load("Sounds/tone"), first);
    EXPECT_NE(AudioClip::FromWav("x", EncodeWav({8000, 1, {1}}))->Serial(), first->Serial());
}

// The clips the build synthesizes: every path the game plays, each a short clean blip of its own.
TEST(GeneratedSounds, EveryGamePathIsAShortDistinctClip) {
    test::Harness h;
    const char* paths[] = {"Sounds/build0", "Sounds/build1",   "Sounds/build2", "Sounds/build3",
                           "Sounds/build4", "Sounds/collect1", "Sounds/coin",   "Sounds/drop",
                           "Sounds/punch",  "Sounds/Firework", "Sounds/Tap",    "Sounds/bounce",
                           "Sounds/fall"};
    // Holds whole sample vectors, so only clips with identical samples count as duplicates; near
    // copies pass.
    std::set<std::vector<int16_t>> seen;
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        AudioClipPtr clip = AudioClip::Load(path);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_GT(clip->Length(), 0.03);
        EXPECT_LT(clip->Length(), 1.5);
        const auto& s = clip->Pcm().samples;
        int peak = 0;
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        for (int16_t v : s) peak = std::max(peak, std::abs(int{v}));
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32000) << "not clipped";
        // Starting and ending near zero: no click at either end.
        EXPECT_LT(std::abs(int{s.front()}), 300);
        EXPECT_LT(std::abs(int{s.back()}), 300);
        EXPECT_TRUE(seen.insert(s).second) << "sounds like another clip";
    }
}

}  // namespace
}  // namespace qb
