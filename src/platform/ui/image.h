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
    /// From the left (the default), from the bottom, or around the centre.
    FillMethod fillMethod = FillMethod::Horizontal;

    static void Reflect(TypeBuilder<Image>& t) {
        ReflectGraphic(t);
        t.Field("sprite", &Image::sprite_)
            .Field("fillAmount", &Image::fillAmount)
            .Field("fillMethod", &Image::fillMethod,
                   {{"horizontal", FillMethod::Horizontal},
                    {"vertical", FillMethod::Vertical},
                    {"radial", FillMethod::Radial}});
    }

    /// Shows a sprite; an empty one leaves the image without a sprite.
    void SetSprite(const Sprite& sprite) { sprite_ = sprite; }
    /// The sprite shown.
    const Sprite& GetSprite() const { return sprite_; }
    /// The fill drawn: fillAmount clamped to 0..1, and 0 for a value that is not a number.
    float ShownFillAmount() const;
    FillMethod GetFillMethod() const { return fillMethod; }

private:
    Sprite sprite_;
};

}  // namespace qb
