#pragma once
// The advertising service: banner, interstitial and the consent flag it is started with. What the
// service reports back (loaded, shown, hidden, rewarded) comes as events (platform/sdk/events.h).
#include <memory>
#include <string>

#include "platform/core/event_channel.h"
#include "platform/sdk/call_log.h"
#include "platform/sdk/events.h"

namespace qb {

class AdService {
public:
    virtual ~AdService() = default;

    /// The player's consent to personalised advertising; set before Init.
    virtual void SetConsent(bool consent) = 0;
    virtual void Init(const std::string& appKey) = 0;
    /// Loads a banner of the standard size at the bottom of the screen, shown once loaded. Accepted before
    /// Init without harm.
    virtual void LoadBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    /// Shows the ready interstitial; returns at once, the advertisement runs on its own.
    virtual void ShowInterstitial() = 0;
    virtual void SetPaused(bool paused) = 0;
};

/// For desktop and headless runs: logs what a real service would do and posts the events it would
/// post. A loaded interstitial is ready until it is shown; a shown one closes at once.
class SimulatedAds : public AdService {
public:
    explicit SimulatedAds(EventChannel& events) : events_(&events) {}

    void SetConsent(bool consent) override;
    void Init(const std::string& appKey) override;
    void LoadBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitialLoaded_; }
    void ShowInterstitial() override;
    void SetPaused(bool paused) override;

private:
    EventChannel* events_;
    bool initialised_ = false;
    bool interstitialLoaded_ = false;
};

/// For tests: writes every call to its log ("ads.LoadBanner"); readiness is set by the test, and so
/// is every event, which the fake posts only when told to.
class RecordingAds : public AdService {
public:
    explicit RecordingAds(EventChannel& events, std::shared_ptr<CallLog> log = NewCallLog())
        : events_(&events), log_(std::move(log)) {}

    bool interstitialReady = false;

    void SetConsent(bool consent) override;
    void Init(const std::string& appKey) override;
    void LoadBanner() override { log_->Add("ads.LoadBanner"); }
    void LoadInterstitial() override { log_->Add("ads.LoadInterstitial"); }
    bool IsInterstitialReady() override;
    void ShowInterstitial() override { log_->Add("ads.ShowInterstitial"); }
    void SetPaused(bool paused) override;

    CallLog& Log() { return *log_; }

    /// Posts an event as the service would; safe from any thread.
    template <class E>
    void Emit(E event) {
        events_->Post(std::move(event));
    }
    void EmitLoaded(AdKind kind) { Emit(AdLoaded{kind}); }
    void EmitLoadFailed(AdKind kind, AdError error = {}) { Emit(AdLoadFailed{kind, std::move(error)}); }
    void EmitDisplayed(AdKind kind) { Emit(AdDisplayed{kind}); }
    void EmitDisplayFailed(AdKind kind, AdError error = {}) { Emit(AdDisplayFailed{kind, std::move(error)}); }
    void EmitHidden(AdKind kind) { Emit(AdHidden{kind}); }
    void EmitRewardReceived(AdRewardReceived reward = {}) { Emit(std::move(reward)); }

private:
    EventChannel* events_;
    std::shared_ptr<CallLog> log_;
};

}  // namespace qb
