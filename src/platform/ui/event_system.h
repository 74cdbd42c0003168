#pragma once
// Touches on the user interface: selection, clicks, and whether a finger is over an element.
//
// Rules, for each finger, at the start of step 6 of the frame (before any component's Update):
// - A finger going down hits the topmost raycast target under it (layout.h). The nearest enabled
//   Button on that object or above it, if interactable, is pressed by this finger and becomes the
//   selected element. A finger going down anywhere else (another element, or no element) clears
//   the selection: the selected element is the button the last touch went down on.
// - The selection stays when the finger lifts.
// - Lifting the finger clicks the button it pressed if the topmost hit under the finger is on
//   that same button and the button is still interactable. A cancelled touch clicks nothing.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace qb {

class Button;
class Canvas;

class EventSystem : public System {
public:
    static constexpr SystemSlot SLOT = SystemSlot::Events;
    SystemSlot Slot() const override { return SLOT; }
    explicit EventSystem(Engine& engine) : engine_(engine) {}

    /// The engine's event system; every engine has one from the start.
    static EventSystem& Of(Engine& engine);

    void Update() override;

    GameObject* Selected() const { return selected_.Get(); }
    void SetSelected(GameObject* object) { selected_ = object; }
    /// Whether the button was pressed by a finger that is still down.
    bool IsPressed(const Button& button) const;

    /// The running engine's selected element; null when none is, or it is gone.
    static GameObject* CurrentSelected();
    static void SetCurrentSelected(GameObject* object);
    /// Whether the finger, in this frame's touches, is over any raycast target now.
    static bool IsPointerOverUI(int fingerId);
    /// Whether a screen point is over any raycast target now.
    static bool IsPointOverUI(Vec2 screenPoint);

    /// Enabled canvases on active objects, in the order they were enabled.
    const std::vector<Canvas*>& Canvases() const { return canvases_; }
    void AddCanvas(Canvas& canvas) { canvases_.push_back(&canvas); }
    void RemoveCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

private:
    struct Press {
        int fingerId;
        SlotId button;
    };
    void FingerDown(const Touch& touch);
    void FingerUp(const Touch& touch, bool click);
    Button* ButtonUnder(Vec2 screenPoint) const;

    Engine& engine_;
    Ref<GameObject> selected_;
    std::vector<Canvas*> canvases_;
    std::vector<Press> presses_;
};

}  // namespace qb
