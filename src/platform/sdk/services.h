#pragma once
// The outside services of one engine. They belong to the engine (as one of its systems), so nothing of
// one test's services reaches the next; the simulated implementations are there until replaced. What
// they report back goes to the engine's event channel (platform/sdk/events.h).
#include <memory>

#include "platform/core/engine.h"
#include "platform/sdk/advertising.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/events.h"
#include "platform/sdk/game_analytics.h"
#include "platform/sdk/social.h"
#include "platform/sdk/store_review.h"
#include "platform/sdk/web_client.h"

namespace qb {

class Services : public System {
public:
    static constexpr SystemSlot SLOT = SystemSlot::Services;
    SystemSlot Slot() const override { return SLOT; }
    /// The simulated implementation of every service, posting to the engine's channel; analytics, game
    /// analytics and social write what they receive to events.jsonl in the data directory.
    explicit Services(Engine& engine);
    /// The given implementations (a platform's, or a test's recording fakes).
    Services(std::unique_ptr<AdService> ads, std::unique_ptr<AnalyticsService> analytics,
             std::unique_ptr<GameAnalyticsService> gameAnalytics,
             std::unique_ptr<StoreReviewService> storeReview);

    /// The services of the engine, made with it from its platform.
    static Services& Of(Engine& engine);
    /// The services of the running engine.
    static Services& Current() { return Of(Engine::Current()); }

    AdService& Ads() { return *ads_; }
    AnalyticsService& Analytics() { return *analytics_; }
    GameAnalyticsService& GameAnalytics() { return *gameAnalytics_; }
    StoreReviewService& StoreReview() { return *storeReview_; }
    /// Simulated unless set: started at once, recording nothing.
    SocialService& Social() { return *social_; }
    /// Offline unless set.
    WebClient& Web() { return *web_; }

    Services& SetSocial(std::unique_ptr<SocialService> social);
    Services& SetWebClient(std::unique_ptr<WebClient> web);

    /// Step 6: services with a clock of their own advance it.
    void Update() override;

private:
    Services(Engine& engine, std::shared_ptr<EventFile> file);

    std::unique_ptr<AdService> ads_;
    std::unique_ptr<AnalyticsService> analytics_;
    std::unique_ptr<GameAnalyticsService> gameAnalytics_;
    std::unique_ptr<StoreReviewService> storeReview_;
    std::unique_ptr<SocialService> social_ = std::make_unique<SimulatedSocial>();
    std::unique_ptr<WebClient> web_ = std::make_unique<OfflineWebClient>();
};

}  // namespace qb
