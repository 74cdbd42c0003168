/*
 * On F1, captures the screen under the next number above the last one tried whose file does not
 * exist; lower gaps stay unfilled.
 */
#include "game/take_screenshot.h"

#include <string>

#include "platform/device/file_store.h"
#include "platform/device/screen_capture.h"
#include "platform/input/input.h"

namespace qb {

void TakeScreenshot::Update() {
    if (!Input::GetKeyDown("f1")) return;
    std::string name;
    do {
        ++screenshotCount;
        name = "screenshot" + std::to_string(screenshotCount) + ".png";
    } while (FileStore::Exists(name));
    ScreenCapture::CaptureScreenshot(name);
}

}  // namespace qb
