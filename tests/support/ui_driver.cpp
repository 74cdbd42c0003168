/*
 * Turns element names into touches: the element calls ask ElementRect for a rectangle and pass its
 * centre to the point calls, which change the harness's input and then step it once.
 */
#include "support/ui_driver.h"

#include <gtest/gtest.h>

#include "platform/ui/layout.h"

namespace qb::test {

// The two failures are recorded apart, so a test log tells a missing element from one outside a
// canvas. Neither stops the test, and the callers then send no touch.
std::optional<Rect> ElementRect(Harness& h, std::string_view nameOrPath) {
    GameObject* o = h.GetEngine().Find(nameOrPath);
    if (!o) {
        ADD_FAILURE() << "no active element " << nameOrPath;
        return std::nullopt;
    }
    auto rect = UiScreenRect(*o);
    if (!rect) ADD_FAILURE() << nameOrPath << " is under no canvas";
    return rect;
}

void PressAt(Harness& h, Vec2 screenPoint, int fingerId) {
    h.Input().TouchDown(screenPoint, fingerId);
    h.Step();
}

void PressElement(Harness& h, std::string_view nameOrPath, int fingerId) {
    if (auto rect = ElementRect(h, nameOrPath)) PressAt(h, rect->Center(), fingerId);
}

void MoveFinger(Harness& h, Vec2 screenPoint, int fingerId) {
    h.Input().TouchMove(screenPoint, fingerId);
    h.Step();
}

void ReleaseFinger(Harness& h, int fingerId) {
    h.Input().TouchUp(fingerId);
    h.Step();
}

void TapAt(Harness& h, Vec2 screenPoint, int fingerId) {
    PressAt(h, screenPoint, fingerId);
    ReleaseFinger(h, fingerId);
}

void TapElement(Harness& h, std::string_view nameOrPath, int fingerId) {
    if (auto rect = ElementRect(h, nameOrPath)) TapAt(h, rect->Center(), fingerId);
}

}  // namespace qb::test
