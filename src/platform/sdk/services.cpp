#include "platform/sdk/services.h"

namespace qb {

Services::Services(Engine& engine)
    : ads_(std::make_unique<SimulatedAds>(engine.Events())),
      analytics_(std::make_unique<SimulatedAnalytics>(engine.Events())),
      gameAnalytics_(std::make_unique<SimulatedGameAnalytics>()),
      storeReview_(std::make_unique<SimulatedStoreReview>()) {}

Services& Services::Of(Engine& engine) {
    if (auto* s = engine.GetSystem<Services>()) return *s;
    return engine.AddSystem(std::make_unique<Services>(engine));
}

}  // namespace qb
