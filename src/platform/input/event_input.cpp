#include "platform/input/event_input.h"

#include <algorithm>

namespace qb {

void EventInput::Sample(InputFrame& frame) {
    frame.keysDown = std::move(pressed_);
    pressed_.clear();
    // A key already let go still counts as held in the frame that sees it go down.
    frame.keysHeld = held_;
    for (const std::string& k : frame.keysDown)
        if (std::find(held_.begin(), held_.end(), k) == held_.end()) frame.keysHeld.push_back(k);

    frame.touches.clear();
    bool moved = false, began = false, ended = false;
    while (!pointer_.empty() && !began && !ended) {
        const PointerEvent e = pointer_.front();
        // A release ends the loop, so a press after it waits for the next frame.
        if (e.kind == PointerEvent::Kind::Down) {
            began = true;
            position_ = e.position;
        } else if (e.kind == PointerEvent::Kind::Move) {
            if (reported_) {
                moved = true;
                position_ = e.position;
            }
        } else if (reported_) {
            ended = true;
        }
        pointer_.pop_front();
    }
    if (!reported_ && !began) return;
    const TouchPhase phase = began   ? TouchPhase::Began
                             : ended ? TouchPhase::Ended
                             : moved ? TouchPhase::Moved
                                     : TouchPhase::Stationary;
    frame.touches.push_back({0, position_, phase});
    reported_ = began || (reported_ && !ended);
}

void EventInput::PointerDown(Vec2 position) {
    if (down_) return;
    down_ = true;
    pointer_.push_back({PointerEvent::Kind::Down, position});
}

void EventInput::PointerMove(Vec2 position) {
    if (!down_) return;
    // Moves between two samples come to one: only the last position counts.
    if (!pointer_.empty() && pointer_.back().kind == PointerEvent::Kind::Move) pointer_.pop_back();
    pointer_.push_back({PointerEvent::Kind::Move, position});
}

void EventInput::PointerUp() {
    if (!down_) return;
    down_ = false;
    pointer_.push_back({PointerEvent::Kind::Up, {}});
}

void EventInput::KeyDown(const std::string& key) {
    if (std::find(held_.begin(), held_.end(), key) != held_.end()) return;
    held_.push_back(key);
    pressed_.push_back(key);
}

void EventInput::KeyUp(const std::string& key) {
    std::erase(held_, key);
}

}  // namespace qb
