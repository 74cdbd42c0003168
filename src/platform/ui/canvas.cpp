#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/float_math.h"
#include "platform/ui/event_system.h"

namespace qb {

// Canvases join their engine's event system while enabled, so drawing and hit tests never walk
// the scene to find them.
void Canvas::OnEnable() {
    EventSystem::Of(GetGameObject().GetEngine()).AddCanvas(*this);
}

void Canvas::OnDisable() {
    // Looks the system up itself because Of dereferences the pointer unchecked; without a system
    // there is nothing to leave.
    if (auto* s = GetGameObject().GetEngine().GetSystem<EventSystem>()) s->RemoveCanvas(*this);
}

float Canvas::ScaleFactorFor(int screenWidth, int screenHeight) const {
    if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1;
    float logWidth = Log2(static_cast<float>(screenWidth) / referenceResolution.x);
    float logHeight = Log2(static_cast<float>(screenHeight) / referenceResolution.y);
    // With the default reference, a 2160 × 1920 screen gives logs 1 and 0; at 0.5 the scale is
    // 2^0.5, about 1.41.
    return Exp2(Lerp(logWidth, logHeight, Clamp01(matchWidthOrHeight)));
}

float Canvas::ScaleFactor() const {
    const Device& d = GetGameObject().GetEngine().GetDevice();
    return ScaleFactorFor(d.ScreenWidth(), d.ScreenHeight());
}

Vec2 Canvas::Size() const {
    const Device& d = GetGameObject().GetEngine().GetDevice();
    float s = ScaleFactor();
    const SafeInsets& in = d.SafeArea();
    return {static_cast<float>(std::max(d.ScreenWidth() - in.left - in.right, 0)) / s,
            static_cast<float>(std::max(d.ScreenHeight() - in.top - in.bottom, 0)) / s};
}

}  // namespace qb
