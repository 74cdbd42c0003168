#include "platform/input/input.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace qb {

bool InputFrame::Held(std::string_view key) const {
    return std::find(keysHeld.begin(), keysHeld.end(), key) != keysHeld.end();
}
bool InputFrame::Down(std::string_view key) const {
    return std::find(keysDown.begin(), keysDown.end(), key) != keysDown.end();
}

void ScriptedInput::Sample(InputFrame& frame) {
    frame.keysDown.clear();
    for (std::string& k : pendingDown_) {
        // A key pressed again while held is reported as down again but kept once in the held list.
        if (std::find(held_.begin(), held_.end(), k) == held_.end()) held_.push_back(k);
        frame.keysDown.push_back(k);
    }
    pendingDown_.clear();
    // Copied before the pending releases are applied, so a tapped key counts as held in the frame
    // it goes down.
    frame.keysHeld = held_;
    // Keys tapped this frame are released for the next one.
    for (std::string& k : pendingUp_) std::erase(held_, k);
    pendingUp_.clear();

    // A lifted finger goes only once a sample has shown it as Ended; one lifted since the last
    // sample still has to be reported.
    std::erase_if(fingers_, [](const Finger& f) { return f.lifted && f.reported; });
    frame.touches.clear();
    for (Finger& f : fingers_) {
        if (f.lifted) {
            f.touch.phase = TouchPhase::Ended;
            f.reported = true;
        } else if (f.fresh) {
            f.touch.phase = TouchPhase::Began;
            f.fresh = false;
        } else {
            f.touch.phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        // Cleared for a fresh finger too, so a move made before its Began frame does not show up
        // as Moved one frame later.
        f.moved = false;
        frame.touches.push_back(f.touch);
    }
}

void ScriptedInput::PressKey(std::string key) {
    pendingDown_.push_back(std::move(key));
}

void ScriptedInput::ReleaseKey(std::string_view key) {
    std::erase(held_, key);
    // A press that no sample has seen yet is dropped and never shows.
    std::erase(pendingDown_, key);
}

void ScriptedInput::TapKey(std::string key) {
    pendingUp_.push_back(key);
    pendingDown_.push_back(std::move(key));
}

void ScriptedInput::TouchDown(Vec2 position, int fingerId) {
    Finger f;
    f.touch = {fingerId, position, TouchPhase::Began};
    fingers_.push_back(f);
}

void ScriptedInput::TouchMove(Vec2 position, int fingerId) {
    for (Finger& f : fingers_)
        if (f.touch.fingerId == fingerId && !f.lifted) {
            f.touch.position = position;
            f.moved = true;
        }
}

void ScriptedInput::TouchUp(int fingerId) {
    for (Finger& f : fingers_)
        if (f.touch.fingerId == fingerId) f.lifted = true;
}

int Input::TouchCount() {
    return static_cast<int>(Engine::Current().InputState().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& touches = Engine::Current().InputState().touches;
    // An index out of range gives a default Touch, whose phase is Began.
    if (index < 0 || index >= static_cast<int>(touches.size())) return {};
    return touches[index];
}

bool Input::GetKey(std::string_view key) {
    return Engine::Current().InputState().Held(key);
}
bool Input::GetKeyDown(std::string_view key) {
    return Engine::Current().InputState().Down(key);
}

}  // namespace qb
