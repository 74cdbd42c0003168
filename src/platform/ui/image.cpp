#include "platform/ui/image.h"

#include <cmath>

#include "platform/ui/layout.h"

namespace qb {

std::optional<Rect> Graphic::ScreenRect() const {
    return UiScreenRect(GetGameObject());
}

void Image::SetSprite(const Sprite& sprite) {
    sprite_ = sprite;
    spritePath_ = loadedPath_ = sprite.Path();
}

const Sprite& Image::GetSprite() const {
    if (loadedPath_ != spritePath_) {
        sprite_ = spritePath_.empty() ? Sprite{} : Sprite::Load(spritePath_);
        loadedPath_ = spritePath_;
    }
    return sprite_;
}

float Image::ShownFillAmount() const {
    // A progress of 0/0 must show an empty bar, not poison the renderer.
    if (std::isnan(fillAmount)) return 0;
    return Clamp01(fillAmount);
}

FillMethod Image::GetFillMethod() const {
    if (fillMethod == "vertical") return FillMethod::Vertical;
    if (fillMethod == "radial") return FillMethod::Radial;
    return FillMethod::Horizontal;
}

}  // namespace qb
