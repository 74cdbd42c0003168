#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "support/harness.h"

namespace qb {
namespace {

void ExpectRect(const std::optional<Rect>& got, Rect want, const std::string& what) {
    // Ends this helper but not the calling test, and keeps the lines below from reading an empty
    // optional.
    ASSERT_TRUE(got.has_value()) << what;
    const float tol = 0.01f;
    EXPECT_NEAR(got->x, want.x, tol) << what;
    EXPECT_NEAR(got->y, want.y, tol) << what;
    EXPECT_NEAR(got->width, want.width, tol) << what;
    EXPECT_NEAR(got->height, want.height, tol) << what;
}

// A title bar pinned to the top centre and a button row stretched along the bottom with margins.
std::string ScalingScene(float match) {
    // The title hangs from the top edge, so it covers the units from 50 to 250 below it. The row
    // is anchored to both sides, where a width of -100 means the canvas width less 100, leaving 50
    // on each side.
    return R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "matchWidthOrHeight": )" +
           std::to_string(match) + R"(}], "children": [
        {"name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
            "pivot": [0.5, 1], "anchoredPosition": [0, -50], "sizeDelta": [600, 200]}, {"type": "Image"}]},
        {"name": "Row", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
            "pivot": [0.5, 0], "anchoredPosition": [0, 40], "sizeDelta": [-100, 150]}, {"type": "Image"}]}]}]})";
}

TEST(CanvasTest, ReferenceUnitsScaleToTheScreenByTheMatchRule) {
    struct Case {
        int width, height;
        float match, scale;
    };
    // Between the two extremes the ratios are blended by geometric mean. For 1536 x 2048 they are
    // about 1.422 and 1.067, which gives about 1.232, where a plain average would give 1.244. On
    // 1080 x 2400 they are 1 and 1.25, which gives about 1.118.
    const Case cases[] = {
        {1080, 1920, 0.5f, 1.0f},
        {2160, 3840, 0.5f, 2.0f},
        {720, 1280, 0.5f, 2.0f / 3.0f},
        {1536, 2048, 0.0f, 1536.0f / 1080.0f},  // width kept
        {1536, 2048, 1.0f, 2048.0f / 1920.0f},  // height kept
        {1536, 2048, 0.5f, std::sqrt(1536.0f / 1080.0f * 2048.0f / 1920.0f)},
        {1080, 2400, 0.5f, std::sqrt(2400.0f / 1920.0f)},
    };
    for (const Case& c : cases) {
        test::HarnessOptions o;
        o.screenWidth = c.width;
        o.screenHeight = c.height;
        test::Harness h(o);
        h.LoadSceneJson(ScalingScene(c.match));
        std::string what =
            std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match);
        const float s = c.scale, w = static_cast<float>(c.width), hh = static_cast<float>(c.height);
        EXPECT_NEAR(h.Find("UI").GetComponent<Canvas>()->ScaleFactor(), s, 1e-4f) << what;
        // The size is in reference units, so multiplying by the scale must give back the screen's
        // pixels.
        Vec2 size = h.Find("UI").GetComponent<Canvas>()->Size();
        EXPECT_NEAR(size.x * s, w, 0.01f) << what;
        EXPECT_NEAR(size.y * s, hh, 0.01f) << what;
        ExpectRect(UiScreenRect(h.Find("UI")), {0, 0, w, hh}, what + " canvas");
        // On 2160 x 3840 the scale is 2: x is 1080 - 600 = 480, y is 3840 - 500 = 3340, and the
        // size is 1200 x 400.
        ExpectRect(UiScreenRect(h.Find("UI/Title")), {w / 2 - 300 * s, hh - 250 * s, 600 * s, 200 * s},
                   what + " title");
        // At the same scale of 2 the row starts at (100, 80) and is 2160 - 200 = 1960 wide and 300
        // high.
        ExpectRect(UiScreenRect(h.Find("UI/Row")), {50 * s, 40 * s, w - 100 * s, 150 * s}, what + " row");
        std::vector<UiDrawItem> items = UiDrawList(h.GetEngine());
        // The two images are listed; the canvas object carries no graphic and adds nothing.
        ASSERT_EQ(items.size(), 2u);
        ExpectRect(items[0].rect, {w / 2 - 300 * s, hh - 250 * s, 600 * s, 200 * s}, what + " drawn title");
        EXPECT_NEAR(items[0].scale.x, s, 1e-4f) << what << ": font sizes scale with the canvas";
        EXPECT_NEAR(items[0].scale.y, s, 1e-4f) << what;
    }
}

// A phone's notch and home bar: the top row comes down by the top inset and the bottom row up by
// the bottom one, at the same scale, and a touch finds them where they are drawn.
TEST(CanvasTest, TheTreeKeepsInsideTheSafeArea) {
    test::HarnessOptions o;
    o.screenWidth = 1080;
    o.screenHeight = 1920;
    test::Harness h(o);
    h.LoadSceneJson(ScalingScene(0.5f));
    h.GetEngine().GetDevice().SetSafeArea({10, 30, 120, 60});
    const float w = 1080, hh = 1920;
    EXPECT_NEAR(h.Find("UI").GetComponent<Canvas>()->ScaleFactor(), 1.0f, 1e-4f);
    Vec2 size = h.Find("UI").GetComponent<Canvas>()->Size();
    EXPECT_NEAR(size.x, w - 40, 0.01f);
    EXPECT_NEAR(size.y, hh - 180, 0.01f);
    ExpectRect(UiScreenRect(h.Find("UI/Title")), {10 + (w - 40) / 2 - 300, hh - 120 - 250, 600, 200},
               "title");
    ExpectRect(UiScreenRect(h.Find("UI/Row")), {10 + 50, 60 + 40, w - 40 - 100, 150}, "row");
    EXPECT_EQ(UiRaycast(h.GetEngine(), {540, 60 + 40 + 75}), h.Find("UI/Row").GetComponent<Graphic>());
    EXPECT_EQ(UiRaycast(h.GetEngine(), {540, 50}), nullptr) << "the row is no longer under the home bar";
}

TEST(CanvasTest, ADegenerateScreenOrReferenceGivesScaleOne) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}]}]})");
    Canvas& c = *h.Find("UI").GetComponent<Canvas>();
    // A width of zero, a negative height and a zero in the reference size have no usable ratio.
    // Each falls back to 1, which keeps a division by zero out of the layout.
    EXPECT_EQ(c.ScaleFactorFor(0, 1920), 1.0f);
    EXPECT_EQ(c.ScaleFactorFor(1080, -1), 1.0f);
    c.referenceResolution = {0, 1920};
    EXPECT_EQ(c.ScaleFactorFor(1080, 1920), 1.0f);
}

TEST(RectLayoutTest, ScaleParentsAndStretchCompose) {
    test::Harness h;  // 1080 x 1920: one reference unit is one pixel
    h.LoadSceneJson(R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "scale": [0.5, 0.5, 1],
         "components": [{"type": "RectTransform", "anchoredPosition": [100, 0], "sizeDelta": [400, 400]}],
         "children": [
            {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                "pivot": [0, 0], "anchoredPosition": [10, 10], "sizeDelta": [100, 100]}],
             "children": [{"name": "Fill"}]},
            {"name": "Mirrored", "scale": [-1, 1, 1], "components": [{"type": "RectTransform",
                "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [100, 100]}, {"type": "Image"}]},
            {"name": "Inset", "position": [999, 999, 0], "rotation": [0, 0, 45], "components": [{"type": "RectTransform",
                "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]}]}]}]}]})");
    // The panel's pivot sits 100 units right of the screen centre; half scale halves it about there.
    ExpectRect(UiScreenRect(h.Find("Panel")), {540, 860, 200, 200}, "panel");
    // The panel's bottom left corner is at (540, 860). The offset of 10 and the size of 100 are in
    // the panel's units, so half scale makes them 5 and 50.
    ExpectRect(UiScreenRect(h.Find("Panel/Corner")), {545, 865, 50, 50},
               "corner in the panel's scaled units");
    ExpectRect(UiScreenRect(h.Find("Panel/Corner/Fill")), {545, 865, 50, 50},
               "no RectTransform fills the parent");
    // The pivot lies on the panel's left edge at x = 540, and the 50 pixels extend to the left of
    // it, from 490 to 540. The rectangle keeps a positive width; the mirroring shows in the draw
    // item's scale.
    ExpectRect(UiScreenRect(h.Find("Panel/Mirrored")), {490, 860, 50, 50},
               "a negative scale mirrors about the pivot");
    std::vector<UiDrawItem> items = UiDrawList(h.GetEngine());
    ASSERT_EQ(items.size(), 1u);
    // The product of both scales: -1 * 0.5 across and 1 * 0.5 up.
    EXPECT_EQ(items[0].scale, (Vec2{-0.5f, 0.5f})) << "the renderer is told to mirror it";
    // Stretched over the 400-unit panel less 40, so 360 units or 180 pixels, with 20 units or 10
    // pixels free on each side.
    ExpectRect(UiScreenRect(h.Find("Panel/Inset")), {550, 870, 180, 180},
               "local position and rotation play no part");
    h.Find("Panel").GetTransform().SetLocalScale({1, 1, 1});
    // At full scale the panel spans 400 pixels around (640, 960), so its corner is at (440, 760)
    // and the offset of 10 counts in full. No frame runs between the change and this check.
    ExpectRect(UiScreenRect(h.Find("Panel/Corner")), {450, 770, 100, 100},
               "the layout follows a scale change at once");
    // An object with no canvas above it has no place on the screen, hence no rectangle.
    GameObject& outside = h.GetEngine().CreateObject("Outside");
    EXPECT_FALSE(UiScreenRect(outside).has_value());
}

TEST(RectLayoutTest, InactiveElementsStillHaveARect) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Hidden", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [10, 20]}]}]}]})");
    GameObject& ui = h.Find("UI");
    GameObject& hidden = ui.GetTransform().GetChild(0).GetGameObject();
    // Centred on the 1080 x 1920 screen: 540 - 5 = 535 and 960 - 10 = 950.
    ExpectRect(UiScreenRect(hidden), {535, 950, 10, 20}, "inactive");
}

TEST(RectLayoutTest, SceneFilesGiveTwoNumbersPerVector) {
    test::TempDir dir;
    test::Harness h;
    auto file = dir.Path() / "Bad.json";
    std::ofstream(file) << R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Title", "components": [{"type": "RectTransform", "anchoredPosition": [0, -50, 0]}]}]}]})";
    test::LogCapture log;
    std::string error;
    // The third number is refused and not ignored, and the message gives the object's path, the
    // component and the field.
    EXPECT_FALSE(h.GetEngine().LoadSceneFile(file, "Bad", &error));
    EXPECT_NE(error.find("UI/Title: RectTransform.anchoredPosition: expected an array of 2 numbers"),
              std::string::npos)
        << error;
}

// Names of the drawn objects from back to front: what comes later in the list is drawn over what
// comes before.
std::vector<std::string> DrawOrder(test::Harness& h) {
    std::vector<std::string> names;
    for (const UiDrawItem& item : UiDrawList(h.GetEngine()))
        names.push_back(item.graphic->GetGameObject().Name());
    return names;
}

TEST(DrawOrderTest, CanvasesBySortingOrderThenParentsBeforeChildrenAndSiblingsInOrder) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [
        {"name": "Front", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
            {"name": "A1", "components": [{"type": "Image"}], "children": [
                {"name": "A1a", "components": [{"type": "Text"}]},
                {"name": "A1b", "components": [{"type": "Image"}]}]},
            {"name": "A2", "components": [{"type": "Canvas", "sortingOrder": -10}, {"type": "Image"}]},
            {"name": "A3", "active": false, "components": [{"type": "Image"}]},
            {"name": "A4", "components": [{"type": "Image", "enabled": false}],
             "children": [{"name": "A4a", "components": [{"type": "Image"}]}]}]},
        {"name": "Back", "components": [{"type": "Canvas"}], "children": [
            {"name": "B1", "components": [{"type": "Image"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Canvas"}], "children": [
            {"name": "C1", "components": [{"type": "Image"}]}]},
        {"name": "Disabled", "components": [{"type": "Canvas", "enabled": false}], "children": [
            {"name": "D1", "components": [{"type": "Image"}]}]},
        {"name": "Loose", "components": [{"type": "Image"}]}]})");
    // Back has the default order and comes before Front with 5. A2's own canvas with -10 does not
    // move it out of its place among its siblings. A4's image is disabled, yet its child is still
    // drawn. A3 is inactive, the canvases of C1 and D1 are off, and Loose has no canvas, so these
    // are left out.
    EXPECT_EQ(DrawOrder(h), (std::vector<std::string>{"B1", "A1", "A1a", "A1b", "A2", "A4a"}));

    // A sibling moved to the end draws last; an element destroyed this frame is gone from the list.
    h.Find("Front/A1").GetTransform().SetSiblingIndex(10);
    Destroy(h.Find("Back/B1"));
    // The index 10 is beyond Front's four children and puts A1 at the end. Its children move with
    // it and still follow their parent.
    EXPECT_EQ(DrawOrder(h), (std::vector<std::string>{"A2", "A4a", "A1", "A1a", "A1b"}));
}

}  // namespace
}  // namespace qb
