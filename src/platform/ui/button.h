#pragma once
// A clickable element: the pointer rules that click it are in event_system.h.
#include <functional>
#include <vector>

#include "platform/core/component_type.h"
#include "platform/core/object.h"

namespace qb {

/// The listeners of a button's click.
class ClickEvent {
public:
    /// Adds a listener; listeners run in the order they were added.
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();
    /// Runs the listeners present when the call starts: one that removes or adds listeners
    /// changes the next click, not this one.
    void Invoke();
    size_t ListenerCount() const { return listeners_.size(); }

private:
    std::vector<std::function<void()>> listeners_;
};

/// Takes touches that hit its own object's graphics or those of any object below it. A touch
/// going down on it selects it; lifting that finger over it again clicks it. Non-interactable, it
/// blocks touches and does neither.
class Button : public Component {
public:
    bool interactable = true;
    ClickEvent onClick;

    Button() = default;
    // A copy keeps the scene data only: listeners added by code capture their own objects.
    Button(const Button& other) : Component(other), interactable(other.interactable) {}

    static void Reflect(TypeBuilder<Button>& t) { t.Field("interactable", &Button::interactable); }

    /// True when a touch may press it now: active, enabled and interactable.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
};

}  // namespace qb
