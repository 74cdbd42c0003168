// The game manager's side of the advertising service: its twenty events and the delayed retries after
// failed loads. Start-up (InitAds), the banner request and the ad step of a level opening are in
// game/singleton.cpp.
#include <algorithm>
#include <cmath>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/engine.h"
#include "platform/sdk/services.h"
#include "services/analytics_events.h"

namespace qb {

double Singleton::RetryDelay(int attempt) {
    return std::ldexp(1.0, std::min(6, attempt));
}

void Singleton::SubscribeAdEvents() {
    // InitAds runs again after the consent answer: the channel keeps one entry per handler, so each
    // event still runs each handler once.
    EventChannel& events = GetGameObject().GetEngine().Events();
    events.Subscribe(*this, &Singleton::BannerAdLoadedEvent);
    events.Subscribe(*this, &Singleton::BannerAdLoadFailedEvent);
    events.Subscribe(*this, &Singleton::BannerAdClickedEvent);
    events.Subscribe(*this, &Singleton::BannerAdScreenPresentedEvent);
    events.Subscribe(*this, &Singleton::BannerAdScreenDismissedEvent);
    events.Subscribe(*this, &Singleton::BannerAdLeftApplicationEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdReadyEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdLoadFailedEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdShowSucceededEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdShowFailedEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdClickedEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdOpenedEvent);
    events.Subscribe(*this, &Singleton::InterstitialAdClosedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAdOpenedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAdClosedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAvailabilityChangedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAdStartedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAdEndedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAdRewardedEvent);
    events.Subscribe(*this, &Singleton::RewardedVideoAdShowFailedEvent);
}

// --- Banner ---------------------------------------------------------------------------------

void Singleton::BannerAdLoadedEvent(const BannerLoaded&) {
    adBannerRetryAttempt = 0;
    LogAdShow(AdShow::Banner, EventState::Success);
}

void Singleton::BannerAdLoadFailedEvent(const BannerLoadFailed&) {
    ++adBannerRetryAttempt;
    // Each failure schedules its own retry; none is ever cancelled.
    Invoke([this] { ShowBanner(); }, static_cast<float>(RetryDelay(adBannerRetryAttempt)));
    LogAdShow(AdShow::Banner, EventState::Failure);
}

void Singleton::BannerAdClickedEvent(const BannerClicked&) {}
void Singleton::BannerAdScreenPresentedEvent(const BannerScreenPresented&) {}
void Singleton::BannerAdScreenDismissedEvent(const BannerScreenDismissed&) {}
void Singleton::BannerAdLeftApplicationEvent(const BannerLeftApplication&) {}

// --- Interstitial ---------------------------------------------------------------------------

void Singleton::InterstitialAdReadyEvent(const InterstitialReady&) {
    adInterRetryAttempt = 0;
}

void Singleton::InterstitialAdLoadFailedEvent(const InterstitialLoadFailed&) {
    ++adInterRetryAttempt;
    Invoke([this] { LoadInterstitial(); }, static_cast<float>(RetryDelay(adInterRetryAttempt)));
}

void Singleton::InterstitialAdShowSucceededEvent(const InterstitialShowSucceeded&) {
    LoadInterstitial();
    LogAdShow(AdShow::Interstitial, EventState::Success);
}

void Singleton::InterstitialAdShowFailedEvent(const InterstitialShowFailed&) {
    LoadInterstitial();
    LogAdShow(AdShow::Interstitial, EventState::Failure);
}

void Singleton::InterstitialAdClosedEvent(const InterstitialClosed&) {
    LoadInterstitial();
}

void Singleton::InterstitialAdClickedEvent(const InterstitialClicked&) {}
void Singleton::InterstitialAdOpenedEvent(const InterstitialOpened&) {}

// --- Rewarded video -------------------------------------------------------------------------

void Singleton::RewardedVideoAvailabilityChangedEvent(const RewardedVideoAvailabilityChanged& e) {
    if (e.available) {
        adRewardedRetryAttempt = 0;
        return;
    }
    ++adRewardedRetryAttempt;
    Invoke([this] { LoadRewarded(); }, static_cast<float>(RetryDelay(adRewardedRetryAttempt)));
}

void Singleton::RewardedVideoAdRewardedEvent(const RewardedVideoRewarded&) {
    // The HUD of the scene loaded now: a reward for an offer of a scene since left finds a new HUD
    // with nothing pending.
    if (HUD* current = hud.Get()) current->OnRewardedAdSuccess();
}

void Singleton::RewardedVideoAdShowFailedEvent(const RewardedVideoShowFailed&) {
    LogAdShow(AdShow::Rewarded, EventState::Failure);
}

void Singleton::RewardedVideoAdOpenedEvent(const RewardedVideoOpened&) {}
void Singleton::RewardedVideoAdClosedEvent(const RewardedVideoClosed&) {}
void Singleton::RewardedVideoAdStartedEvent(const RewardedVideoStarted&) {}
void Singleton::RewardedVideoAdEndedEvent(const RewardedVideoEnded&) {}

}  // namespace qb
