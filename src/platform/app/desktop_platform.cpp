#include "platform/app/desktop_platform.h"

#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_backend.h"
#include "platform/device/device.h"
#include "platform/sdk/curl_web_client.h"
#include "platform/sdk/services.h"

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
    // The simulated services, but a web client that really connects.
    p.services = [](Engine& engine) {
        auto services = std::make_unique<Services>(engine);
        services->SetWebClient(std::make_unique<CurlWebClient>(engine.Events()));
        return services;
    };
    return p;
}

}  // namespace qb
