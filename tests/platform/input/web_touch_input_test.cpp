/*
 * Checks how browser touch events that arrive between frames become per-frame touch entries. The
 * tests feed in events under the browser's own numbers, then sample and compare ids, phases and x
 * positions in order. Sampling advances the state, so each call counts as one frame.
 */
#include "platform/app/web_touch_input.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

struct Seen {
    int fingerId;
    TouchPhase phase;
    float x;
};

std::vector<Seen> Sample(WebTouchInput& input) {
    InputFrame frame;
    input.Sample(frame);
    std::vector<Seen> seen;
    for (const Touch& t : frame.touches) seen.push_back({t.fingerId, t.phase, t.position.x});
    return seen;
}

void Expect(const std::vector<Seen>& seen, const std::vector<Seen>& want) {
    // A size mismatch returns from here, which keeps the loop from indexing past the end of seen.
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].fingerId, want[i].fingerId) << i;
        EXPECT_EQ(seen[i].phase, want[i].phase) << i;
        EXPECT_FLOAT_EQ(seen[i].x, want[i].x) << i;
    }
}

TEST(WebTouchInput, TapBetweenFramesShowsBeganThenEndedThenNothing) {
    WebTouchInput input;
    input.TouchStart(77, {10, 5});
    input.TouchMove(77, {12, 5});
    input.TouchEnd(77);
    // The move to 12 has already arrived, yet Began keeps the starting 10; the 12 shows up with
    // Ended a frame later.
    Expect(Sample(input), {{0, TouchPhase::Began, 10}});
    Expect(Sample(input), {{0, TouchPhase::Ended, 12}});
    Expect(Sample(input), {});
}

TEST(WebTouchInput, SeveralFingersKeepTheOrderTheyWentDownAndGetTheLowestFreeIds) {
    WebTouchInput input;
    input.TouchStart(900, {1, 0});
    Expect(Sample(input), {{0, TouchPhase::Began, 1}});
    input.TouchStart(901, {2, 0});
    input.TouchMove(900, {3, 0});
    Expect(Sample(input), {{0, TouchPhase::Moved, 3}, {1, TouchPhase::Began, 2}});
    // The first finger lifts; the second is touch 0 from then on, and a new finger takes id 0.
    input.TouchEnd(900);
    Expect(Sample(input), {{0, TouchPhase::Ended, 3}, {1, TouchPhase::Stationary, 2}});
    input.TouchStart(902, {4, 0});
    // The new finger has id 0 but is listed second: entries follow the order of landing, not the
    // id.
    Expect(Sample(input), {{1, TouchPhase::Stationary, 2}, {0, TouchPhase::Began, 4}});
}

TEST(WebTouchInput, CancelAndLeavingThePageLiftEveryFinger) {
    WebTouchInput input;
    input.TouchStart(1, {1, 0});
    input.TouchStart(2, {2, 0});
    // Uses up the Began frame, so the cancel shows in the very next one.
    Sample(input);
    input.TouchCancel(1);
    Expect(Sample(input), {{0, TouchPhase::Canceled, 1}, {1, TouchPhase::Stationary, 2}});
    input.CancelAll();
    Expect(Sample(input), {{1, TouchPhase::Canceled, 2}});
    Expect(Sample(input), {});
    // Events for fingers that are not down change nothing.
    input.TouchMove(2, {5, 0});
    input.TouchEnd(2);
    Expect(Sample(input), {});
}

TEST(WebTouchInput, TheSameBrowserNumberAgainAfterALiftIsANewFinger) {
    WebTouchInput input;
    input.TouchStart(5, {1, 0});
    input.TouchEnd(5);
    input.TouchStart(5, {9, 0});
    // The first finger's end is still waiting to be shown, so id 0 is taken and the new finger
    // gets 1.
    Expect(Sample(input), {{0, TouchPhase::Began, 1}, {1, TouchPhase::Began, 9}});
    Expect(Sample(input), {{0, TouchPhase::Ended, 1}, {1, TouchPhase::Stationary, 9}});
    Expect(Sample(input), {{1, TouchPhase::Stationary, 9}});
}

}  // namespace
}  // namespace qb
