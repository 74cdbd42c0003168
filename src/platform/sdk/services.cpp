#include "platform/sdk/services.h"

namespace qb {

Services::Services()
    : ads_(std::make_unique<SimulatedAds>()),
      analytics_(std::make_unique<SimulatedAnalytics>()),
      gameAnalytics_(std::make_unique<SimulatedGameAnalytics>()),
      storeReview_(std::make_unique<SimulatedStoreReview>()) {}

Services& Services::Of(Engine& engine) {
    if (auto* s = engine.GetSystem<Services>()) return *s;
    return engine.AddSystem(std::make_unique<Services>());
}

}  // namespace qb
