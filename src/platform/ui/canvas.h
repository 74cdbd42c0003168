#pragma once
// The root of a user-interface tree: a screen-sized rectangle measured in reference units.
#include "platform/core/component_type.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace qb {

/// Lays its subtree out in reference units and scales them to the screen.
///
/// Scale rule: s = 2^lerp(log2(W / refW), log2(H / refH), matchWidthOrHeight), for a screen of
/// W × H pixels. 0 keeps the reference width across the screen, 1 keeps the reference height,
/// and the default 0.5 takes the geometric mean of the two ratios, a compromise that shrinks
/// neither axis alone on tablets (wider) and tall phones (taller) than the reference.
/// The canvas then spans W / s × H / s reference units.
///
/// Only the outermost canvas of a tree counts: a Canvas below another one is a plain element.
/// Root canvases draw in scene order, a higher sortingOrder on top of a lower one.
class Canvas : public Component {
public:
    static constexpr float REFERENCE_WIDTH = 1080;
    static constexpr float REFERENCE_HEIGHT = 1920;

    Vec2 referenceResolution{REFERENCE_WIDTH, REFERENCE_HEIGHT};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    static void Reflect(TypeBuilder<Canvas>& t) {
        t.Field("referenceResolution", &Canvas::referenceResolution)
            .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
            .Field("sortingOrder", &Canvas::sortingOrder);
    }

    void OnEnable() override;
    void OnDisable() override;

    /// Screen pixels per reference unit on a screen of the given size (1 for a degenerate screen).
    float ScaleFactorFor(int screenWidth, int screenHeight) const;
    /// Screen pixels per reference unit on its engine's screen.
    float ScaleFactor() const;
    /// The canvas's extent in reference units on its engine's screen, inside its safe area.
    Vec2 Size() const;
};

}  // namespace qb
