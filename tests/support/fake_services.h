#pragma once
// The recording fakes of every service, installed into an engine, writing to one shared call log so a
// test sees the order of calls across services. Events the services would report are posted by the test
// (Emit, or the fakes' own Emit helpers) and arrive at the next frame's step 1.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/services.h"

namespace qb::test {

class FakeServices {
public:
    /// The services to make an engine with: recording fakes writing to `log`.
    static std::unique_ptr<Services> Make(Engine& engine, std::shared_ptr<CallLog> log);
    /// The fakes of an engine made with Make's services.
    FakeServices(Engine& engine, std::shared_ptr<CallLog> log);

    RecordingAds& Ads() { return *ads_; }
    RecordingAnalytics& Analytics() { return *analytics_; }
    RecordingGameAnalytics& GameAnalytics() { return *gameAnalytics_; }
    RecordingStoreReview& StoreReview() { return *storeReview_; }
    RecordingSocial& Social() { return *social_; }
    RecordingWebClient& Web() { return *web_; }

    /// Every call so far, across the services, in order; then an empty log.
    std::vector<std::string> TakeCalls() { return log_->Take(); }
    std::vector<std::string> Calls() const { return log_->Lines(); }

    /// Posts any event (an InterstitialReady, a WebRequestDone) to the engine's channel; safe from any
    /// thread.
    template <class E>
    void Emit(E event) {
        events_->Post(std::move(event));
    }

private:
    EventChannel* events_;
    std::shared_ptr<CallLog> log_;
    RecordingAds* ads_;
    RecordingAnalytics* analytics_;
    RecordingGameAnalytics* gameAnalytics_;
    RecordingStoreReview* storeReview_;
    RecordingSocial* social_;
    RecordingWebClient* web_;
};

}  // namespace qb::test
