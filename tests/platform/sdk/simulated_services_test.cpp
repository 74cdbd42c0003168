// The simulated services the desktop and headless game run with.
#include <gtest/gtest.h>

#include "platform/sdk/services.h"
#include "support/harness.h"

namespace qb {
namespace {

TEST(SimulatedServices, EachEngineStartsWithItsOwnSimulatedServices) {
    Engine first;
    EXPECT_EQ(first.PlatformName(), "headless");
    Services& a = Services::Of(first);
    EXPECT_NE(dynamic_cast<SimulatedAds*>(&a.Ads()), nullptr);
    EXPECT_EQ(&Services::Of(first), &a);
    Engine second;
    EXPECT_NE(&Services::Current(), &a) << "services never pass from one engine to another";
}

TEST(SimulatedServices, AnInterstitialIsReadyFromItsLoadAfterStartUpUntilShown) {
    test::LogCapture quiet;
    SimulatedAds ads;
    ads.LoadInterstitial();
    EXPECT_FALSE(ads.IsInterstitialReady()) << "nothing loads before start-up";
    ads.Init("0a1b2c3d");
    ads.LoadInterstitial();
    EXPECT_TRUE(ads.IsInterstitialReady());
    ads.ShowInterstitial();
    EXPECT_FALSE(ads.IsInterstitialReady());
}

TEST(SimulatedServices, TheAdKeyNeverReachesTheLog) {
    test::LogCapture log;
    SimulatedAds ads;
    ads.Init("0a1b2c3d");
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("0a1b2c3d"), std::string::npos) << line;
}

TEST(SimulatedServices, TheDependencyCheckReportsAvailable) {
    SimulatedAnalytics analytics;
    std::optional<DependencyStatus> status;
    analytics.CheckAndFixDependencies([&](const DependencyStatus& s) { status = s; });
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->available);
    EXPECT_FALSE(SimulatedStoreReview().IsSupported()) << "a desktop has no in-app review";
}

}  // namespace
}  // namespace qb
