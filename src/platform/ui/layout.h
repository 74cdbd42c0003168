#pragma once
// Where every user-interface element is on screen, in which order elements draw, and which one a
// touch hits. Rendering draws the list this file builds; it adds no rules of its own.
//
// Layout: a root canvas covers the screen (canvas.h). Each element's rectangle follows from its
// parent's by its RectTransform (rect_transform.h); an object without one fills its parent's
// rectangle. Local scale multiplies down the tree.
//
// Draw order, back to front: root canvases by sortingOrder, then scene order; inside a canvas,
// depth first, a parent before its children and earlier siblings before later ones, the
// graphics of one object in component order. So later siblings and deeper children are on top.
//
// Only active objects that are not being destroyed, and enabled graphics, are laid out for drawing.
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"

namespace qb {

class Engine;
class GameObject;
class Graphic;

struct UiDrawItem {
    Graphic* graphic = nullptr;
    Rect rect;   // screen pixels
    Vec2 scale;  // screen pixels per reference unit here (canvas scale times local scales): font sizes
};

/// Every graphic to draw, back to front.
std::vector<UiDrawItem> UiDrawList(const Engine& engine);

/// The topmost raycast target whose rectangle holds a screen point; null when there is none.
Graphic* UiRaycast(const Engine& engine, Vec2 screenPoint);

/// An object's rectangle on screen, whether or not it is active; empty when no canvas is above it.
std::optional<Rect> UiScreenRect(const GameObject& object);

}  // namespace qb
