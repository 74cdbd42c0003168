#include "services/analytics.h"

#include "platform/sdk/services.h"

namespace qb {

namespace {
void ActivateIfStarted() {
    SocialService& social = Services::Current().Social();
    if (social.IsInitialized()) social.ActivateApp();
}
}  // namespace

void Analytics::Awake() {
    if (!once) return;
    once = false;
    // The service may call back after a scene load has destroyed this component, and the callback
    // needs nothing of it.
    Services::Current().Social().Init([] { ActivateIfStarted(); });
}

void Analytics::SocialInitCallback() {
    ActivateIfStarted();
}

void Analytics::OnApplicationPause(bool paused) {
    if (!paused) ActivateIfStarted();
}

}  // namespace qb
