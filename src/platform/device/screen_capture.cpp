/*
 * Turns the current frame into PNG bytes and writes them to a file. The pixels are fetched first,
 * enlarged when the scale is above 1, encoded in memory and then handed to FileStore in a single
 * write. Nothing is kept between captures, and an empty encoding and a failed write both end in
 * the same error line.
 */
#include "platform/device/screen_capture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/core/log.h"
#include "platform/device/file_store.h"

namespace qb {

namespace {

FrameImage ScaleUp(const FrameImage& in, int scale) {
    FrameImage out{in.width * scale, in.height * scale, {}};
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Integer division maps each output pixel back to its source pixel: at scale 3, output
            // columns 3 to 5 all read source column 1.
            const uint8_t* from = &in.rgb[(static_cast<size_t>(y / scale) * in.width + x / scale) * 3];
            uint8_t* to = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    return out;
}

void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

FrameImage ScreenCapture::CurrentFrame() {
    Engine& engine = Engine::Current();
    if (auto* source = engine.GetSystem<FrameSource>()) return source->ReadFrame();
    // The game renders at the current resolution, which the game may have set below the screen's size.
    Resolution r = engine.GetDevice().CurrentResolution();
    FrameImage blank{r.width, r.height, {}};
    blank.rgb.assign(static_cast<size_t>(r.width) * r.height * 3, 0);
    return blank;
}

std::string ScreenCapture::EncodePng(const FrameImage& image) {
    std::string png;
    // The empty string is what CaptureScreenshot takes as failure, so a frame without area never
    // reaches the encoder.
    if (image.width <= 0 || image.height <= 0) return png;
    // The last argument is the row stride; rows are packed without padding, so 100 pixels take 300
    // bytes.
    stbi_write_png_to_func(Append, &png, image.width, image.height, 3, image.rgb.data(), image.width * 3);
    return png;
}

bool ScreenCapture::CaptureScreenshot(const std::string& filename, int scale) {
    FrameImage frame = CurrentFrame();
    if (scale > 1) frame = ScaleUp(frame, scale);
    std::string png = EncodePng(frame);
    std::string error;
    if (png.empty()) {
        error = "no frame to capture";
    } else if (FileStore::Write(filename, png, error)) {
        return true;
    }
    Log::Error("screenshot " + filename + " failed: " + error);
    return false;
}

}  // namespace qb
