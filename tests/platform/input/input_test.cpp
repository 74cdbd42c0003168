#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "support/harness.h"

namespace qb {
namespace {

TEST(Input, ATouchGoesThroughItsPhasesFrameByFrame) {
    test::Harness h;
    EXPECT_EQ(Input::TouchCount(), 0);
    h.Input().TouchDown({100, 200}, 3);
    struct Expect {
        int count;
        TouchPhase phase;
    };
    std::vector<Expect> seen;
    auto sample = [&] {
        h.Step();
        seen.push_back(
            {Input::TouchCount(), Input::TouchCount() ? Input::GetTouch(0).phase : TouchPhase::Canceled});
    };
    sample();
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{100, 200}));
    sample();
    h.Input().TouchMove({110, 200}, 3);
    sample();
    h.Input().TouchUp(3);
    sample();
    sample();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[1].phase, TouchPhase::Stationary);
    EXPECT_EQ(seen[2].phase, TouchPhase::Moved);
    EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
    EXPECT_EQ(seen[3].count, 1) << "the lifted finger is still reported in the frame it ends";
    EXPECT_EQ(seen[4].count, 0);
}

TEST(Input, KeysHeldAndPressedThisFrame) {
    test::Harness h;
    h.PressKey("q");
    // Unlike the key pressed above, a tap needs no ReleaseKey.
    h.TapKey("space");
    h.Step();
    EXPECT_TRUE(Input::GetKey("q"));
    EXPECT_TRUE(Input::GetKeyDown("q"));
    EXPECT_TRUE(Input::GetKeyDown("space"));
    EXPECT_FALSE(Input::GetKey("e"));
    h.Step();
    EXPECT_TRUE(Input::GetKey("q")) << "held keys stay down";
    EXPECT_FALSE(Input::GetKeyDown("q")) << "pressed only in the frame it went down";
    EXPECT_FALSE(Input::GetKey("space")) << "a tap releases after one frame";
    h.ReleaseKey("q");
    h.Step();
    EXPECT_FALSE(Input::GetKey("q"));
}

}  // namespace
}  // namespace qb
