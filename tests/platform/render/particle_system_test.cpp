/*
 * Drives a particle system through the harness's frames and compares its own state with what the
 * null back end recorded for the last frame. The shared scene holds one system with two bursts,
 * given out of order, and every timing follows from counting frames of 1/60 s. Calls such as Play,
 * Emit and Clear show in the particle count at once, whereas the record changes only with the next
 * step.
 */
#include "platform/render/particle_system.h"

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "render_fixture.h"

namespace qb {
namespace {

using test::RenderTest;

// Frames of 1/60 s: 30 frames are half a second of game time.
constexpr const char* FINISH_SCENE = R"({"objects": [{"name": "FinishLine", "children": [
    {"name": "Confetti", "position": [0, 3, 0], "components": [{"type": "ParticleSystem", "playOnAwake": false,
        "duration": 2, "loop": false, "startLifetime": 10, "burstTimes": [1, 0], "burstCounts": [30, 50],
        "material": "Material/Confetti"}]}]}]})";

class Particles : public RenderTest {
protected:
    // The material is added before the scene that names it is loaded.
    void SetUp() override {
        h_.AddResource("Material/Confetti.json", R"({"color": [1, 0.8, 0.2]})");
        h_.LoadSceneJson(FINISH_SCENE);
    }
    ParticleSystem& Confetti() { return *h_.Find("FinishLine/Confetti").GetComponent<ParticleSystem>(); }
};

TEST_F(Particles, ConfettiBurstsAtItsTimesThenEndsAfterItsDuration) {
    ParticleSystem& confetti = Confetti();
    EXPECT_EQ(confetti.Bursts(), (std::vector<ParticleSystem::Burst>{{0, 50}, {1, 30}})) << "sorted by time";
    h_.Step(10);
    EXPECT_FALSE(confetti.IsPlaying()) << "not played on awake";
    EXPECT_EQ(rec_.Particles(confetti), nullptr);

    confetti.Play();
    EXPECT_TRUE(confetti.IsPlaying());
    EXPECT_EQ(confetti.ParticleCount(), 50) << "the burst at 0 s comes at once";
    // 59 frames end just short of 1 s, and the next one reaches it, which pins the second burst to
    // its exact frame.
    h_.Step(59);
    EXPECT_EQ(confetti.ParticleCount(), 50);
    h_.Step(1);
    EXPECT_EQ(confetti.ParticleCount(), 80) << "the burst at 1 s";
    const ParticleDraw* drawn = rec_.Particles(confetti);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->playing);
    EXPECT_EQ(drawn->particleCount, 80);
    EXPECT_NEAR(drawn->playTime, 1.0f, 1e-4f);
    EXPECT_EQ(drawn->world.Translation(), (Vec3{0, 3, 0}));
    ASSERT_NE(drawn->material, nullptr);
    EXPECT_EQ(drawn->material->Path(), "Material/Confetti");

    // Frame 120 is the 2 s duration. The system stops playing but is still recorded, as its
    // particles live for 10 s.
    h_.Step(60);
    EXPECT_FALSE(confetti.IsPlaying()) << "two seconds without a loop";
    EXPECT_EQ(confetti.ParticleCount(), 80) << "the particles live on";
    EXPECT_FALSE(rec_.Particles(confetti)->playing);
    // Twelve seconds after the start, the bursts of 0 s and 1 s have passed their ends at 10 s and
    // 11 s.
    h_.Step(60 * 10);
    EXPECT_EQ(confetti.ParticleCount(), 0);
    EXPECT_EQ(rec_.Particles(confetti), nullptr) << "nothing left to show";
}

// A back end animates each particle from its batch's age and its own seed, so both are in the frame:
// the batches of the two bursts with their ages, and seeds that count on across bursts.
TEST_F(Particles, TheFrameCarriesEachBatchWithItsAgeAndSeeds) {
    ParticleSystem& confetti = Confetti();
    confetti.Play();
    // 75 frames are 1.25 s, so the burst at 0 s has that age and the one at 1 s is 0.25 s old.
    h_.Step(75);
    const ParticleDraw* drawn = rec_.Particles(confetti);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->lifetime, 10);
    ASSERT_EQ(drawn->batches.size(), 2u);
    EXPECT_NEAR(drawn->batches[0].age, 1.25f, 1e-3f);
    EXPECT_EQ(drawn->batches[0].count, 50);
    EXPECT_EQ(drawn->batches[0].firstSeed, 0u);
    EXPECT_NEAR(drawn->batches[1].age, 0.25f, 1e-3f);
    EXPECT_EQ(drawn->batches[1].count, 30);
    // The first batch uses seeds 0 to 49, so the second begins at 50 and ends at 79; the emitted
    // batch below continues at 80.
    EXPECT_EQ(drawn->batches[1].firstSeed, 50u);
    confetti.Emit(4);
    h_.Step(1);
    ASSERT_EQ(rec_.Particles(confetti)->batches.size(), 3u);
    EXPECT_EQ(rec_.Particles(confetti)->batches[2].firstSeed, 80u);
}

TEST_F(Particles, StopEndsTheEmissionAndPlayStartsAgain) {
    ParticleSystem& confetti = Confetti();
    confetti.Play();
    h_.Step(30);
    confetti.Play();  // a play while playing does not restart the cycle
    // Had the second Play restarted the cycle, another 50 particles would have come at once and
    // the burst of 30 only 60 frames later. The count of 80 rules out both.
    h_.Step(30);
    EXPECT_EQ(confetti.ParticleCount(), 80);
    confetti.Stop();
    EXPECT_FALSE(confetti.IsPlaying());
    h_.Step(120);
    EXPECT_EQ(confetti.ParticleCount(), 80) << "no burst after the stop";
    EXPECT_FALSE(rec_.Particles(confetti)->playing);

    confetti.Play();
    // The 80 old particles are still alive, and the new cycle's first burst adds 50.
    EXPECT_EQ(confetti.ParticleCount(), 130);
    confetti.Stop();
    // Stop alone leaves living particles in place; Clear is what removes them.
    confetti.Clear();
    EXPECT_EQ(confetti.ParticleCount(), 0);
    h_.Step();
    EXPECT_EQ(rec_.Particles(confetti), nullptr);
}

TEST_F(Particles, ALoopRepeatsItsBurstsEveryCycle) {
    ParticleSystem& confetti = Confetti();
    confetti.loop = true;
    // Shorter than the 2 s cycle, so that earlier bursts die while the loop goes on.
    confetti.startLifetime = 1.5f;
    confetti.Play();
    // Bursts at 0, 1, 2, 3 s (50, 30, 50, 30); at 3.25 s those of 2 and 3 s are alive.
    h_.Step(195);
    EXPECT_TRUE(confetti.IsPlaying());
    EXPECT_EQ(confetti.ParticleCount(), 80);
    // A long stall does not make it emit every missed cycle.
    h_.GetEngine().GetTime().time += 1000;
    // 1000 s is 500 whole cycles of 2 s, so the position in the cycle is the same as before and so
    // is the expected count. No step runs between the jump and this check.
    EXPECT_EQ(confetti.ParticleCount(), 80);
}

TEST_F(Particles, ItRunsOnGameTimeAndEmitsOnRequest) {
    ParticleSystem& confetti = Confetti();
    confetti.Play();
    Time::SetTimeScale(0);
    // Two seconds of frames at scale 0 add no game time, so the burst at 1 s is still a full 60
    // frames away afterwards.
    h_.Step(120);
    EXPECT_EQ(confetti.ParticleCount(), 50) << "a time scale of 0 holds it";
    EXPECT_TRUE(confetti.IsPlaying());
    Time::SetTimeScale(1);
    h_.Step(60);
    EXPECT_EQ(confetti.ParticleCount(), 80);

    confetti.Emit(5);
    EXPECT_EQ(confetti.ParticleCount(), 85);
    confetti.maxParticles = 90;
    // 85 plus 20 would be 105; only 5 of the request fit under the limit.
    confetti.Emit(20);
    EXPECT_EQ(confetti.ParticleCount(), 90) << "capped at maxParticles";
}

TEST_F(Particles, HidingTheSystemClearsItAndPlayOnAwakeStartsIt) {
    ParticleSystem& confetti = Confetti();
    confetti.Play();
    h_.Step();
    // The parent is hidden, not the system's own object, so the change has to reach it through the
    // hierarchy.
    h_.Find("FinishLine").SetActive(false);
    EXPECT_FALSE(confetti.IsPlaying());
    EXPECT_EQ(confetti.ParticleCount(), 0);
    confetti.Play();
    EXPECT_FALSE(confetti.IsPlaying()) << "an inactive system does not play";
    h_.Step();
    EXPECT_EQ(rec_.Particles(confetti), nullptr);

    // Set at run time, the flag takes effect the next time the object becomes active.
    confetti.playOnAwake = true;
    h_.GetEngine().RootObjects().front()->SetActive(true);
    EXPECT_TRUE(confetti.IsPlaying()) << "played on being enabled";
    h_.Step();
    ASSERT_NE(rec_.Particles(confetti), nullptr);
    EXPECT_EQ(rec_.Particles(confetti)->particleCount, 50);
}

TEST(ParticleBursts, ListsOfDifferentLengthsKeepThePairsAndSaySo) {
    test::Harness h;
    test::LogCapture log;
    h.LoadSceneJson(R"({"objects": [{"name": "Sparkle", "components": [{"type": "ParticleSystem",
        "playOnAwake": false, "burstTimes": [0.5, 0.25, 2], "burstCounts": [10, 20]}]}]})");
    auto& p = *h.Find("Sparkle").GetComponent<ParticleSystem>();
    // Times and counts are paired by position before sorting: 0.5 goes with 10 and 0.25 with 20.
    // The third time has no count and is dropped.
    EXPECT_EQ(p.Bursts(), (std::vector<ParticleSystem::Burst>{{0.25f, 20}, {0.5f, 10}}));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Sparkle: ParticleSystem: burstTimes and burstCounts"), std::string::npos)
        << log.Errors()[0];
}

}  // namespace
}  // namespace qb
