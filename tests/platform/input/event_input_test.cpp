#include "platform/input/event_input.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

struct Seen {
    bool touch;
    TouchPhase phase;
    float x;
};

std::vector<Seen> Frames(EventInput& in, int frames) {
    std::vector<Seen> out;
    for (int i = 0; i < frames; ++i) {
        InputFrame f;
        in.Sample(f);
        EXPECT_LE(f.touches.size(), 1u);
        out.push_back(f.touches.empty() ? Seen{false, TouchPhase::Canceled, 0}
                                        : Seen{true, f.touches[0].phase, f.touches[0].position.x});
        if (!f.touches.empty()) {
            EXPECT_EQ(f.touches[0].fingerId, 0);
        }
    }
    return out;
}

// A quick click between two frames still reaches the game as a press and a release, each in a frame
// of its own; a drag reports its last position.
TEST(EventInput, EveryPressAndReleaseShowsInAFrameOfItsOwn) {
    EventInput in;
    in.PointerDown({10, 20});
    in.PointerUp();
    in.PointerDown({30, 40});
    in.PointerMove({35, 40});
    in.PointerMove({50, 40});
    std::vector<Seen> f = Frames(in, 5);
    EXPECT_TRUE(f[0].touch && f[0].phase == TouchPhase::Began && f[0].x == 10);
    EXPECT_TRUE(f[1].touch && f[1].phase == TouchPhase::Ended);
    EXPECT_TRUE(f[2].touch && f[2].phase == TouchPhase::Began && f[2].x == 30);
    EXPECT_TRUE(f[3].touch && f[3].phase == TouchPhase::Moved && f[3].x == 50);
    EXPECT_TRUE(f[4].touch && f[4].phase == TouchPhase::Stationary && f[4].x == 50) << "held still";
    in.PointerMove({60, 40});
    in.PointerUp();
    in.PointerMove({70, 40});  // the button is up: not a drag
    f = Frames(in, 2);
    EXPECT_TRUE(f[0].touch && f[0].phase == TouchPhase::Ended && f[0].x == 60);
    EXPECT_FALSE(f[1].touch);
}

TEST(EventInput, AKeyTappedBetweenFramesIsDownAndHeldForOneFrame) {
    EventInput in;
    in.KeyDown("space");
    in.KeyUp("space");
    in.KeyDown("q");
    InputFrame f;
    in.Sample(f);
    EXPECT_TRUE(f.Down("space"));
    EXPECT_TRUE(f.Held("space"));
    EXPECT_TRUE(f.Down("q"));
    in.KeyDown("q");  // a key's repeat is not a new press
    in.Sample(f);
    EXPECT_FALSE(f.Held("space"));
    EXPECT_FALSE(f.Down("q"));
    EXPECT_TRUE(f.Held("q"));
    in.KeyUp("q");
    in.Sample(f);
    EXPECT_FALSE(f.Held("q"));
}

}  // namespace
}  // namespace qb
