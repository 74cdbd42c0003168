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
#include "platform/sdk/store_review.h"

namespace qb {

class Services : public System {
public:
    /// Starts with the simulated implementation of every service, posting to the engine's channel.
    explicit Services(Engine& engine);

    /// The services of the engine, added with the simulated implementations on first use.
    static Services& Of(Engine& engine);
    /// The services of the running engine.
    static Services& Current() { return Of(Engine::Current()); }

    AdService& Ads() { return *ads_; }
    AnalyticsService& Analytics() { return *analytics_; }
    GameAnalyticsService& GameAnalytics() { return *gameAnalytics_; }
    StoreReviewService& StoreReview() { return *storeReview_; }

    /// Replaces an implementation; for start-up and tests, before anything holds on to the old one.
    template <class T>
    T& SetAds(std::unique_ptr<T> s) {
        return Replace(ads_, std::move(s));
    }
    template <class T>
    T& SetAnalytics(std::unique_ptr<T> s) {
        return Replace(analytics_, std::move(s));
    }
    template <class T>
    T& SetGameAnalytics(std::unique_ptr<T> s) {
        return Replace(gameAnalytics_, std::move(s));
    }
    template <class T>
    T& SetStoreReview(std::unique_ptr<T> s) {
        return Replace(storeReview_, std::move(s));
    }

private:
    template <class Base, class T>
    static T& Replace(std::unique_ptr<Base>& slot, std::unique_ptr<T> s) {
        T& ref = *s;
        slot = std::move(s);
        return ref;
    }

    std::unique_ptr<AdService> ads_;
    std::unique_ptr<AnalyticsService> analytics_;
    std::unique_ptr<GameAnalyticsService> gameAnalytics_;
    std::unique_ptr<StoreReviewService> storeReview_;
};

}  // namespace qb
