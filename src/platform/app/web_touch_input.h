#pragma once
// A touch screen's fingers as a browser reports them (touchstart, touchmove, touchend, touchcancel),
// sampled once a frame like a phone's. Each finger keeps the rules of the window's mouse: every
// change shows in a frame of its own, in order, so a tap made between two frames is Began in one
// and Ended (or Canceled) in the next. Fingers are listed in the order they went down, so touch 0
// is the first finger still on the screen; their ids are the lowest free ones, as on a phone,
// whatever numbers the browser gives.
#include <deque>
#include <vector>

#include "platform/input/input.h"

namespace qb {

class WebTouchInput : public InputSource {
public:
    void Sample(InputFrame& frame) override;

    /// `identifier` is the browser's; positions are screen pixels, origin bottom left.
    void TouchStart(long identifier, Vec2 position);
    void TouchMove(long identifier, Vec2 position);
    void TouchEnd(long identifier);
    void TouchCancel(long identifier);
    /// Every finger lifts (the page was hidden: nobody touches a screen they cannot see).
    void CancelAll();

private:
    struct Event {
        enum class Kind { Down, Move, Up, Cancel } kind;
        Vec2 position;
    };
    struct Finger {
        long identifier = 0;
        int fingerId = 0;
        bool down = false;      // as the events so far leave it
        bool reported = false;  // as the frames so far have shown it
        Vec2 position;
        std::deque<Event> events;
    };
    Finger* Find(long identifier);
    std::vector<Finger> fingers_;
};

}  // namespace qb
