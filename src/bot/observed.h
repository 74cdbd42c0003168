#pragma once
// What a headless run shows of itself: the simulated analytics and advertising with what they were
// asked kept, and the game's state as JSON for `--dump-at` and a scenario's `remember`.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/advertising.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/game_analytics.h"
#include "platform/sdk/store_review.h"

namespace qb {

/// The simulated analytics service, remembering every event sent (sends come on the main thread).
class ObservedAnalytics : public AnalyticsService {
public:
    explicit ObservedAnalytics(EventChannel& events) : inner_(events) {}
    void Send(const std::string& name, const AnalyticsParameters& parameters) override {
        sent_.push_back({name, parameters});
        inner_.Send(name, parameters);
    }
    void CheckAndFixDependencies(DependencyCallback done) override {
        inner_.CheckAndFixDependencies(std::move(done));
    }
    void CreateDefaultApp() override { inner_.CreateDefaultApp(); }
    const std::vector<AnalyticsEvent>& Sent() const { return sent_; }

private:
    SimulatedAnalytics inner_;
    std::vector<AnalyticsEvent> sent_;
};

/// The simulated advertising service, remembering every request it was given, as "LoadBanner" or
/// "SetConsent(true)"; readiness queries are not requests. A request the simulation learns later is
/// served unremembered until it is added here.
class ObservedAds : public SimulatedAds {
public:
    using SimulatedAds::SimulatedAds;
    void SetConsent(bool consent) override {
        Note(std::string("SetConsent(") + (consent ? "true" : "false") + ")");
        SimulatedAds::SetConsent(consent);
    }
    void Init(const std::string& appKey) override {
        // The key is a credential of the build: kept out of what a run shows.
        Note("Init");
        SimulatedAds::Init(appKey);
    }
    void LoadBanner() override {
        Note("LoadBanner");
        SimulatedAds::LoadBanner();
    }
    void LoadInterstitial() override {
        Note("LoadInterstitial");
        SimulatedAds::LoadInterstitial();
    }
    void ShowInterstitial() override {
        Note("ShowInterstitial");
        SimulatedAds::ShowInterstitial();
    }
    void ShowRewardedVideo() override {
        Note("ShowRewardedVideo");
        SimulatedAds::ShowRewardedVideo();
    }
    void SetPaused(bool paused) override {
        Note(std::string("SetPaused(") + (paused ? "true" : "false") + ")");
        SimulatedAds::SetPaused(paused);
    }
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    void Note(std::string request) { requests_.push_back(std::move(request)); }
    std::vector<std::string> requests_;
};

/// The simulated game analytics, remembering each progression event as "Start, Level1".
class ObservedGameAnalytics : public SimulatedGameAnalytics {
public:
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression) override {
        events_.push_back(std::string(ProgressionStatusName(status)) + ", " + progression);
        SimulatedGameAnalytics::AddProgressionEvent(status, progression);
    }
    const std::vector<std::string>& Events() const { return events_; }

private:
    std::vector<std::string> events_;
};

/// A store review that a phone offers, remembering each request ("RequestReview"): the desktop's
/// has none, so the game would never ask it.
class ObservedStoreReview : public StoreReviewService {
public:
    bool IsSupported() override { return true; }
    void SetAppId(const std::string&, const std::string&, const std::string&) override {}
    std::string RetrieveAppId() override { return {}; }
    void RequestReview() override { requests_.push_back("RequestReview"); }
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    std::vector<std::string> requests_;
};

/// The observed services of one engine, set once the engine has made them.
struct ObservedServices {
    ObservedAnalytics* analytics = nullptr;
    ObservedAds* ads = nullptr;
    ObservedGameAnalytics* gameAnalytics = nullptr;
    ObservedStoreReview* review = nullptr;
};

/// Makes the engine's services the simulated ones, observed; `*observed` is filled when the engine
/// makes them and must outlive it.
void ObserveServices(EngineConfig& config, ObservedServices* observed);

/// The state at `frame`: scene, game manager, runner and HUD fields, the save record on disk, and
/// the service calls so far: analytics events, ad requests, progression events and review requests
/// (when observed), addresses opened.
nlohmann::ordered_json DumpState(Engine& engine, long long frame, const ObservedServices* observed);

/// "level_start, level_id=1" for each event sent.
std::vector<std::string> DescribeAnalytics(const ObservedServices* observed);

}  // namespace qb
