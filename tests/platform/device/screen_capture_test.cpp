/*
 * Takes screenshots through the engine and decodes the PNG files to compare size and pixels.
 * Without a frame source the picture is blank; a registered one supplies the pixels instead.
 * Relative file names land in the working directory, so those tests switch to a scoped one before
 * capturing.
 */
#include "platform/device/screen_capture.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "support/harness.h"
#include "support/png_info.h"
#include "support/working_directory.h"

namespace qb {
namespace {

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Asks for three channels whatever the file stores, so sizes compare as width x height x 3. An
// unreadable file gives an empty rgb.
Pixels Decode(const std::filesystem::path& file) {
    Pixels p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

class Checkerboard : public FrameSource {
public:
    // One row of two pixels, red then blue.
    FrameImage ReadFrame() override { return {2, 1, {255, 0, 0, 0, 0, 255}}; }
};

TEST(ScreenCapture, HeadlessCapturesABlankFrameAtTheCurrentResolution) {
    test::ScopedWorkingDirectory cwd;
    test::Harness h({"Android OS 13", true, 30, 50});
    // Differs from the 30 x 50 screen, so the checks show which of the two sizes the capture uses.
    Screen::SetResolution(12, 20, true);
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot("blank.png"));
    Pixels p = Decode(cwd.Path() / "blank.png");
    EXPECT_EQ(p.width, 12);
    EXPECT_EQ(p.height, 20);
    EXPECT_EQ(p.rgb, std::vector<uint8_t>(12 * 20 * 3, 0));
}

TEST(ScreenCapture, AFrameSourceReplacesTheBlankFrameAndScalingRepeatsPixels) {
    test::ScopedWorkingDirectory cwd;
    test::Harness h;
    h.GetEngine().AddSystem(std::make_unique<Checkerboard>());
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot("frame.png", 2));
    Pixels p = Decode(cwd.Path() / "frame.png");
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 2);
    // At scale 2 each pixel is doubled across, giving red, red, blue, blue, and the row is then
    // repeated, so 2 x 1 becomes 4 x 2.
    const std::vector<uint8_t> row = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    std::vector<uint8_t> both = row;
    both.insert(both.end(), row.begin(), row.end());
    EXPECT_EQ(p.rgb, both);
}

TEST(ScreenCapture, AFileThatCannotBeWrittenIsOneErrorLine) {
    test::TempDir dir;
    test::Harness h({"Android OS 13", true, 8, 8});
    test::LogCapture log;
    // The "missing" directory is never created, so the file cannot be opened for writing.
    EXPECT_FALSE(ScreenCapture::CaptureScreenshot((dir.Path() / "missing" / "shot.png").string()));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("shot.png"), std::string::npos);
}

}  // namespace
}  // namespace qb
