#pragma once
// A sprite tinted by a colour, optionally cut down to a fill amount (progress bars).
#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace qb {

enum class FillMethod { Horizontal, Vertical, Radial };

class Image : public Graphic {
public:
    /// As set, unclamped; the element shows ShownFillAmount().
    float fillAmount = 1;
    /// "horizontal" (from the left, the default), "vertical" (from the bottom) or "radial".
    std::string fillMethod = "horizontal";

    static void Reflect(TypeBuilder<Image>& t) {
        ReflectGraphic(t);
        t.Field("sprite", &Image::spritePath_)
            .Field("fillAmount", &Image::fillAmount)
            .Field("fillMethod", &Image::fillMethod);
    }

    /// Shows a sprite; an empty one leaves the image without a sprite.
    void SetSprite(const Sprite& sprite);
    /// The sprite shown; a path set by a scene file is loaded the first time it is asked for.
    const Sprite& GetSprite() const;
    /// The fill drawn: fillAmount clamped to 0..1, and 0 for a value that is not a number.
    float ShownFillAmount() const;
    FillMethod GetFillMethod() const;

private:
    std::string spritePath_;
    mutable std::string loadedPath_;
    mutable Sprite sprite_;
};

}  // namespace qb
