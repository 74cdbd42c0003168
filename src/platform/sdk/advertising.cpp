#include "platform/sdk/advertising.h"

#include "platform/core/log.h"

namespace qb {

namespace {
const char* OnOff(bool b) {
    return b ? "true" : "false";
}
}  // namespace

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner: return "banner";
        case AdKind::Interstitial: return "interstitial";
        case AdKind::Rewarded: return "rewarded";
    }
    return "?";
}

void SimulatedAds::SetConsent(bool consent) {
    Log::Info(std::string("ads: consent ") + OnOff(consent));
}

void SimulatedAds::Init(const std::string& /*appKey*/) {
    // The key is a credential of the build: it is never written to the log.
    initialised_ = true;
    Log::Info("ads: initialised");
}

void SimulatedAds::LoadBanner() {
    // A banner asked for before start-up is accepted and forgotten: no event.
    Log::Info(initialised_ ? "ads: banner shown" : "ads: banner requested before start-up");
    if (initialised_) events_->Post(AdLoaded{AdKind::Banner});
}

void SimulatedAds::LoadInterstitial() {
    interstitialLoaded_ = initialised_;
    Log::Info(interstitialLoaded_ ? "ads: interstitial loaded"
                                  : "ads: interstitial requested before start-up");
    if (interstitialLoaded_) {
        events_->Post(AdLoaded{AdKind::Interstitial});
    } else {
        events_->Post(AdLoadFailed{AdKind::Interstitial, {AD_ERROR_NOT_INITIALISED, "not initialised"}});
    }
}

void SimulatedAds::ShowInterstitial() {
    if (!interstitialLoaded_) {
        events_->Post(AdDisplayFailed{AdKind::Interstitial, {AD_ERROR_NOT_READY, "no interstitial loaded"}});
        return;
    }
    interstitialLoaded_ = false;
    Log::Info("ads: interstitial shown");
    events_->Post(AdDisplayed{AdKind::Interstitial});
    events_->Post(AdHidden{AdKind::Interstitial});
}

void SimulatedAds::SetPaused(bool paused) {
    Log::Info(std::string("ads: paused ") + OnOff(paused));
}

void RecordingAds::SetConsent(bool consent) {
    log_->Add(std::string("ads.SetConsent(") + OnOff(consent) + ")");
}
void RecordingAds::Init(const std::string& appKey) {
    log_->Add("ads.Init(" + appKey + ")");
}
void RecordingAds::SetPaused(bool paused) {
    log_->Add(std::string("ads.SetPaused(") + OnOff(paused) + ")");
}

bool RecordingAds::IsInterstitialReady() {
    log_->Add("ads.IsInterstitialReady");
    return interstitialReady;
}

}  // namespace qb
