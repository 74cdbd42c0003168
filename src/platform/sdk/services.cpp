#include "platform/sdk/services.h"

namespace qb {

Services::Services(Engine& engine)
    : ads_(std::make_unique<SimulatedAds>(engine)),
      analytics_(std::make_unique<SimulatedAnalytics>(engine.Events())),
      gameAnalytics_(std::make_unique<SimulatedGameAnalytics>()),
      storeReview_(std::make_unique<SimulatedStoreReview>()) {}

Services::Services(std::unique_ptr<AdService> ads, std::unique_ptr<AnalyticsService> analytics,
                   std::unique_ptr<GameAnalyticsService> gameAnalytics, std::unique_ptr<StoreReviewService> storeReview)
    : ads_(std::move(ads)),
      analytics_(std::move(analytics)),
      gameAnalytics_(std::move(gameAnalytics)),
      storeReview_(std::move(storeReview)) {}

Services& Services::Of(Engine& engine) { return *engine.GetSystem<Services>(); }

void Services::Update() { ads_->Update(); }

}  // namespace qb
