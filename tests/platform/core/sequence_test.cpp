/*
 * Runs component sequences against a test engine that advances frames only when told to, and reads
 * back what each sequence logged. A test adds a Steps component, calls one of its coroutines like
 * a plain method, then lets Step carry it past its waits. The log's order shows which parts ran
 * inside the call and which ran on a later frame. The last test checks the other end of the
 * lifetime: pending waits and delayed calls vanish with their component or scene.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/sequence.h"
#include "support/harness.h"

namespace qb {
namespace {

struct Steps : Component {
    std::vector<std::string> log;
    bool gate = false;

    Sequence Hit() {
        log.push_back("hit");
        co_await Seconds(0.75f);
        log.push_back("end hit");
    }
    Sequence ZeroWait() {
        log.push_back("before");
        co_await Seconds(0);
        log.push_back("after");
    }
    Sequence Frames() {
        for (int i = 0; i < 3; ++i) {
            log.push_back("frame " + std::to_string(Time::FrameCount()));
            co_await NextFrame{};
        }
    }
    Sequence Gate() {
        // The predicate reads a member through this, so the wait is only valid while the component
        // exists.
        co_await Until([this] { return gate; });
        log.push_back("open");
    }
    Sequence Never(bool* destroyedLocal) {
        struct Flag {
            bool* f;
            // Runs when the coroutine frame is destroyed, even though the body never gets past its
            // wait. The bool pointed to must outlive the component.
            ~Flag() { *f = true; }
        } flag{destroyedLocal};
        co_await Seconds(1000);
        ADD_FAILURE() << "a sequence of a destroyed component resumed";
    }
};

TEST(Sequences, FirstStepRunsInsideTheCall) {
    test::Harness h;
    auto& s = h.GetEngine().CreateObject("Runner").AddComponent<Steps>();
    s.Hit();
    EXPECT_EQ(s.log, std::vector<std::string>{"hit"});
}

TEST(Sequences, SecondsWaitOnScaledTime) {
    test::Harness h;
    auto& s = h.GetEngine().CreateObject("Runner").AddComponent<Steps>();
    s.Hit();
    h.Step(44);  // 0.733 s
    EXPECT_EQ(s.log.size(), 1u);
    // Forty-five frames of 1/60 s would total exactly 0.75 s, where rounding could decide; 46
    // frames make 0.767 s, clearly past it.
    h.Step(2);
    EXPECT_EQ(s.log.back(), "end hit");
}

TEST(Sequences, AZeroWaitResumesOnALaterFrame) {
    test::Harness h;
    auto& s = h.GetEngine().CreateObject("Runner").AddComponent<Steps>();
    h.Step();
    s.ZeroWait();
    EXPECT_EQ(s.log, std::vector<std::string>{"before"});
    h.Step();
    EXPECT_EQ(s.log, (std::vector<std::string>{"before", "after"}));
}

TEST(Sequences, NextFrameAndUntil) {
    test::Harness h;
    auto& s = h.GetEngine().CreateObject("Runner").AddComponent<Steps>();
    h.Step();
    s.Frames();
    s.Gate();
    h.Step(3);
    // The call itself logs "frame 1", two of the three steps log the others, and the last step
    // ends the loop. The closed gate has logged nothing by then.
    EXPECT_EQ(s.log, (std::vector<std::string>{"frame 1", "frame 2", "frame 3"}));
    s.gate = true;
    h.Step();
    EXPECT_EQ(s.log.back(), "open");
}

TEST(Sequences, TimeScaleZeroHoldsWaitsAndDelayedCalls) {
    test::Harness h;
    auto& s = h.GetEngine().CreateObject("Runner").AddComponent<Steps>();
    int calls = 0;
    s.Hit();
    s.Invoke([&] { ++calls; }, 0.5f);
    Time::SetTimeScale(0);
    // At normal scale this would be 10 s, far beyond both delays.
    h.Step(600);
    EXPECT_EQ(s.log.size(), 1u);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    Time::SetTimeScale(1);
    // No scaled time has passed yet, so both delays still have their full length to run; 0.767 s
    // covers 0.75 and 0.5.
    h.Step(46);
    EXPECT_EQ(s.log.back(), "end hit");
    EXPECT_EQ(calls, 1);
}

TEST(Sequences, DieWithTheirComponentAndScene) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "Level"}]})");
    bool localDestroyed = false;
    auto& s = h.Find("Level").AddComponent<Steps>();
    s.Never(&localDestroyed);
    int calls = 0;
    s.Invoke([&] { ++calls; }, 0.1f);
    // The pending Invoke is not counted, only the suspended sequence.
    EXPECT_EQ(h.GetEngine().GetScheduler().WaitingSequences(), 1u);

    h.LoadSceneJson(R"({"objects": [{"name": "Next"}]})", "Next");
    // Checked before any step, so the load itself must have destroyed the old scene's sequences.
    EXPECT_TRUE(localDestroyed) << "the frame was destroyed with the scene";
    EXPECT_EQ(h.GetEngine().GetScheduler().WaitingSequences(), 0u);
    h.Step(60);
    EXPECT_EQ(calls, 0);

    // Destroying just the component does the same.
    localDestroyed = false;
    auto& t = h.Find("Next").AddComponent<Steps>();
    t.Never(&localDestroyed);
    Destroy(t);
    // The result of Destroy is looked at only after a frame has run.
    h.Step();
    EXPECT_TRUE(localDestroyed);
}

}  // namespace
}  // namespace qb
