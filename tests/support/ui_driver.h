#pragma once
// Touches on user-interface elements found by name or path, for scenario tests:
//
//   test::TapElement(h, "HUD/Start/TapToPlayButton");
//   EXPECT_EQ(hud->state, HudState::IG);
#include <optional>
#include <string_view>

#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"
#include "support/harness.h"

namespace qb::test {

/// An active element's rectangle on screen; fails the test and gives nothing when it is missing or under no
/// canvas.
std::optional<Rect> ElementRect(Harness& h, std::string_view nameOrPath);
/// A finger goes down on the element's centre, then one frame runs.
void PressElement(Harness& h, std::string_view nameOrPath, int fingerId = 0);
/// A finger goes down at a screen point, then one frame runs.
void PressAt(Harness& h, Vec2 screenPoint, int fingerId = 0);
/// The finger moves to a screen point, then one frame runs.
void MoveFinger(Harness& h, Vec2 screenPoint, int fingerId = 0);
/// The finger lifts, then one frame runs.
void ReleaseFinger(Harness& h, int fingerId = 0);
/// Down on the element's centre, a frame, up, a frame: any click has happened when it returns.
void TapElement(Harness& h, std::string_view nameOrPath, int fingerId = 0);
/// The same at a screen point.
void TapAt(Harness& h, Vec2 screenPoint, int fingerId = 0);

}  // namespace qb::test
