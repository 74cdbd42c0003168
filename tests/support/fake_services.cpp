/*
 * Builds the recording fakes and later finds them again inside a running engine. `Make` hands
 * ownership to the engine's services, while the constructor keeps plain pointers to the same
 * objects, so a `FakeServices` must not outlive its engine. Both must be given the same log for
 * `Calls` to show what the fakes wrote.
 */
#include "support/fake_services.h"

namespace qb::test {

std::unique_ptr<Services> FakeServices::Make(Engine& engine, std::shared_ptr<CallLog> log) {
    auto services = std::make_unique<Services>(std::make_unique<RecordingAds>(engine.Events(), log),
                                               std::make_unique<RecordingAnalytics>(engine.Events(), log),
                                               std::make_unique<RecordingGameAnalytics>(log),
                                               std::make_unique<RecordingStoreReview>(log));
    services->SetSocial(std::make_unique<RecordingSocial>(log));
    services->SetWebClient(std::make_unique<RecordingWebClient>(engine.Events(), log));
    return services;
}

FakeServices::FakeServices(Engine& engine, std::shared_ptr<CallLog> log)
    : events_(&engine.Events()), log_(std::move(log)) {
    Services& s = Services::Of(engine);
    // Casting to a reference throws std::bad_cast when the engine was made with other services.
    ads_ = &dynamic_cast<RecordingAds&>(s.Ads());
    analytics_ = &dynamic_cast<RecordingAnalytics&>(s.Analytics());
    gameAnalytics_ = &dynamic_cast<RecordingGameAnalytics&>(s.GameAnalytics());
    storeReview_ = &dynamic_cast<RecordingStoreReview&>(s.StoreReview());
    social_ = &dynamic_cast<RecordingSocial&>(s.Social());
    web_ = &dynamic_cast<RecordingWebClient&>(s.Web());
}

}  // namespace qb::test
