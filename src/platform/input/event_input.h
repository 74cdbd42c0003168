#pragma once
// Input from a window's events (mouse button and keys), sampled once a frame like a phone's touches.
// The mouse is finger 0. Every change shows in a frame of its own, in order: a click made between two
// frames is Began in one and Ended in the next, and a key pressed and released between two frames
// is down (and held) in the next one.
#include <deque>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace qb {

class EventInput : public InputSource {
public:
    void Sample(InputFrame& frame) override;

    /// Screen pixels, origin bottom left.
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp();
    void KeyDown(const std::string& key);
    void KeyUp(const std::string& key);

private:
    struct PointerEvent {
        enum class Kind { Down, Move, Up } kind;
        Vec2 position;
    };
    std::deque<PointerEvent> pointer_;
    bool down_ = false;      // as the events so far leave it
    bool reported_ = false;  // as the frames so far have shown it
    Vec2 position_;
    std::vector<std::string> held_, pressed_;
};

}  // namespace qb
