#pragma once
// Touches and keys as sampled at the start of a frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace qb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // screen pixels, origin bottom left
    TouchPhase phase = TouchPhase::Began;
};

struct InputFrame {
    std::vector<Touch> touches;
    std::vector<std::string> keysHeld;
    std::vector<std::string> keysDown;  // went down since the previous sample

    bool Held(std::string_view key) const;
    bool Down(std::string_view key) const;
};

/// Where a frame's input comes from: a window, a script, or nothing.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Sample(InputFrame& frame) = 0;
};

/// Input written ahead by tests and the autoplay bot: each call changes the state from the next sample on.
class ScriptedInput : public InputSource {
public:
    void Sample(InputFrame& frame) override;

    void PressKey(std::string key);
    void ReleaseKey(std::string_view key);
    /// A key that goes down in the next frame and up in the one after.
    void TapKey(std::string key);

    /// The finger goes down at a position; Began in the next frame, Stationary afterwards.
    void TouchDown(Vec2 position, int fingerId = 0);
    void TouchMove(Vec2 position, int fingerId = 0);
    /// The finger lifts: Ended in the next frame, gone in the one after.
    void TouchUp(int fingerId = 0);

private:
    struct Finger {
        Touch touch;
        bool fresh = true, moved = false, lifted = false, reported = false;
    };
    std::vector<Finger> fingers_;
    std::vector<std::string> held_, pendingDown_, pendingUp_;
};

/// Static access to the running engine's input.
struct Input {
    static int TouchCount();
    static Touch GetTouch(int index);
    static bool GetKey(std::string_view key);
    static bool GetKeyDown(std::string_view key);
};

}  // namespace qb
