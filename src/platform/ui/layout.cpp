#include "platform/ui/layout.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace qb {

namespace {

/// An element's own space: where its rectangle starts on screen, how many pixels one of its
/// units covers, and its size in those units.
struct Frame {
    Vec2 origin;
    // Negative on an axis that local scales mirror; ToRect turns the result into a plain
    // rectangle.
    Vec2 unit;
    Vec2 size;
};

Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
Vec2 Add(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 Sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

Frame CanvasFrame(const Canvas& canvas) {
    const Device& d = canvas.GetGameObject().GetEngine().GetDevice();
    float s = canvas.ScaleFactor();
    // The tree spans the safe area, so what is anchored to an edge keeps clear of a notch or a
    // home bar; the scale stays the whole screen's.
    const SafeInsets& in = d.SafeArea();
    Vec2 origin{static_cast<float>(in.left), static_cast<float>(in.bottom)};
    Vec2 screen{static_cast<float>(d.ScreenWidth() - in.left - in.right),
                static_cast<float>(d.ScreenHeight() - in.top - in.bottom)};
    return {origin, {s, s}, {std::max(screen.x, 0.0f) / s, std::max(screen.y, 0.0f) / s}};
}

Frame ChildFrame(const Frame& parent, const GameObject& child) {
    // Without a RectTransform an object stretches over its parent.
    Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, position, sizeDelta;
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
        position = rt->anchoredPosition;
        sizeDelta = rt->sizeDelta;
    }
    // On one axis, with a parent 1000 units wide, anchors 0.25 and 0.75, pivot 0.5, position 10
    // and sizeDelta -100: a0 is 250, span 500, size 400, and the pivot sits at 250 + 250 + 10 =
    // 510.
    Vec2 a0 = Mul(parent.size, anchorMin);
    Vec2 span = Sub(Mul(parent.size, anchorMax), a0);
    Vec2 size = Add(span, sizeDelta);
    Vec2 pivotInParent = Add(Add(a0, Mul(span, pivot)), position);
    Vec3 scale = child.GetTransform().LocalScale();

    Frame f;
    f.unit = Mul(parent.unit, {scale.x, scale.y});
    f.size = size;
    // The pivot is placed in the parent's units and the element's own extent in its scaled ones,
    // so local scale grows or shrinks it around the pivot. Continuing the example with parent
    // origin 0, parent unit 2 and local scale 0.5: 510 × 2 - 400 × 0.5 × 1 = 820.
    f.origin = Sub(Add(parent.origin, Mul(pivotInParent, parent.unit)), Mul(Mul(size, pivot), f.unit));
    return f;
}

Rect ToRect(const Frame& f) {
    // A negative scale mirrors the element; its rectangle is the same area.
    Vec2 extent = Mul(f.size, f.unit);
    // With origin 100, size 50 and unit -2 the extent is -100, so the rectangle starts at 0 and is
    // 100 wide.
    Vec2 lo{std::min(f.origin.x, f.origin.x + extent.x), std::min(f.origin.y, f.origin.y + extent.y)};
    return {lo.x, lo.y, std::abs(extent.x), std::abs(extent.y)};
}

bool Shown(const GameObject& o) {
    return o.ActiveInHierarchy() && !o.IsDestroyed();
}

const Canvas* RootCanvasOf(const GameObject& object) {
    const Canvas* root = nullptr;
    // Keeps overwriting root on the way up, so the canvas nearest the scene root wins, enabled or
    // not.
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (const Canvas* c = t->GetGameObject().GetComponent<Canvas>()) root = c;
    return root;
}

/// Where an object stands in scene order: its sibling index at each level from the root down.
std::vector<int> SceneOrder(const GameObject& o) {
    std::vector<int> key;
    for (const Transform* t = &o.GetTransform(); t; t = t->Parent()) key.push_back(t->GetSiblingIndex());
    // Root level first, so comparing keys follows a depth-first walk: {0, 2} sorts before {1}, and
    // a parent {1} before its child {1, 0}.
    std::reverse(key.begin(), key.end());
    return key;
}

/// A canvas below another is a plain element of that one's tree, enabled or not.
bool IsOutermost(const Canvas& c) {
    for (const Transform* t = c.GetTransform().Parent(); t; t = t->Parent())
        if (t->GetGameObject().GetComponent<Canvas>()) return false;
    return true;
}

std::vector<const Canvas*> RootCanvases(const Engine& engine) {
    std::vector<std::pair<std::vector<int>, const Canvas*>> found;
    if (const auto* events = engine.GetSystem<EventSystem>())
        for (const Canvas* c : events->Canvases())
            if (Shown(c->GetGameObject()) && IsOutermost(*c))
                found.emplace_back(SceneOrder(c->GetGameObject()), c);
    std::sort(found.begin(), found.end());
    std::vector<const Canvas*> out;
    for (auto& [key, c] : found) out.push_back(c);
    return out;
}

void CollectGraphics(GameObject& o, const Frame& frame, std::vector<UiDrawItem>& out) {
    Rect rect = ToRect(frame);
    for (auto& c : o.Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsEnabled())
            out.push_back({g, rect, frame.unit});
    for (Transform* child : o.GetTransform().Children()) {
        GameObject& co = child->GetGameObject();
        // Skipping a hidden child drops its whole subtree. A nested canvas gets no special case
        // and is placed like any other child.
        if (Shown(co)) CollectGraphics(co, ChildFrame(frame, co), out);
    }
}

}  // namespace

std::vector<UiDrawItem> UiDrawList(const Engine& engine) {
    std::vector<const Canvas*> canvases = RootCanvases(engine);
    // Must be stable: canvases with equal sortingOrder keep the scene order RootCanvases gave
    // them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<UiDrawItem> items;
    for (const Canvas* c : canvases) CollectGraphics(c->GetGameObject(), CanvasFrame(*c), items);
    return items;
}

Graphic* UiRaycast(const Engine& engine, Vec2 screenPoint) {
    std::vector<UiDrawItem> items = UiDrawList(engine);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->graphic->raycastTarget && it->rect.Contains(screenPoint)) return it->graphic;
    return nullptr;
}

std::optional<Rect> UiScreenRect(const GameObject& object) {
    const Canvas* canvas = RootCanvasOf(object);
    if (!canvas) return std::nullopt;
    std::vector<const GameObject*> chain;
    // Ends because the canvas was found on this same path. Its own object stays out of the chain,
    // since CanvasFrame already describes it; asked about that object, the function returns the
    // full screen.
    for (const GameObject* o = &object; o != &canvas->GetGameObject();
         o = &o->GetTransform().Parent()->GetGameObject())
        chain.push_back(o);
    Frame f = CanvasFrame(*canvas);
    // The chain was collected from the object upwards, so it is read in reverse to apply parents
    // first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = ChildFrame(f, **it);
    return ToRect(f);
}

std::optional<Rect> RectTransform::ScreenRect() const {
    return UiScreenRect(GetGameObject());
}

}  // namespace qb
