#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"

namespace qb {

EventSystem& EventSystem::Of(Engine& engine) {
    return *engine.GetSystem<EventSystem>();
}

void EventSystem::Update() {
    for (const Touch& t : engine_.InputState().touches) {
        switch (t.phase) {
            case TouchPhase::Began:
                FingerDown(t);
                break;
            case TouchPhase::Ended:
                FingerUp(t, true);
                break;
            case TouchPhase::Canceled:
                FingerUp(t, false);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                break;
        }
    }
}

// Disabled buttons are passed over in the walk up, but a non-interactable one is returned, so it
// keeps the touch from reaching a button above it.
Button* EventSystem::ButtonUnder(Vec2 screenPoint) const {
    Graphic* hit = UiRaycast(engine_, screenPoint);
    if (!hit) return nullptr;
    // The hit goes to the nearest enabled button on the object or above it.
    for (const Transform* t = &hit->GetTransform(); t; t = t->Parent())
        for (Button* b : t->GetGameObject().GetComponents<Button>())
            if (b->IsEnabled()) return b;
    return nullptr;
}

void EventSystem::FingerDown(const Touch& touch) {
    // Keeps at most one press per finger, even if an earlier one was never ended.
    std::erase_if(presses_, [&](const Press& p) { return p.fingerId == touch.fingerId; });
    Button* b = ButtonUnder(touch.position);
    if (b && b->IsInteractable()) {
        presses_.push_back({touch.fingerId, b->Id()});
        selected_ = &b->GetGameObject();
    } else {
        selected_ = nullptr;
    }
}

void EventSystem::FingerUp(const Touch& touch, bool click) {
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.fingerId == touch.fingerId; });
    if (it == presses_.end()) return;
    // Copied out because the erase below invalidates the iterator. Erasing before the click also
    // means listeners no longer see this finger's press in IsPressed.
    SlotId pressed = it->button;
    presses_.erase(it);
    if (!click) return;
    Button* b = ButtonUnder(touch.position);
    if (b && b->Id() == pressed && b->IsInteractable()) b->onClick.Invoke();
}

bool EventSystem::IsPressed(const Button& button) const {
    return std::any_of(presses_.begin(), presses_.end(),
                       [&](const Press& p) { return p.button == button.Id(); });
}

GameObject* EventSystem::CurrentSelected() {
    EventSystem* s = Engine::Current().GetSystem<EventSystem>();
    return s ? s->Selected() : nullptr;
}

void EventSystem::SetCurrentSelected(GameObject* object) {
    Of(Engine::Current()).SetSelected(object);
}

bool EventSystem::IsPointerOverUI(int fingerId) {
    const Engine& e = Engine::Current();
    // A finger absent from this frame's touches counts as not over the interface.
    for (const Touch& t : e.InputState().touches)
        if (t.fingerId == fingerId) return UiRaycast(e, t.position) != nullptr;
    return false;
}

bool EventSystem::IsPointOverUI(Vec2 screenPoint) {
    return UiRaycast(Engine::Current(), screenPoint) != nullptr;
}

}  // namespace qb
