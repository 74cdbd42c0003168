// The simulated services the desktop and headless game run with.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/sdk/services.h"
#include "support/harness.h"
#include "support/sdk_events.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;

TEST(SimulatedServices, EachEngineStartsWithItsOwnSimulatedServices) {
    test::LogCapture quiet;
    Engine first;
    EXPECT_EQ(first.PlatformName(), "headless");
    Services& a = Services::Of(first);
    EXPECT_NE(dynamic_cast<SimulatedAds*>(&a.Ads()), nullptr);
    EXPECT_EQ(&Services::Of(first), &a);
    auto& seen = first.CreateObject("Seen").AddComponent<test::SdkEventLog>();
    {
        Engine second;
        EXPECT_NE(&Services::Current(), &a) << "services never pass from one engine to another";
        a.Ads().Init("0a1b2c3d");
        a.Ads().LoadInterstitial();
        second.Frame(1 / 60.0f);
    }
    first.Frame(1 / 60.0f);
    EXPECT_EQ(seen.lines, Lines{"loaded interstitial"}) << "events go to the engine the services belong to";
}

class SimulatedAdsTest : public ::testing::Test {
protected:
    Lines Reported() {
        h.Step();
        return std::exchange(seen.lines, {});
    }

    test::LogCapture quiet;
    test::Harness h;
    SimulatedAds ads{h.GetEngine().Events()};
    test::SdkEventLog& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
};

TEST_F(SimulatedAdsTest, AnInterstitialIsReadyFromItsLoadAfterStartUpUntilShown) {
    ads.LoadInterstitial();
    EXPECT_FALSE(ads.IsInterstitialReady()) << "nothing loads before start-up";
    EXPECT_EQ(Reported(), Lines{"load failed interstitial (1 not initialised)"});
    ads.Init("0a1b2c3d");
    ads.LoadInterstitial();
    EXPECT_TRUE(ads.IsInterstitialReady());
    EXPECT_EQ(Reported(), Lines{"loaded interstitial"});
    ads.ShowInterstitial();
    EXPECT_FALSE(ads.IsInterstitialReady());
    EXPECT_EQ(Reported(), (Lines{"displayed interstitial", "hidden interstitial"}));
    ads.ShowInterstitial();
    EXPECT_EQ(Reported(), Lines{"display failed interstitial (2 no interstitial loaded)"});
}

TEST_F(SimulatedAdsTest, ABannerRequestedBeforeStartUpIsAcceptedWithoutAReport) {
    ads.LoadBanner();
    EXPECT_EQ(Reported(), Lines{});
    ads.Init("0a1b2c3d");
    ads.LoadBanner();
    EXPECT_EQ(Reported(), Lines{"loaded banner"});
}

TEST_F(SimulatedAdsTest, TheAdKeyNeverReachesTheLog) {
    ads.Init("0a1b2c3d");
    for (const std::string& line : quiet.Lines()) EXPECT_EQ(line.find("0a1b2c3d"), std::string::npos) << line;
}

TEST(SimulatedServices, TheDependencyCheckReportsAvailableFromAWorkerThreadAndPostsItsEvent) {
    test::Harness h;
    auto& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
    SimulatedAnalytics analytics(h.GetEngine().Events());
    std::promise<std::pair<DependencyStatus, std::thread::id>> completed;
    analytics.CheckAndFixDependencies([&](const DependencyStatus& s) {
        completed.set_value({s, std::this_thread::get_id()});
    });
    auto [status, thread] = completed.get_future().get();
    EXPECT_TRUE(status.available);
    EXPECT_NE(thread, std::this_thread::get_id());
    // The event is posted after the callback, on the worker: frames run until it is delivered.
    ASSERT_TRUE(h.StepUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !seen.lines.empty();
        },
        5000));
    EXPECT_EQ(seen.lines, Lines{"dependencies available"});
    EXPECT_EQ(seen.threads, std::vector{std::this_thread::get_id()}) << "the event reaches the main thread";
    EXPECT_FALSE(SimulatedStoreReview().IsSupported()) << "a desktop has no in-app review";
}

}  // namespace
}  // namespace qb
