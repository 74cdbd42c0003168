#include "support/fake_services.h"

namespace qb::test {

FakeServices::FakeServices(Engine& engine) : events_(&engine.Events()), log_(NewCallLog()) {
    Services& s = Services::Of(engine);
    ads_ = &s.SetAds(std::make_unique<RecordingAds>(engine.Events(), log_));
    analytics_ = &s.SetAnalytics(std::make_unique<RecordingAnalytics>(engine.Events(), log_));
    gameAnalytics_ = &s.SetGameAnalytics(std::make_unique<RecordingGameAnalytics>(log_));
    storeReview_ = &s.SetStoreReview(std::make_unique<RecordingStoreReview>(log_));
}

}  // namespace qb::test
