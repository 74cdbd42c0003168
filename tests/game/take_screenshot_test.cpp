/*
 * Checks that the TakeScreenshot component writes numbered PNG files when F1 goes down. Both tests
 * load a scene with one object from inline JSON and work in a temporary directory, so the files
 * found there come from the test or the component.
 */
#include "game/take_screenshot.h"

#include <gtest/gtest.h>

#include "game/save_files.h"
#include "support/harness.h"
#include "support/png_info.h"
#include "support/working_directory.h"

namespace qb {
namespace {

TEST(TakeScreenshot, F1WritesTheNextNumberNoFileHasYet) {
    test::ScopedWorkingDirectory cwd;
    test::WriteBytes(cwd.Path() / "screenshot1.png", "kept");
    test::WriteBytes(cwd.Path() / "screenshot2.png", "kept");
    // Leaves a gap at 3 and an obstacle at 4, so the three shots must get 3, 5 and 6.
    test::WriteBytes(cwd.Path() / "screenshot4.png", "kept");
    test::Harness h({"Android OS 13", true, 20, 30});
    h.LoadSceneJson(R"({"objects": [{"name": "Camera", "components": [{"type": "TakeScreenshot"}]}]})");
    auto* shots = h.Find("Camera").GetComponent<TakeScreenshot>();
    ASSERT_NE(shots, nullptr);
    struct Step {
        const char* written;
        int count;
    };
    for (Step s : {Step{"screenshot3.png", 3}, {"screenshot5.png", 5}, {"screenshot6.png", 6}}) {
        SCOPED_TRACE(s.written);
        h.TapKey("f1");
        h.Step(2);
        // No game manager is in this scene to lower the resolution, so the picture has the full 20
        // x 30.
        EXPECT_EQ(test::PngSize(cwd.Path() / s.written), (std::pair{20, 30}));
        // The counter holds the number of the last file written, not how many were taken: 5 after
        // the second shot.
        EXPECT_EQ(shots->screenshotCount, s.count);
    }
    for (const char* kept : {"screenshot1.png", "screenshot2.png", "screenshot4.png"})
        EXPECT_EQ(test::ReadBytes(cwd.Path() / kept), "kept") << kept;
}

TEST(TakeScreenshot, OnlyF1GoingDownTakesOne) {
    test::ScopedWorkingDirectory cwd;
    test::Harness h({"Android OS 13", true, 20, 30});
    h.LoadSceneJson(R"({"objects": [{"name": "Camera", "components": [{"type": "TakeScreenshot"}]}]})");
    h.TapKey("f2");
    h.PressKey("f1");  // held for three frames: it went down once
    h.Step(3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd.Path()), {}), 1);
    EXPECT_EQ(h.Find("Camera").GetComponent<TakeScreenshot>()->screenshotCount, 1);
}

}  // namespace
}  // namespace qb
