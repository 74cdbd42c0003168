#pragma once
// What user-interface elements that draw have in common: a colour, and whether touches hit them.
#include <optional>

#include "platform/core/component_type.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"

namespace qb {

/// Base of Image and Text. An active, enabled graphic with raycastTarget set takes touches over its
/// rectangle whatever its alpha: a transparent overlay still belongs to the button below it.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    /// The element's rectangle on screen now; empty when no canvas is above it.
    std::optional<Rect> ScreenRect() const;

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;

    template <class T>
    static void ReflectGraphic(TypeBuilder<T>& t) {
        t.Field("color", static_cast<Color T::*>(&Graphic::color))
            .Field("raycastTarget", static_cast<bool T::*>(&Graphic::raycastTarget));
    }
};

}  // namespace qb
