#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "support/harness.h"

namespace qb {
namespace {

// Quarter-second frames keep every clock exact.
constexpr float FRAME = 0.25f;

class AnimatorClips : public ::testing::Test {
protected:
    AnimatorClips() {
        h.Driver().SetFrameTime(FRAME);
        // Two clips of two seconds: one on game time, one by the metre (a pass every 4 m).
        const char* clip =
            R"({"length": 2, "wrap": "loop", "curves": [{"property": "position.y", "keys": [[0, 0]]}]})";
        h.AddResource("Clips/T/Wait.json", clip);
        h.AddResource("Clips/T/Go.json", clip);
        h.AddResource("Animators/T.json", R"({"blend": 0.5, "states": [
            {"value": 0, "clip": "Clips/T/Wait"}, {"value": 1, "clip": "Clips/T/Go", "stride": 4}]})");
        h.LoadSceneJson(
            R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "controller": "Animators/T"}]}]})");
        animator = h.Find("Hero").GetComponent<Animator>();
    }
    void Walk(float metres) {
        Transform& t = h.Find("Hero").GetTransform();
        t.SetPosition(t.Position() + Vec3{0, 10, metres});  // a climb does not count, only the way along
    }

    test::Harness h;
    Animator* animator = nullptr;
};

TEST_F(AnimatorClips, TheStateRunsItsClipOnTimeOrDistanceAndBlendsFromTheLastOne) {
    h.Step();
    ASSERT_NE(animator->Controller(), nullptr);
    AnimatorPose p = animator->Pose();
    ASSERT_NE(p.clip, nullptr);
    EXPECT_EQ(p.clip->Name(), "Wait");
    h.Step(2);
    EXPECT_EQ(animator->Pose().time, 0.5f) << "on game time";
    h.Step(8);
    EXPECT_EQ(animator->Pose().time, 0.5f) << "looped after its two seconds";

    animator->SetInteger("state", 1);
    h.Step();
    p = animator->Pose();
    EXPECT_EQ(p.clip->Name(), "Go");
    EXPECT_EQ(p.time, 0) << "standing still, the legs do not run";
    ASSERT_NE(p.from, nullptr);
    EXPECT_EQ(p.from->Name(), "Wait");
    EXPECT_EQ(p.weight, 0) << "the blend starts from the last pose";
    Walk(1);
    EXPECT_EQ(animator->Pose().time, 0.5f) << "a metre is a quarter of the stride, shown where it is drawn";
    h.Step();
    EXPECT_EQ(animator->Pose().time, 0.5f) << "counted once";
    EXPECT_EQ(animator->Pose().weight, 0.5f) << "half way through the half-second blend (smoothstep)";
    h.Step();
    EXPECT_EQ(animator->Pose().from, nullptr) << "the blend is over";

    Time::SetTimeScale(0);
    h.Step(4);
    EXPECT_EQ(animator->Pose().time, 0.5f) << "stopped time holds the pose";
    Time::SetTimeScale(1);

    animator->SetInteger("state", 7);
    h.Step();
    EXPECT_EQ(animator->Pose().clip, nullptr) << "no clip for the state: the rest pose";
}

TEST(AnimatorController, AMalformedControllerIsRefusedWithItsReason) {
    test::Harness h;
    h.AddResource("Clips/T/Wait.json", R"({"curves": []})");
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {"[]", "not a JSON object"},
        {R"({"states": [], "speed": 1})", "unknown key 'speed'"},
        {R"({"blend": -1, "states": []})", "blend: seconds, 0 or more"},
        {R"({})", "states: missing"},
        {R"({"states": [{"value": 0}]})", "states[0]: needs an integer value and a clip path"},
        {R"({"states": [{"value": 0, "clip": "Clips/T/Wait", "loop": true}]})",
         "states[0]: unknown key 'loop'"},
        {R"({"states": [{"value": 0, "clip": "Clips/T/Wait"}, {"value": 0, "clip": "Clips/T/Wait"}]})",
         "states[1]: value 0 twice"},
        {R"({"states": [{"value": 0, "clip": "Clips/T/Wait", "stride": 0}]})",
         "states[0]: stride: metres, more than 0"},
        {R"({"states": [{"value": 0, "clip": "Clips/T/Gone"}]})", "states[0]: no clip at 'Clips/T/Gone'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AnimatorController::Parse(c.json, "T.json", error), nullptr) << c.json;
        EXPECT_EQ(error, std::string("T.json: ") + c.reason);
    }
    std::string error;
    EXPECT_EQ(AnimatorController::Load("Animators/None", error), nullptr);
    EXPECT_EQ(error, "no animator controller at 'Animators/None'");
}

}  // namespace
}  // namespace qb
