#pragma once
// Where a user-interface element sits inside its parent's rectangle.
#include <optional>

#include "platform/core/component_type.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace qb {

/// A rectangle in screen pixels, origin at the bottom left (the same space as touches).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Edges shared by two neighbours belong to one of them only: min inclusive, max exclusive.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// The element's rectangle relative to its parent's. Anchors are fractions of the parent's
/// rectangle; the anchored position moves the pivot from the anchors' reference point; the size
/// delta is what the rectangle adds to the anchors' span. The object's local scale scales the
/// element and everything below it about the pivot; its local position and rotation play no part.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    static void Reflect(TypeBuilder<RectTransform>& t) {
        t.Field("anchorMin", &RectTransform::anchorMin)
            .Field("anchorMax", &RectTransform::anchorMax)
            .Field("pivot", &RectTransform::pivot)
            .Field("anchoredPosition", &RectTransform::anchoredPosition)
            .Field("sizeDelta", &RectTransform::sizeDelta);
    }

    /// The element's rectangle on screen now; empty when no canvas is above it.
    std::optional<Rect> ScreenRect() const;
};

}  // namespace qb
