#include "platform/app/desktop_platform.h"

#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_backend.h"
#include "platform/device/device.h"

namespace qb {

Platform DesktopPlatform() {
    Platform p;
    p.name = "desktop";
    p.audio = []() -> std::unique_ptr<AudioBackend> {
        // No device is normal on servers and in CI: the game goes on silently.
        if (auto device = OpenOpenAlBackend()) return device;
        return std::make_unique<NullAudioBackend>();
    };
    p.openUrl = [](const std::string& url) { Device::OpenWithDesktop(url); };
    return p;
}

}  // namespace qb
