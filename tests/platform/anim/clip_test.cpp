/*
 * Checks how clip JSON is parsed, sampled and loaded, without a player. Bad input must yield no
 * clip and a message that leads with the clip's name and the place of the fault. Valid clips are
 * sampled directly at chosen times, before, between and after their keys. Loading goes through a
 * harness that supplies the resource directory, and reports failures to the log instead of through
 * an error string.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/anim/clip.h"
#include "support/harness.h"

namespace qb {
namespace {

// Misspelt keys such as "paht" and "lenght" are deliberate: an unknown key is refused rather than
// ignored, so a typo cannot silently drop a setting.
TEST(ClipTest, AMalformedClipIsRefusedWithWhereAndWhat) {
    struct Case {
        const char* json;
        // The expected start of the error, not all of it; "T" is the name given to the parser.
        const char* message;
    };
    const Case cases[] = {
        {R"({"curves": [{"property": "size", "keys": [[0, 1]]}]})",
         "T: curves[0].property: unknown property 'size'"},
        {R"({"curves": [{"property": "position.w", "keys": [[0, 1]]}]})",
         "T: curves[0].property: no channel 'w' on position"},
        {R"({"curves": [{"property": "position.xy", "keys": [[0, 1]]}]})",
         "T: curves[0].property: no channel 'xy' on position"},
        {R"({"curves": [{"property": "fill.x", "keys": [[0, 1]]}]})",
         "T: curves[0].property: no channel 'x' on fill"},
        {R"({"curves": [{"keys": [[0, 1]]}]})", "T: curves[0].property: every curve needs a property"},
        {R"({"curves": [{"property": "position", "keys": [[0, [1, 2]]]}]})",
         "T: curves[0].keys[0]: expected an array of 3 numbers"},
        {R"({"curves": [{"property": "color", "keys": [[0, [1, 1, 1]]]}]})",
         "T: curves[0].keys[0]: expected an array of 4 numbers"},
        {R"({"curves": [{"property": "fill", "keys": [[0, 0], [1, "full"]]}]})",
         "T: curves[0].keys[1]: expected a number"},
        {R"({"curves": [{"property": "active", "keys": [[0, 1]]}]})",
         "T: curves[0].keys[0]: expected true or false"},
        {R"({"curves": [{"property": "fill", "keys": [[1, 0], [0.5, 1]]}]})",
         "T: curves[0].keys[1]: keys must be in time order"},
        {R"({"curves": [{"property": "fill", "keys": [[-1, 0]]}]})",
         "T: curves[0].keys[0]: a time cannot be negative"},
        {R"({"curves": [{"property": "fill", "keys": [{"time": 0, "value": 1}]}]})",
         "T: curves[0].keys[0]: expected [time, value]"},
        {R"({"curves": [{"property": "fill", "keys": []}]})",
         "T: curves[0].keys: expected an array of [time, value] keys"},
        {R"({"curves": [{"property": "fill", "paht": "", "keys": [[0, 1]]}]})",
         "T: curves[0].paht: unknown key"},
        {R"({"curves": [{"property": "fill", "interpolation": "cubic", "keys": [[0, 1]]}]})",
         "T: curves[0].interpolation: expected \"linear\" or \"step\""},
        {R"({"curves": [], "lenght": 1})", "T: lenght: unknown key"},
        {R"({"curves": [], "length": -1})", "T: length: expected a number of seconds, 0 or more"},
        {R"({"curves": [], "wrap": "bounce"})", "T: wrap: expected \"once\", \"loop\" or \"hold\""},
        {R"({"wrap": "once"})", "T: curves: expected an array of curves"},
        {R"([1, 2])", "T: a clip must be a JSON object"},
        {R"({"curves": [)", "T: not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Clip::Parse(c.json, "T", &error), nullptr) << c.json;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The parser may add detail after the prefix without breaking it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

// Equal key times are allowed, unlike decreasing ones, and make a jump in the value.
TEST(ClipTest, CurvesInterpolateLinearlyOrStepAndHoldTheirEnds) {
    // A jump at 1 s (two keys at the same time) goes straight to the later key.
    auto clip = Clip::Parse(R"({"curves": [
        {"property": "fill", "keys": [[0.5, 0], [1, 10], [1, 20], [2, 0]]},
        {"property": "fill", "interpolation": "step", "keys": [[0.5, 0], [1, 10], [1, 20], [2, 0]]},
        {"property": "active", "keys": [[0.5, false], [1.5, true]]}]})",
                            "T");
    ASSERT_NE(clip, nullptr);
    // The length spans all curves: the fill curves end at 2 s although the activation curve ends
    // at 1.5 s.
    EXPECT_EQ(clip->Length(), 2.0f) << "the last key's time";
    EXPECT_EQ(clip->Wrap(), ClipWrap::Once);
    EXPECT_TRUE(clip->Curves()[2].step) << "activation always steps";
    struct Case {
        float time, linear, step, active;
    };
    // Linear at 0.75 s is halfway from 0 to 10, so 5; at 1.25 s it is a quarter of the way from 20
    // down to 0, so 15. Step keeps 20 from 1 s until the key at 2 s. Activation reads as 0 or 1
    // and flips at 1.5 s. Times before the first key or after the last give that key's value.
    const Case cases[] = {{0, 0, 0, 0},       {0.5f, 0, 0, 0},   {0.75f, 5, 0, 0}, {1, 20, 20, 0},
                          {1.25f, 15, 20, 0}, {1.5f, 10, 20, 1}, {2, 0, 0, 1},     {5, 0, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(clip->Curves()[0].Sample(c.time)[0], c.linear) << c.time;
        EXPECT_FLOAT_EQ(clip->Curves()[1].Sample(c.time)[0], c.step) << c.time;
        EXPECT_FLOAT_EQ(clip->Curves()[2].Sample(c.time)[0], c.active) << c.time;
    }

    // A stated length may run past the last key: the only key is at 0, yet the clip lasts 3 s.
    auto longer = Clip::Parse(
        R"({"length": 3, "wrap": "loop", "curves": [{"property": "fill", "keys": [[0, 1]]}]})", "L");
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(longer->Length(), 3.0f);
    EXPECT_EQ(longer->Wrap(), ClipWrap::Loop);
    EXPECT_EQ(longer->Name(), "L");
}

TEST(ClipTest, ClipsLoadByResourcePathAndAreNamedAfterItsLastPart) {
    test::TempDir resources;
    std::filesystem::create_directories(resources.Path() / "Clips/HUD");
    std::ofstream(resources.Path() / "Clips/HUD/ShowBuild.json")
        << R"({"curves": [{"property": "scale", "keys": [[0, [0, 0, 0]], [0.3, [1, 1, 1]]]}]})";
    std::ofstream(resources.Path() / "Clips/HUD/Broken.json")
        << R"({"curves": [{"property": "scale", "keys": [[0, 1]]}]})";
    test::HarnessOptions o;
    o.resourceDir = resources.Path();
    // Load is given only a resource path, so the harness with this directory has to exist before
    // the first call.
    test::Harness h(o);

    // Created after the harness, so that the error counts cover only the loads below.
    test::LogCapture log;
    auto clip = Clip::Load("Clips/HUD/ShowBuild");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "ShowBuild");
    EXPECT_FLOAT_EQ(clip->Length(), 0.3f);
    EXPECT_TRUE(log.Errors().empty());

    // The two failures are reported differently. When no file is found the message gives the
    // resource path as asked for; when the file exists but does not parse it gives the file name
    // with .json and the place of the fault, here a single number where scale needs three.
    EXPECT_EQ(Clip::Load("Clips/HUD/Missing"), nullptr);
    EXPECT_EQ(Clip::Load("Clips/HUD/Broken"), nullptr);
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0], "no clip at 'Clips/HUD/Missing'");
    EXPECT_EQ(log.Errors()[1], "Clips/HUD/Broken.json: curves[0].keys[0]: expected an array of 3 numbers");
}

}  // namespace
}  // namespace qb
