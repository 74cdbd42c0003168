/*
 * Renders small UI scenes into an image in memory and probes single pixels or counts dark ones.
 * Every test builds its own harness on a 100 x 200 screen, loads a scene assembled from JSON
 * fragments, and draws it either directly or, in the last test, through the screen capture with
 * the rasterizer installed as an engine system. Pixel rows count from the bottom, like the layout,
 * so expected positions can be read straight from an element's rectangle.
 */
#include "platform/render/ui_raster.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/device/screen_capture.h"
#include "support/harness.h"
#include "support/ui_scene.h"

namespace qb {
namespace {

using test::AddQuadrantSprite;
using test::Rgb;

// A 100 x 200 screen with a canvas of the same size, so one reference unit is one pixel.
test::HarnessOptions SmallScreen() {
    test::HarnessOptions o;
    o.screenWidth = 100;
    o.screenHeight = 200;
    return o;
}

// `extra` is spliced in as further members of the element's JSON, so when it is not empty it has
// to end with a comma, as the mirrored case below does.
std::string Element(const std::string& name, float x, float y, float w, float h, const std::string& graphic,
                    const std::string& extra = "") {
    return test::UiElement(name, x, y, w, h, graphic, extra);
}

// Elements are joined with commas by the caller, and later ones draw over earlier ones. With
// `camera` false the scene has no camera to supply a background colour.
std::string Scene(const std::string& elements, bool camera = true) {
    return test::UiScene(elements, camera);
}

Rgb At(const FrameImage& f, int x, int y) {
    return test::PixelAt(f, x, y);
}

// The default tolerance of 1 absorbs rounding: half of 255 is 127.5 and may come out as 127 or
// 128.
void ExpectNear(Rgb got, Rgb want, const std::string& what, int tolerance = 1) {
    test::ExpectPixelNear(got, want, what, tolerance);
}

constexpr Rgb BACKGROUND = test::UI_BACKGROUND;

TEST(UiRaster, ImagesDrawBackToFrontOverTheCameraBackground) {
    test::Harness h(SmallScreen());
    AddQuadrantSprite(h);
    h.LoadSceneJson(
        Scene(Element("Red", 10, 10, 30, 30, R"({"type": "Image", "color": [1, 0, 0, 1]})") + "," +
              Element("Blue", 10, 10, 10, 30, R"({"type": "Image", "color": [0, 0, 1, 1]})") + "," +
              Element("HalfGreen", 25, 10, 30, 30, R"({"type": "Image", "color": [0, 1, 0, 0.5]})") + "," +
              Element("Quads", 60, 100, 40, 40,
                      R"({"type": "Image", "sprite": "UI/Quads", "color": [0.5, 1, 1, 1]})")));
    // Rectangles include their lower edge and exclude their upper one: Red, at 10 with size 30,
    // covers pixels 10 to 39. Column 22 shows it alone, as Blue ends at 19 and HalfGreen starts at
    // 25. Over the background, half-transparent green gives half of each background channel plus
    // 128 on green.
    FrameImage f = UiRaster(h.GetEngine()).Draw(100, 200);
    ASSERT_EQ(f.width, 100);
    ASSERT_EQ(f.height, 200);
    struct Probe {
        int x, y;
        Rgb want;
        const char* what;
    } probes[] = {
        {5, 5, BACKGROUND, "outside every rectangle"},
        {9, 20, BACKGROUND, "just left of Red"},
        {10, 10, {0, 0, 255}, "a later sibling covers an earlier one"},
        {22, 39, {255, 0, 0}, "Red's top row"},
        {22, 40, BACKGROUND, "just above Red"},
        {30, 20, {128, 128, 0}, "half-transparent green over red"},
        {50, 20, {26, 179, 77}, "half-transparent green over the background"},
        // Quadrant corners, where bilinear sampling meets only the corner texel; the tint halves red.
        {61, 138, {128, 0, 0}, "sprite's top left"},
        {98, 138, {0, 255, 0}, "sprite's top right"},
        {61, 101, {0, 0, 255}, "sprite's bottom left"},
        {98, 101, {128, 255, 255}, "sprite's bottom right"},
        {80, 99, BACKGROUND, "below the sprite"},
    };
    for (const Probe& p : probes) ExpectNear(At(f, p.x, p.y), p.want, p.what);
}

// Each case lists pixels on both sides of the cut. Half of the bar from 30 to 69 ends after pixel
// 49, so 49 is filled and 51 empty; a vertical quarter is the lowest 10 rows, 80 to 89. The radial
// quarter is the top right quadrant around the centre (50, 100). Amounts outside 0 to 1 are
// clamped, so 2 looks like a full bar.
TEST(UiRaster, FillsCutTheImageFromTheirStartingSide) {
    struct Case {
        const char* graphic;
        const char* extra;
        std::vector<std::pair<int, int>> filled, empty;  // points in a 40 x 40 element at (30, 80)
    } cases[] = {
        {R"("fillAmount": 0.5)", "", {{31, 81}, {49, 119}}, {{51, 81}, {69, 119}}},
        {R"("fillAmount": 0.25, "fillMethod": "vertical")", "", {{31, 81}, {69, 89}}, {{31, 91}, {69, 119}}},
        // Mirrored about its left edge, the pivot, it covers -10..30 and fills from the right.
        {R"("fillAmount": 0.5)",
         R"("scale": [-1, 1, 1], )",
         {{11, 81}, {29, 119}},
         {{1, 81}, {9, 119}, {35, 100}}},
        {R"("fillAmount": 0.25, "fillMethod": "radial")",
         "",
         {{55, 115}, {68, 101}},
         {{45, 115}, {55, 85}, {45, 85}}},
        {R"("fillAmount": 0)", "", {}, {{31, 81}, {50, 100}, {69, 119}}},
        {R"("fillAmount": 2)", "", {{31, 81}, {50, 100}, {69, 119}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extra) + c.graphic);
        // A fresh harness per case, so no earlier bar is left on the screen.
        test::Harness h(SmallScreen());
        h.LoadSceneJson(Scene(
            Element("Bar", 30, 80, 40, 40,
                    std::string(R"({"type": "Image", "color": [1, 1, 0, 1], )") + c.graphic + "}", c.extra)));
        FrameImage f = UiRaster(h.GetEngine()).Draw(100, 200);
        for (auto [x, y] : c.filled)
            ExpectNear(At(f, x, y), {255, 255, 0}, "filled " + std::to_string(x) + "," + std::to_string(y));
        for (auto [x, y] : c.empty)
            ExpectNear(At(f, x, y), BACKGROUND, "empty " + std::to_string(x) + "," + std::to_string(y));
    }
}

// The limits start reversed, so the first dark pixel sets both ends. With no ink inside they keep
// these values and mean nothing, so check `inside` before using them.
struct Ink {
    int inside = 0, outside = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;  // of the dark pixels inside
};

// Dark pixels of a black text, inside and outside a rectangle of screen pixels.
Ink CountInk(const FrameImage& f, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            Rgb p = At(f, x, y);
            // The three channels together must stay below 90 of 765. That leaves out the softened
            // edges of letters, the background, and also pure red, whose sum is 255.
            if (p[0] + p[1] + p[2] >= 90) continue;
            // The rectangle is half open: x1 and y1 are the first column and row outside, so an
            // element's position plus its size can be passed as it is.
            if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                ++ink.outside;
                continue;
            }
            ++ink.inside;
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

TEST(UiRaster, TextsDrawInsideTheirRectangleWhereTheirAlignmentPutsThem) {
    struct Case {
        const char* text;
        const char* alignment;
        int fontSize;
        // The corner cases are not 0 and 1 because the ink has a size of its own: UpperLeft at 0.1
        // expects its centre near x 18, a little inside the edge at 10.
        float alignX, alignY;  // where the ink's centre sits across the rectangle, 0 left / bottom
    } cases[] = {
        {"HI", "MiddleCenter", 20, 0.5f, 0.5f},
        {"HI", "UpperLeft", 20, 0.1f, 0.85f},
        {"HI", "LowerRight", 20, 0.9f, 0.15f},
        // Far too big for the rectangle: cut at its edges.
        {"WWWWWWWW", "MiddleCenter", 60, 0.5f, 0.5f},
        {"WIDE WORDS WRAP", "MiddleCenter", 16, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.alignment);
        test::Harness h(SmallScreen());
        h.LoadSceneJson(
            Scene(Element("Label", 10, 120, 80, 50,
                          R"({"type": "Text", "color": [0, 0, 0, 1], "text": ")" + std::string(c.text) +
                              R"(", "fontSize": )" + std::to_string(c.fontSize) + R"(, "alignment": ")" +
                              c.alignment + R"("})")));
        FrameImage f = UiRaster(h.GetEngine()).Draw(100, 200);
        Ink ink = CountInk(f, 10, 120, 90, 170);
        EXPECT_GT(ink.inside, 20);
        // Holds for the oversized text too, so glyphs are cut at the rectangle and do not spill
        // over.
        EXPECT_EQ(ink.outside, 0);
        // The checks above do not stop the test, so this skips the centre of a case without ink
        // and goes on to the next.
        if (ink.inside == 0) continue;
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0f, 10 + 80 * c.alignX, 12.0f);
        EXPECT_NEAR((ink.minY + ink.maxY) / 2.0f, 120 + 50 * c.alignY, 10.0f);
    }
}

TEST(UiRaster, WrappedLinesStackDownwards) {
    test::Harness h(SmallScreen());
    // In the raw string the \n stays two characters, and the JSON parser turns it into the line
    // break.
    h.LoadSceneJson(
        Scene(Element("Label", 10, 100, 80, 80,
                      R"({"type": "Text", "color": [0, 0, 0, 1], "text": "ONE TWO\nSIX", "fontSize": 20})")));
    FrameImage f = UiRaster(h.GetEngine()).Draw(100, 200);
    // "ONE TWO" does not fit 80 pixels at this size: three lines, each about 23 pixels apart.
    Ink ink = CountInk(f, 10, 100, 90, 180);
    EXPECT_EQ(ink.outside, 0);
    // Three lines span two steps of about 23 pixels plus the height of a letter, roughly 60. Two
    // lines would fall below the lower bound and four would exceed the upper one.
    EXPECT_GT(ink.maxY - ink.minY, 55);
    EXPECT_LT(ink.maxY - ink.minY, 75);
}

TEST(UiRaster, WithoutTheFontTextsDrawNothingAndWarnOnce) {
    test::Harness h(SmallScreen());
    h.LoadSceneJson(
        Scene(Element("Label", 10, 120, 80, 50, R"({"type": "Text", "color": [0, 0, 0, 1], "text": "HI"})") +
              "," + Element("Box", 10, 10, 20, 20, R"({"type": "Image", "color": [1, 0, 0, 1]})")));
    // Capturing starts before the rasterizer exists, so a warning is counted whether it comes from
    // the constructor or from a draw.
    test::LogCapture log;
    UiRaster raster(h.GetEngine(), h.DataDir() / "missing.ttf");
    FrameImage first = raster.Draw(100, 200);
    FrameImage second = raster.Draw(100, 200);
    // The red box does not count as ink, so zero means that no text was drawn.
    EXPECT_EQ(CountInk(second, 0, 0, 100, 200).inside, 0);
    ExpectNear(At(second, 15, 15), {255, 0, 0}, "images still draw");
    // The second draw must give the same picture as the first, not only stay quiet about the font.
    EXPECT_EQ(first.rgb, second.rgb);
    int warnings = 0;
    for (const std::string& line : log.Lines()) warnings += line.find("missing.ttf") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST(UiRaster, TheFrameSourceDrawsAtTheCurrentResolutionOverSkyBlueWithoutACamera) {
    test::Harness h(SmallScreen());
    h.LoadSceneJson(
        Scene(Element("Box", 20, 20, 40, 40, R"({"type": "Image", "color": [1, 0, 0, 1]})"), false));
    // Tests keep the blank frame unless they install the rasterizer.
    EXPECT_EQ(ScreenCapture::CurrentFrame().rgb, std::vector<uint8_t>(100 * 200 * 3, 0));
    // Installing the rasterizer as a system is what makes ScreenCapture return drawn frames from
    // here on.
    h.GetEngine().AddSystem(std::make_unique<UiRaster>(h.GetEngine()));
    // Half of the original size in both directions, so the layout keeps its proportions and each
    // coordinate halves: the box from 20 to 60 becomes 10 to 30.
    Screen::SetResolution(50, 100, true);
    FrameImage f = ScreenCapture::CurrentFrame();
    ASSERT_EQ(f.width, 50);
    ASSERT_EQ(f.height, 100);
    // The screen's layout at half size: the box covers pixels 10..29.
    ExpectNear(At(f, 10, 10), {255, 0, 0}, "box corner");
    ExpectNear(At(f, 29, 29), {255, 0, 0}, "box far corner");
    // The first pixel past the box, together with (9, 9) below, pins its edges exactly and shows
    // the colour used when no camera gives one.
    ExpectNear(At(f, 30, 20), {115, 184, 242}, "beside the box");
    ExpectNear(At(f, 9, 9), {115, 184, 242}, "below the box");
}

}  // namespace
}  // namespace qb
