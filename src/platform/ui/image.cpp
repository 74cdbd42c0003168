#include "platform/ui/image.h"

#include <cmath>

#include "platform/ui/layout.h"

namespace qb {

std::optional<Rect> Graphic::ScreenRect() const {
    return UiScreenRect(GetGameObject());
}

float Image::ShownFillAmount() const {
    // A progress of 0/0 must show an empty bar, not poison the renderer.
    if (std::isnan(fillAmount)) return 0;
    return Clamp01(fillAmount);
}

}  // namespace qb
