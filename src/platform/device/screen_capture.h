#pragma once
// Screen capture to PNG files. The pixels come from the engine's FrameSource when one is installed (the
// window driver's frame buffer); the headless engine has no frame, so it captures a blank one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace qb {

/// 8-bit RGB pixels, rows from the top.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

/// Where captures read the current frame; a back end adds one to the engine with AddSystem.
class FrameSource : public System {
public:
    static constexpr SystemSlot SLOT = SystemSlot::Frames;
    SystemSlot Slot() const override { return SLOT; }
    virtual FrameImage ReadFrame() = 0;
};

struct ScreenCapture {
    /// Writes the current frame, scaled up `scale` times, as a PNG file; a relative name is taken from the
    /// working directory. False, with one error line logged, when the file cannot be written.
    static bool CaptureScreenshot(const std::string& filename, int scale = 1);
    /// The frame a capture would write now: the frame source's, or black at the current resolution.
    static FrameImage CurrentFrame();
    /// The image as the bytes of a PNG file.
    static std::string EncodePng(const FrameImage& image);
};

}  // namespace qb
