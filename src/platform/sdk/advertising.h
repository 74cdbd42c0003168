#pragma once
// The advertising service: banner, interstitial and the consent flag it is started with.
#include <memory>
#include <string>

#include "platform/sdk/call_log.h"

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

/// For desktop and headless runs: logs what a real service would do; a loaded interstitial is ready
/// until it is shown.
class SimulatedAds : public AdService {
public:
    void SetConsent(bool consent) override;
    void Init(const std::string& appKey) override;
    void LoadBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitialLoaded_; }
    void ShowInterstitial() override;
    void SetPaused(bool paused) override;

private:
    bool initialised_ = false;
    bool interstitialLoaded_ = false;
};

/// For tests: writes every call to its log ("ads.LoadBanner"); readiness is set by the test.
class RecordingAds : public AdService {
public:
    explicit RecordingAds(std::shared_ptr<CallLog> log = NewCallLog()) : log_(std::move(log)) {}

    bool interstitialReady = false;

    void SetConsent(bool consent) override;
    void Init(const std::string& appKey) override;
    void LoadBanner() override { log_->Add("ads.LoadBanner"); }
    void LoadInterstitial() override { log_->Add("ads.LoadInterstitial"); }
    bool IsInterstitialReady() override;
    void ShowInterstitial() override { log_->Add("ads.ShowInterstitial"); }
    void SetPaused(bool paused) override;

    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
};

}  // namespace qb
