/*
 * Turns the browser's touch events into the touches of one frame. The touch calls only queue
 * events on a finger, and Sample later takes as many as one phase can show, leaving the rest for
 * the next frame. Two flags keep those sides apart: `down` follows the events as they arrive,
 * `reported` what the frames have shown. A finger stays listed until both are false and its queue
 * is empty.
 */
#include "platform/app/web_touch_input.h"

#include <algorithm>

namespace qb {

WebTouchInput::Finger* WebTouchInput::Find(long identifier) {
    // The newest first: a finger lifted and not yet reported may share the browser's number.
    for (auto it = fingers_.rbegin(); it != fingers_.rend(); ++it)
        if (it->identifier == identifier && it->down) return &*it;
    return nullptr;
}

void WebTouchInput::TouchStart(long identifier, Vec2 position) {
    // A second start for a finger still down is dropped, so its queue holds a single Down.
    if (Find(identifier)) return;
    int id = 0;
    // A lifted finger keeps its id until its end was shown: with 0 and 2 listed, the new one gets
    // 1.
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.fingerId == id; }))
        ++id;
    Finger f;
    f.identifier = identifier;
    f.fingerId = id;
    f.down = true;
    f.events.push_back({Event::Kind::Down, position});
    fingers_.push_back(std::move(f));
}

void WebTouchInput::TouchMove(long identifier, Vec2 position) {
    Finger* f = Find(identifier);
    if (!f) return;
    // Moves between two samples come to one: only the last position counts.
    if (!f->events.empty() && f->events.back().kind == Event::Kind::Move) f->events.pop_back();
    f->events.push_back({Event::Kind::Move, position});
}

void WebTouchInput::TouchEnd(long identifier) {
    if (Finger* f = Find(identifier)) {
        f->down = false;
        f->events.push_back({Event::Kind::Up, {}});
    }
}

void WebTouchInput::TouchCancel(long identifier) {
    if (Finger* f = Find(identifier)) {
        f->down = false;
        f->events.push_back({Event::Kind::Cancel, {}});
    }
}

void WebTouchInput::CancelAll() {
    for (Finger& f : fingers_) {
        if (!f.down) continue;
        f.down = false;
        f.events.push_back({Event::Kind::Cancel, {}});
    }
}

void WebTouchInput::Sample(InputFrame& frame) {
    frame.keysDown.clear();
    frame.keysHeld.clear();
    frame.touches.clear();
    for (Finger& f : fingers_) {
        bool began = false, moved = false, ended = false, canceled = false;
        // Stops after a beginning or an end. Down, Move, Up queued together give Began in one
        // frame, then Ended at the moved position in the next.
        while (!f.events.empty() && !began && !ended && !canceled) {
            const Event e = f.events.front();
            if (e.kind == Event::Kind::Down) {
                began = true;
                f.position = e.position;
            } else if (e.kind == Event::Kind::Move) {
                moved = true;
                f.position = e.position;
            } else if (f.reported) {
                (e.kind == Event::Kind::Up ? ended : canceled) = true;
            }
            f.events.pop_front();
        }
        if (!f.reported && !began) continue;
        const TouchPhase phase = began      ? TouchPhase::Began
                                 : ended    ? TouchPhase::Ended
                                 : canceled ? TouchPhase::Canceled
                                 : moved    ? TouchPhase::Moved
                                            : TouchPhase::Stationary;
        frame.touches.push_back({f.fingerId, f.position, phase});
        // False after an end, which lets the erase below drop the finger.
        f.reported = !ended && !canceled;
    }
    // A finger is gone once its end was shown and nothing of it is left to show.
    std::erase_if(fingers_, [](const Finger& f) { return !f.reported && !f.down && f.events.empty(); });
}

}  // namespace qb
