#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "support/harness.h"

namespace qb {
namespace {

using Kind = AudioEvent::Kind;

/// A clip of constant tone lasting `seconds` at 1000 frames a second.
AudioClipPtr Tone(const std::string& path, double seconds) {
    // With one channel a sample is a frame, so 0.25 seconds gives 250 samples. The cast drops any
    // fraction of a frame.
    PcmAudio pcm{1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 4000)};
    return std::make_shared<const AudioClip>(path, std::move(pcm));
}

class Sources : public testing::Test {
protected:
    // h_ is declared before rec_ and so is built first; swapping the two members would bind the
    // reference through an engine that does not exist yet.
    Sources() : rec_(*AudioSystem::Of(h_.GetEngine()).Recorder()) {}

    AudioSource& MakeSource(const std::string& name) {
        return h_.GetEngine().CreateObject(name).AddComponent<AudioSource>();
    }
    /// What the back end heard, as (kind, clip) pairs for one source.
    std::vector<std::pair<Kind, std::string>> Heard(const AudioSource& s) const {
        std::vector<std::pair<Kind, std::string>> out;
        // Filtering by id keeps the order of events, so a cut must show up before the start that
        // caused it.
        for (const AudioEvent& e : rec_.Events())
            if (e.source == s.Id()) out.emplace_back(e.kind, e.clip);
        return out;
    }

    test::Harness h_;
    NullAudioBackend& rec_;
};

TEST_F(Sources, HeadlessEnginesStartWithTheRecordingBackEnd) {
    EXPECT_NE(AudioSystem::Of(h_.GetEngine()).Recorder(), nullptr);
    EXPECT_EQ(&AudioSystem::Of(h_.GetEngine()), h_.GetEngine().GetSystem<AudioSystem>()) << "one per engine";
}

TEST_F(Sources, StartingAClipCutsTheOneTheSourcePlayed) {
    AudioSource& s = MakeSource("Speaker");
    AudioClipPtr a = Tone("A", 1.0), b = Tone("B", 1.0);
    s.SetClip(a);
    s.Play();
    h_.Step(30);
    s.Play();  // the same clip again restarts it
    h_.Step(30);
    s.SetClip(b);
    EXPECT_FALSE(s.IsPlaying()) << "a new clip stops the old one";
    s.Play();
    // The second Play gives the first Stop, and SetClip(b) gives the second. At 60 steps a second
    // the restart comes at 0.5 s and the new clip at 1.0 s. Had the restart not begun the clip
    // afresh, the 1 s tone would be at its end there.
    EXPECT_EQ(
        Heard(s),
        (std::vector<std::pair<Kind, std::string>>{
            {Kind::Play, "A"}, {Kind::Stop, "A"}, {Kind::Play, "A"}, {Kind::Stop, "A"}, {Kind::Play, "B"}}));
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.Clip(), b);
}

TEST_F(Sources, TwoSourcesSoundTogether) {
    AudioSource& one = MakeSource("One");
    AudioSource& two = MakeSource("Two");
    one.SetClip(Tone("A", 1.0));
    two.SetClip(Tone("B", 1.0));
    one.Play();
    two.Play();
    EXPECT_TRUE(one.IsPlaying());
    EXPECT_TRUE(two.IsPlaying());
    // Two events in all means two starts and no Stop: neither source cut the other.
    EXPECT_EQ(rec_.Events().size(), 2u);
    EXPECT_EQ(Heard(one), (std::vector<std::pair<Kind, std::string>>{{Kind::Play, "A"}}));
}

struct EndCase {
    const char* name;
    float timeScale;
};

TEST_F(Sources, AClipEndsAfterItsLengthOfRealTimeWhateverTheTimeScale) {
    const EndCase cases[] = {{"normal time", 1.0f}, {"slow motion", 0.25f}, {"paused game", 0.0f}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource& s = MakeSource(c.name);
        s.SetClip(Tone("quarter", 0.25));
        Time::SetTimeScale(c.timeScale);
        s.Play();
        h_.Step(14);  // 0.233 s
        EXPECT_TRUE(s.IsPlaying());
        // Sixteen steps make 0.267 s, just past the clip's 0.25 s. In slow motion only 0.067 s of
        // game time has gone by, so an end measured in game time would fail here.
        h_.Step(2);
        EXPECT_FALSE(s.IsPlaying());
        s.Stop();
        EXPECT_EQ(Heard(s), (std::vector<std::pair<Kind, std::string>>{{Kind::Play, "quarter"}}))
            << "an ending and a stop after it are not a cut";
        // Puts normal speed back, so the paused case does not leave its scale of 0 behind.
        Time::SetTimeScale(1);
    }
}

struct SilenceCase {
    const char* name;
    std::function<void(AudioSource&)> act;
};

TEST_F(Sources, StoppingDisablingAndDestroyingCutTheClip) {
    const SilenceCase cases[] = {
        {"Stop", [](AudioSource& s) { s.Stop(); }},
        {"disabled", [](AudioSource& s) { s.SetEnabled(false); }},
        {"object deactivated", [](AudioSource& s) { s.GetGameObject().SetActive(false); }},
        {"object destroyed", [](AudioSource& s) { Destroy(s.GetGameObject()); }},
    };
    for (const SilenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one recorder and look at fixed event positions, so each has to start
        // from an empty list.
        rec_.ClearEvents();
        AudioSource& s = MakeSource(c.name);
        // The id is taken now because the destroyed case leaves `s` dangling; after the act only
        // the id may be used.
        SlotId id = s.Id();
        s.SetClip(Tone("long", 5.0));
        s.Play();
        h_.Step();
        c.act(s);
        // A requested destruction is carried out at the end of a frame step, so this step is what
        // removes the object.
        h_.Step();
        ASSERT_EQ(rec_.Events().size(), 2u);
        EXPECT_EQ(rec_.Events()[1].kind, Kind::Stop);
        EXPECT_EQ(rec_.Events()[1].clip, "long");
        EXPECT_EQ(rec_.Events()[1].source, id);
        if (auto* alive = static_cast<AudioSource*>(h_.GetEngine().GetComponentById(id))) {
            EXPECT_FALSE(alive->IsPlaying());
        }
    }
}

TEST_F(Sources, SilentWithoutAClipOrWhileDisabled) {
    AudioSource& empty = MakeSource("Empty");
    empty.Play();
    AudioSource& off = MakeSource("Off");
    off.SetClip(Tone("A", 1.0));
    off.SetEnabled(false);
    off.Play();
    AudioSource& hidden = MakeSource("Hidden");
    hidden.SetClip(Tone("A", 1.0));
    hidden.GetGameObject().SetActive(false);
    hidden.Play();
    EXPECT_TRUE(rec_.Events().empty());
    EXPECT_FALSE(empty.IsPlaying() || off.IsPlaying() || hidden.IsPlaying());
}

TEST_F(Sources, RecordsVolumeGameTimeAndFrame) {
    AudioSource& s = MakeSource("Speaker");
    s.SetClip(Tone("A", 1.0));
    h_.Step(12);
    s.SetVolume(1.5f);
    // Volume is held between 0 and 1: 1.5 becomes 1, and -2 further down becomes 0.
    EXPECT_EQ(s.Volume(), 1.0f);
    s.Play();
    s.SetVolume(-2);
    EXPECT_EQ(s.Volume(), 0.0f);
    s.SetVolume(0.4f);
    s.Play();
    // The three events are the first Play, the Stop caused by playing again, and the second Play.
    ASSERT_EQ(rec_.Events().size(), 3u);
    const AudioEvent& first = rec_.Events()[0];
    EXPECT_EQ(first.volume, 1.0f);
    EXPECT_EQ(first.frame, 12);
    EXPECT_NEAR(first.time, 12.0 / 60.0, 1e-6);
    EXPECT_EQ(rec_.Events()[1].volume, 0.4f) << "the cut voice had followed the volume change";
    EXPECT_EQ(rec_.Events()[2].volume, 0.4f);
}

TEST_F(Sources, SceneFilesNameTheClipAndVolume) {
    h_.LoadSceneJson(R"({"objects": [
        {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "Sounds/coin", "volume": 0.25}]},
        {"name": "Loud", "components": [{"type": "AudioSource", "volume": 3}]}
    ]})");
    auto* s = h_.Find("Speaker").GetComponent<AudioSource>();
    ASSERT_TRUE(s && s->Clip());
    EXPECT_EQ(s->Clip()->Path(), "Sounds/coin");
    EXPECT_EQ(s->Clip(), AudioClip::Load("Sounds/coin")) << "shared with every other user of the path";
    // A volume of 3 in a scene file is clamped just as SetVolume clamps it.
    EXPECT_EQ(h_.Find("Loud").GetComponent<AudioSource>()->Volume(), 1.0f);
    s->Play();
    ASSERT_EQ(rec_.Events().size(), 1u);
    EXPECT_EQ(rec_.Events()[0].volume, 0.25f);
}

TEST_F(Sources, ACopyHasItsOwnVoice) {
    AudioSource& s = MakeSource("Speaker");
    s.SetClip(Tone("A", 1.0));
    s.Play();
    GameObject& copy = Instantiate(s.GetGameObject());
    auto* c = copy.GetComponent<AudioSource>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Clip(), s.Clip());
    // The copy shares the clip pointer but does not take over the playing state.
    EXPECT_FALSE(c->IsPlaying());
    c->Play();
    EXPECT_TRUE(s.IsPlaying()) << "the copy's clip does not cut the original";
    EXPECT_EQ(rec_.Events().size(), 2u);
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

TEST_F(Sources, KeepsOnlyTheLatestEventsButCountsEvery) {
    // The back end of a long headless run or of a desktop without a sound device: its memory stays flat.
    AudioSource& s = MakeSource("Speaker");
    s.SetClip(Tone("A", 1.0));
    constexpr int PLAYS = 3 * static_cast<int>(NullAudioBackend::RECENT);
    for (int i = 0; i < PLAYS; ++i) s.Play();  // each cuts the one before
    EXPECT_EQ(rec_.Events().size(), NullAudioBackend::RECENT);
    EXPECT_EQ(rec_.Plays(), PLAYS);
    EXPECT_EQ(rec_.Stops(), PLAYS - 1);
    EXPECT_EQ(rec_.Events().back().kind, Kind::Play);
    EXPECT_EQ(rec_.Events().front().kind, Kind::Stop) << "the oldest were dropped in order";
}

}  // namespace
}  // namespace qb
