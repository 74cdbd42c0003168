#include "platform/audio/openal_backend.h"

#include "platform/app/desktop_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "support/harness.h"

namespace qb {
namespace {

// Tests never reach a real sound card: the OpenAL library's own silent device stands in, so the
// OpenAL path runs on machines without audio. It must be chosen before the library first starts.
const bool silentDevice = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

AudioClipPtr Tone(double seconds) {
    PcmAudio pcm{8000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 3000)};
    return std::make_shared<const AudioClip>("tone", std::move(pcm));
}

bool WaitUntilQuiet(const AudioSource& s, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (s.IsPlaying()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(OpenAlOutput, WithoutADeviceTheGameKeepsTheSilentBackEnd) {
    ASSERT_TRUE(silentDevice);
    EXPECT_FALSE(OpenOpenAlBackend("no such device"));
    // What the desktop platform does when no device opens.
    test::Harness h({.audio = []() -> std::unique_ptr<AudioBackend> {
        if (auto device = OpenOpenAlBackend("no such device")) return device;
        return nullptr;
    }});
    AudioSystem& audio = AudioSystem::Of(h.GetEngine());
    ASSERT_NE(audio.Recorder(), nullptr) << "no back end means the silent one";
    auto& s = h.GetEngine().CreateObject("Speaker").AddComponent<AudioSource>();
    s.SetClip(Tone(0.5));
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(audio.Recorder()->Events().size(), 1u);
}

TEST(OpenAlOutput, PlaysCutsAndEndsOnTheDevice) {
    ASSERT_TRUE(silentDevice);
    test::Harness h({.audio = DesktopPlatform().audio});
    AudioSystem& audio = AudioSystem::Of(h.GetEngine());
    if (audio.Recorder()) GTEST_SKIP() << "this OpenAL library has no silent device";

    auto& s = h.GetEngine().CreateObject("Speaker").AddComponent<AudioSource>();
    auto& other = h.GetEngine().CreateObject("Other").AddComponent<AudioSource>();
    s.SetClip(Tone(5.0));
    s.Play();
    other.SetClip(Tone(5.0));
    other.Play();
    EXPECT_TRUE(s.IsPlaying());
    s.SetVolume(0.3f);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(other.IsPlaying()) << "stopping one source leaves the other";

    // A short clip replacing a long one ends on its own, in real time.
    s.SetClip(Tone(5.0));
    s.Play();
    s.SetClip(Tone(0.05));
    s.Play();
    EXPECT_TRUE(WaitUntilQuiet(s, std::chrono::milliseconds(2000))) << "the long clip was not cut";

    const SlotId otherId = other.Id();
    Destroy(other.GetGameObject());
    h.Step();
    EXPECT_FALSE(audio.Backend().IsPlaying(otherId, audio.Now())) << "a destroyed source's voice is released";
}

}  // namespace
}  // namespace qb
