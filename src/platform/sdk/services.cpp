#include "platform/sdk/services.h"

namespace qb {

Services::Services(Engine& engine)
    : Services(engine, std::make_shared<EventFile>(engine.GetDevice().DataDir() / EventFile::FILE_NAME)) {}

// The three services that record share this one EventFile, and with it the lock that keeps their
// lines apart.
Services::Services(Engine& engine, std::shared_ptr<EventFile> file)
    : ads_(std::make_unique<SimulatedAds>(engine)),
      analytics_(std::make_unique<SimulatedAnalytics>(engine.Events(), file)),
      gameAnalytics_(std::make_unique<SimulatedGameAnalytics>(file)),
      storeReview_(std::make_unique<SimulatedStoreReview>()),
      social_(std::make_unique<SimulatedSocial>(file)) {}

Services::Services(std::unique_ptr<AdService> ads, std::unique_ptr<AnalyticsService> analytics,
                   std::unique_ptr<GameAnalyticsService> gameAnalytics,
                   std::unique_ptr<StoreReviewService> storeReview)
    : ads_(std::move(ads)),
      analytics_(std::move(analytics)),
      gameAnalytics_(std::move(gameAnalytics)),
      storeReview_(std::move(storeReview)) {}

// The previous service is destroyed here, so a reference obtained earlier from Social() must not
// be used afterwards.
Services& Services::SetSocial(std::unique_ptr<SocialService> social) {
    social_ = std::move(social);
    return *this;
}

Services& Services::SetWebClient(std::unique_ptr<WebClient> web) {
    web_ = std::move(web);
    return *this;
}

Services& Services::Of(Engine& engine) {
    return *engine.GetSystem<Services>();
}

void Services::Update() {
    ads_->Update();
}

}  // namespace qb
