#include "audio/audio_effects.h"

#include <gtest/gtest.h>

#include <functional>

#include "hud/hud_fixture.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

// The player as a level scene holds it: two sources on child objects.
constexpr const char* SCENE = R"({"objects": [
    {"name": "Audio",
     "components": [{"type": "AudioEffects", "audioSources": ["Audio/Channel0", "Audio/Channel1"]}],
     "children": [
        {"name": "Channel0", "components": [{"type": "AudioSource"}]},
        {"name": "Channel1", "components": [{"type": "AudioSource"}]}]}
]})";

using Heard = std::vector<std::string>;

// fx and rec are plain pointers into what the harness runs. fx is good only while its scene's
// player lives, so a test that loads another scene asks AudioEffects::Instance() again.
class Effects : public testing::Test {
protected:
    void SetUp() override {
        h.LoadSceneJson(SCENE);
        fx = AudioEffects::Instance();
        ASSERT_NE(fx, nullptr) << "the scene's player did not become the instance";
        rec = AudioSystem::Of(h.GetEngine()).Recorder();
        ASSERT_NE(rec, nullptr);
    }

    // Wants both sources alive. The test that destroys one therefore reads the recorder directly
    // and not through Log().
    AudioSource& Source(int i) const { return *fx->audioSources.at(static_cast<size_t>(i)); }

    /// Everything heard so far, as "play Sounds/coin @1" and "stop Sounds/collect1 @1".
    Heard Log() const {
        Heard out;
        for (const AudioEvent& e : rec->Events()) {
            // An event from a source that is neither of the two is kept with a question mark, so
            // it fails the comparison instead of vanishing from the log.
            std::string where = e.source == Source(0).Id() ? "0" : e.source == Source(1).Id() ? "1" : "?";
            out.push_back((e.kind == AudioEvent::Kind::Play ? "play " : "stop ") + e.clip + " @" + where);
        }
        return out;
    }
    /// Steps until `seconds` of game time have passed.
    void Wait(double seconds) {
        // The small allowance keeps rounding in the summed frame times from costing one frame
        // more. With 0 seconds the condition already holds at the start.
        double until = Time::Now() + seconds - 1e-6;
        // Game time stands still at time scale 0, so the step count is bounded.
        h.StepUntil([&] { return Time::Now() >= until; }, 100000);
    }

    test::Harness h;
    AudioEffects* fx = nullptr;
    NullAudioBackend* rec = nullptr;
};

// One effect, the clip it must play and the index of the source it must play on.
struct EffectCase {
    const char* name;
    std::function<void(AudioEffects&)> play;
    const char* clip;
    int source;
};

TEST_F(Effects, EachEffectPlaysItsClipOnItsSource) {
    const EffectCase cases[] = {
        {"Build", [](AudioEffects& a) { a.Build(); }, "Sounds/build0", 0},
        {"Collect", [](AudioEffects& a) { a.Collect(); }, "Sounds/collect1", 1},
        {"Coin", [](AudioEffects& a) { a.Coin(); }, "Sounds/coin", 1},
        {"Drop", [](AudioEffects& a) { a.Drop(); }, "Sounds/drop", 1},
        {"Punch", [](AudioEffects& a) { a.Punch(); }, "Sounds/punch", 1},
        {"Firework", [](AudioEffects& a) { a.Firework(); }, "Sounds/Firework", 0},
        {"Tap", [](AudioEffects& a) { a.Tap(); }, "Sounds/Tap", 0},
        {"Jump", [](AudioEffects& a) { a.Jump(); }, "Sounds/bounce", 0},
        {"Land", [](AudioEffects& a) { a.Land(); }, "Sounds/drop", 1},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        h.Step(180);  // whatever the last case played, a jump's fall included, has ended
        // Cleared only after the wait, so that Log() holds this case's events and nothing else.
        rec->ClearEvents();
        // Landing clears this flag and a second landing is silent, so it is set again for each
        // case.
        fx->fallEnabled = true;
        fx->buildIndex = 0;
        c.play(*fx);
        // The whole log is compared, so a second clip or a stop of some earlier sound would fail
        // too.
        EXPECT_EQ(Log(), Heard{std::string("play ") + c.clip + " @" + std::to_string(c.source)});
        EXPECT_TRUE(Source(c.source).IsPlaying());
        ASSERT_TRUE(Source(c.source).Clip());
        EXPECT_EQ(Source(c.source).Clip()->Path(), c.clip);
        // With two sources, 1 - source is the other one: 0 gives 1 and 1 gives 0.
        EXPECT_FALSE(Source(1 - c.source).IsPlaying());
    }
}

// A starting build index, the clips heard from six builds in a row, and the index left afterwards.
// From 3 the builds play 3, 4, 0, 1, 2, 3 and leave 4.
struct CycleCase {
    int startIndex;
    Heard clips;
    int nextIndex;
};

// From 7 the first of the six builds has no clip and records no play, and the index goes back to
// 0; the other five play build0 to build4, and the index wraps to 0 again.
TEST_F(Effects, BuildsCycleThroughTheFiveBuildClips) {
    const CycleCase cases[] = {
        {0, {"build0", "build1", "build2", "build3", "build4", "build0"}, 1},
        {3, {"build3", "build4", "build0", "build1", "build2", "build3"}, 4},
        // A scene may hold any number; it comes back into the cycle after one (missing) clip.
        {7, {"build0", "build1", "build2", "build3", "build4"}, 0},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.startIndex);
        rec->ClearEvents();
        fx->buildIndex = c.startIndex;
        test::LogCapture quiet;
        for (int piece = 0; piece < 6; ++piece) {
            fx->Build();
            h.Step(6);  // a piece every 0.1 s, faster than a clip lasts
        }
        Heard played;
        for (const AudioEvent& e : rec->Events()) {
            EXPECT_EQ(e.source, Source(0).Id());
            // Pieces come faster than the clips end, so stops are recorded between the plays and
            // are skipped here. The clip's folder is cut off, leaving "build0" of "Sounds/build0".
            if (e.kind == AudioEvent::Kind::Play) played.push_back(e.clip.substr(e.clip.find('/') + 1));
        }
        EXPECT_EQ(played, c.clips);
        EXPECT_EQ(fx->buildIndex, c.nextIndex);
        h.Step(60);
    }
}

// One effect to start and the game time to let pass before the next; 0 starts the next without a
// wait.
struct Beat {
    std::function<void(AudioEffects&)> act;
    double secondsAfter;
};

// Effects played in order and the exact log they must leave, stops included.
struct SequenceCase {
    const char* name;
    std::vector<Beat> beats;
    Heard heard;
};

// A source holds one sound at a time: starting another records a stop of the first and then the
// new play. A sound that runs out by itself records no stop, which is how the case of a coin 0.5 s
// after the collect sound differs from the one 0.05 s after it.
TEST_F(Effects, EffectsOnTheSameSourceCutEachOtherAndOnTheOtherSourceDoNot) {
    auto collect = [](AudioEffects& a) { a.Collect(); };
    auto coin = [](AudioEffects& a) { a.Coin(); };
    auto build = [](AudioEffects& a) { a.Build(); };
    auto tap = [](AudioEffects& a) { a.Tap(); };
    auto firework = [](AudioEffects& a) { a.Firework(); };
    const SequenceCase cases[] = {
        {"a coin during the collect sound",
         {{collect, 0.05}, {coin, 0}},
         {"play Sounds/collect1 @1", "stop Sounds/collect1 @1", "play Sounds/coin @1"}},
        {"a build during the collect sound, then a coin",
         {{collect, 0.05}, {build, 0}, {coin, 0}},
         {"play Sounds/collect1 @1", "play Sounds/build0 @0", "stop Sounds/collect1 @1",
          "play Sounds/coin @1"}},
        {"a coin after the collect sound ended",
         {{collect, 0.5}, {coin, 0}},
         {"play Sounds/collect1 @1", "play Sounds/coin @1"}},
        {"a tap during the fireworks",
         {{firework, 0.2}, {tap, 0}},
         {"play Sounds/Firework @0", "stop Sounds/Firework @0", "play Sounds/Tap @0"}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two seconds let the last case's sounds run out; one still playing would be cut by the
        // first beat and add a stop to this case's log.
        h.Step(120);
        rec->ClearEvents();
        // Each build moves the index on, and the expected log names build0.
        fx->buildIndex = 0;
        for (const Beat& b : c.beats) {
            b.act(*fx);
            Wait(b.secondsAfter);
        }
        EXPECT_EQ(Log(), c.heard);
    }
}

// A landing sounds and clears fallEnabled; from then on neither a further landing nor a jump's
// fall is heard. Each jump brings its own fall 1.25 s later: jumps at 0 and 0.5 s fall at 1.25 and
// 1.75 s, and the second fall cuts the first. Drop plays the same clip as a landing but leaves the
// flag alone, so the landing after it still sounds.
TEST_F(Effects, TheFallSoundOnlyBeforeTheFirstLanding) {
    auto land = [](AudioEffects& a) { a.Land(); };
    auto jump = [](AudioEffects& a) { a.Jump(); };
    auto drop = [](AudioEffects& a) { a.Drop(); };
    const SequenceCase cases[] = {
        {"land twice", {{land, 0.5}, {land, 2}}, {"play Sounds/drop @1"}},
        {"jump", {{jump, 2}}, {"play Sounds/bounce @0", "play Sounds/fall @1"}},
        {"jump after landing", {{land, 0.5}, {jump, 2}}, {"play Sounds/drop @1", "play Sounds/bounce @0"}},
        {"landing during the jump",
         {{jump, 0.5}, {land, 2}},
         {"play Sounds/bounce @0", "play Sounds/drop @1"}},
        {"landing while the fall sounds",
         {{jump, 1.5}, {land, 1}},
         {"play Sounds/bounce @0", "play Sounds/fall @1", "stop Sounds/fall @1", "play Sounds/drop @1"}},
        {"two jumps, two falls",
         {{jump, 0.5}, {jump, 2}},
         {"play Sounds/bounce @0", "play Sounds/bounce @0", "play Sounds/fall @1", "stop Sounds/fall @1",
          "play Sounds/fall @1"}},
        {"Drop is not a landing",
         {{drop, 0.5}, {land, 0.5}, {drop, 0.5}},
         {"play Sounds/drop @1", "play Sounds/drop @1", "play Sounds/drop @1"}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        h.Step(120);
        rec->ClearEvents();
        // Most cases land, which would leave the next one without its landing and fall sounds.
        fx->fallEnabled = true;
        for (const Beat& b : c.beats) {
            b.act(*fx);
            Wait(b.secondsAfter);
        }
        EXPECT_EQ(Log(), c.heard);
    }
    // The last case landed, and the Drop after that landing did not set the flag again.
    EXPECT_FALSE(fx->fallEnabled);
}

// Frames after a jump at which the fall must still be absent and must have come; -1 means it never
// comes at this time scale.
struct FallTimingCase {
    float timeScale;
    int framesWithoutFall;
    int framesWithFall;
};

// At full speed 74 frames are 1.233 s and 76 are 1.267 s, either side of 1.25. At half speed a
// frame is worth 1/120 s, so the counts double to 148 and 152. At scale 0 no game time passes, and
// 600 frames bring no fall.
TEST_F(Effects, TheFallComesAfterOnePointTwoFiveSecondsOfGameTime) {
    const FallTimingCase cases[] = {{1.0f, 74, 76}, {0.5f, 148, 152}, {0.0f, 600, -1}};
    for (const FallTimingCase& c : cases) {
        SCOPED_TRACE(c.timeScale);
        rec->ClearEvents();
        fx->fallEnabled = true;
        Time::SetTimeScale(c.timeScale);
        fx->Jump();
        h.Step(c.framesWithoutFall);
        EXPECT_EQ(Log(), Heard{"play Sounds/bounce @0"});
        if (c.framesWithFall > 0) {
            // Steps only the frames still missing, 2 at full speed and 4 at half speed.
            h.Step(c.framesWithFall - c.framesWithoutFall);
            ASSERT_EQ(Log(), (Heard{"play Sounds/bounce @0", "play Sounds/fall @1"}));
            double waited = rec->Events()[1].time - rec->Events()[0].time;
            EXPECT_GE(waited, 1.25 - 1e-4);
            // The fall may be late by less than one frame, which is worth timeScale / 60 seconds
            // of game time.
            EXPECT_LT(waited, 1.25 + c.timeScale / 60.0 + 1e-4);
            EXPECT_GT(rec->Events()[1].frame, rec->Events()[0].frame);
        }
        // The time scale is shared by the whole engine, so it goes back to 1 before the pause. A
        // fall held up at scale 0 then comes and ends within the 200 frames.
        Time::SetTimeScale(1);
        h.Step(200);
    }
}

// The scene is replaced half a second into the jump, and the two seconds stepped afterwards go
// well past the moment the fall was due.
TEST_F(Effects, AJumpEndsWithItsScene) {
    fx->Jump();
    h.Step(30);
    h.LoadSceneJson(R"({"objects": [{"name": "Empty"}]})", "Empty");
    EXPECT_EQ(AudioEffects::Instance(), nullptr);
    h.Step(120);
    for (const AudioEvent& e : rec->Events()) EXPECT_NE(e.clip, "Sounds/fall");
}

TEST_F(Effects, ABadSourceIndexIsReportedAndSilent) {
    // The two indices just outside the valid 0 and 1. The log capture is made anew for each, so
    // one error is counted per call.
    for (int index : {-1, 2}) {
        test::LogCapture log;
        fx->PlayEffect("Sounds/coin", index);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("no audio source " + std::to_string(index)), std::string::npos);
    }
    Destroy(Source(1).GetGameObject());
    // The destroyed object is gone only after a step.
    h.Step();
    test::LogCapture log;
    fx->Coin();
    EXPECT_EQ(log.Errors().size(), 1u) << "a destroyed source reads as missing";
    EXPECT_TRUE(rec->Events().empty());
}

// A way to bring a second player into the running scene; returns the object that must disappear.
struct SecondPlayerCase {
    const char* name;
    std::function<GameObject&(test::Harness&)> create;
};

TEST_F(Effects, ASecondPlayerRemovesItsOwnObjectAndLeavesTheFirst) {
    const SecondPlayerCase cases[] = {
        {"a copy of the player's object",
         [](test::Harness& h) -> GameObject& { return Instantiate(h.Find("Audio")); }},
        {"a player added to another object",
         [](test::Harness& h) -> GameObject& {
             GameObject& o = h.GetEngine().CreateObject("Other");
             auto& source =
                 h.GetEngine().CreateObject("Channel", &o.GetTransform()).AddComponent<AudioSource>();
             auto& second = o.AddComponent<AudioEffects>();
             second.audioSources = {&source, &source};
             return o;
         }},
        {"a player woken with a batch of new objects, as prefab instances are",
         [](test::Harness& h) -> GameObject& {
             // The player is woken at the commit, together with its batch, and not when it is
             // added.
             h.GetEngine().BeginStaging();
             GameObject& o = h.GetEngine().CreateObject("Staged");
             o.AddComponent<AudioEffects>();
             h.GetEngine().CommitStaging();
             return o;
         }},
    };
    // Index 2 and a landing already made differ from a new player's state, so a reset or a
    // takeover by the second player would show in the checks below.
    fx->buildIndex = 2;
    fx->Land();
    GameObject& first = h.Find("Audio");
    for (const SecondPlayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec->ClearEvents();
        GameObject& created = c.create(h);
        // Kept now because the reference is dead after the step; the id can still be looked up
        // then.
        SlotId second = created.Id();
        // The object is hidden from look-ups at once but destroyed only in the step, so its name
        // can still be read here. The copy must go by a name other than "Audio", or this would
        // find the first player.
        EXPECT_EQ(h.GetEngine().Find(created.Name()), nullptr) << "already out of look-ups";
        h.Step();
        EXPECT_EQ(h.GetEngine().GetObject(second), nullptr);
        EXPECT_EQ(AudioEffects::Instance(), fx);
        EXPECT_EQ(h.GetEngine().Find("Audio"), &first);
        EXPECT_EQ(fx->buildIndex, 2);
        EXPECT_FALSE(fx->fallEnabled);
        ASSERT_TRUE(fx->audioSources[0] && fx->audioSources[1]);
        EXPECT_TRUE(rec->Events().empty());
    }
    // The first player still has its sources and goes on from index 2.
    fx->Build();
    EXPECT_EQ(Log(), Heard{"play Sounds/build2 @0"});
}

TEST_F(Effects, TheNextScenesPlayerTakesOver) {
    const SlotId old = fx->Id();
    h.LoadSceneJson(SCENE, "Next");
    // The instance is the player of the scene now loaded, and its effects sound on that scene's sources.
    AudioEffects* next = h.Find("Audio").GetComponent<AudioEffects>();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->Id(), old) << "the scene's own player, not the last one's";
    EXPECT_EQ(AudioEffects::Instance(), next);
    EXPECT_TRUE(next->fallEnabled);
    int players = 0;
    for (GameObject* root : h.GetEngine().RootObjects())
        players += root->GetComponent<AudioEffects>() != nullptr;
    EXPECT_EQ(players, 1) << "the last scene's player went with its scene";
    const size_t heard = rec->Events().size();
    AudioEffects::Instance()->Build();
    ASSERT_EQ(rec->Events().size(), heard + 1);
    EXPECT_EQ(rec->Events().back().clip, "Sounds/build0");
    EXPECT_EQ(rec->Events().back().source, h.Find("Audio/Channel0").GetComponent<AudioSource>()->Id());
}

TEST_F(Effects, APlayerKeptAcrossLoadsRemovesTheNextScenesPlayer) {
    DontDestroyOnLoad(h.Find("Audio"));
    h.LoadSceneJson(SCENE, "Next");
    // Lets the removal of the new scene's player finish before the players are counted.
    h.Step();
    EXPECT_EQ(AudioEffects::Instance(), fx);
    // Players sit on root objects in these scenes, so only the roots are looked at; each
    // comparison adds 0 or 1.
    int players = 0;
    for (GameObject* root : h.GetEngine().RootObjects())
        players += root->GetComponent<AudioEffects>() != nullptr;
    EXPECT_EQ(players, 1);
}

// The sound setting, switched by the start screen's toggle in a level opened through the game manager.
class SoundSetting : public testing::Test, public test::HudGame {
protected:
    void SetUp() override {
        OpenLevel(2);
        fx = AudioEffects::Instance();
        ASSERT_NE(fx, nullptr);
        rec = AudioSystem::Of(h.GetEngine()).Recorder();
    }
    bool Playing(int source) const { return fx->audioSources.at(static_cast<size_t>(source))->IsPlaying(); }
    /// The toggle pressed and released: its click (and tap sound) happens in the second frame.
    void ToggleSound() {
        test::PressElement(h, "HUD/Start/MenuButtons/Sounds");
        test::ReleaseFinger(h);
    }
    AudioEffects* fx = nullptr;
    NullAudioBackend* rec = nullptr;
};

TEST_F(SoundSetting, SwitchingSoundOffStopsWhatPlaysAndSilencesEveryEffectUntilItIsOnAgain) {
    fx->Firework();  // 1 s on source 0
    fx->Coin();      // 0.37 s on source 1
    ToggleSound();
    ASSERT_TRUE(Gm().disableSounds);
    EXPECT_FALSE(Playing(0)) << "the fireworks, cut by the toggle's own tap, which stops too";
    EXPECT_FALSE(Playing(1)) << "the coin sound, two frames into its 0.37 s";
    // Heard() is the level fixture's function here, not the alias above; it lists the clips
    // played, without stops or sources.
    const std::vector<std::string> before = Heard();
    EXPECT_EQ(before.back(), "Sounds/Tap") << "the click that switched sound off still taps";

    // Calls each effect once while sound is off. Build and Land must still change the player's
    // state, which is checked after the wait.
    fx->Build();
    fx->Collect();
    fx->Coin();
    fx->Drop();
    fx->Punch();
    fx->Firework();
    fx->Tap();
    fx->Land();
    fx->Jump();
    // Another button's click would normally tap, so the silence is tried through the interface as
    // well.
    test::TapElement(h, "HUD/Start/MenuButtons/Vibrations");
    WaitSeconds(2);  // the jump's fall included
    EXPECT_EQ(Heard(), before) << "nothing starts while sound is off";
    EXPECT_FALSE(Playing(0) || Playing(1));
    EXPECT_EQ(fx->buildIndex, 1) << "the build cycle goes on unheard";
    EXPECT_FALSE(fx->fallEnabled);

    ToggleSound();
    ASSERT_FALSE(Gm().disableSounds);
    fx->Coin();
    EXPECT_TRUE(Playing(1));
    EXPECT_EQ(Heard().back(), "Sounds/coin");
}

// No landing happens here, so fallEnabled stays set and only the sound setting can silence the
// fall, due 1.25 s after the jump. The tap is heard because it starts before the click switches
// sound off.
TEST_F(SoundSetting, AJumpBegunWithSoundOnFallsSilentOnceItIsOff) {
    fx->Jump();
    ToggleSound();
    WaitSeconds(2);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Sounds/bounce", "Sounds/Tap"}));
    EXPECT_FALSE(Playing(0) || Playing(1));
}

TEST_F(SoundSetting, ASettingChangedOutsideTheToggleStopsTheSoundsByTheNextFrame) {
    fx->Coin();
    Gm().disableSounds = true;  // as a save loaded with sound off leaves it
    // Nothing tells the player of the change, so the running sound stops during this frame; an
    // effect started afterwards is silent without a further step.
    h.Step();
    EXPECT_FALSE(Playing(1));
    fx->Coin();
    EXPECT_FALSE(Playing(1));
}

}  // namespace
}  // namespace qb
