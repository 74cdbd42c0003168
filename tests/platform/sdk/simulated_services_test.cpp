// The simulated services the desktop and headless game run with.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/sdk/services.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "support/harness.h"
#include "support/sdk_events.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;

TEST(SimulatedServices, EachEngineStartsWithItsOwnSimulatedServices) {
    test::LogCapture quiet;
    Engine first;
    EXPECT_EQ(first.PlatformName(), "headless");
    Services& a = Services::Of(first);
    // The pointer form of the cast gives null for any other type, which the assertion then catches
    // before the pointer is used.
    auto* ads = dynamic_cast<SimulatedAds*>(&a.Ads());
    ASSERT_NE(ads, nullptr);
    ads->SetSimulation({});
    EXPECT_EQ(&Services::Of(first), &a);
    auto& seen = first.CreateObject("Seen").AddComponent<test::SdkEventLog>();
    {
        Engine second;
        EXPECT_NE(&Services::Current(), &a) << "services never pass from one engine to another";
        // These calls go to the first engine's service while the second engine is alive and
        // running frames. Those frames must neither advance this service nor receive its events.
        a.Ads().Init("0a1b2c3d");
        a.Ads().LoadInterstitial();
        second.Frame(1 / 60.0f);
        second.Frame(1 / 60.0f);
    }
    // The expected lines need the first engine's own frames: the rewarded video that start-up
    // loads by itself, then the interstitial asked for above.
    first.Frame(1 / 60.0f);
    first.Frame(1 / 60.0f);
    EXPECT_EQ(seen.lines, (Lines{"rewarded available", "interstitial ready"}))
        << "the engine's frames run its own service, whose events go to that engine";
}

/// Runs a simulated service on the harness's frames, as an engine runs its own.
struct AdsTicker : System {
    // Keeps a reference and not a copy, so the test's calls and the frame's updates act on the
    // same service.
    explicit AdsTicker(SimulatedAds& ads) : ads(ads) {}
    void Update() override { ads.Update(); }
    SimulatedAds& ads;
};

// Drives a SimulatedAds of its own, next to the services the harness's engine has, and logs what
// it posts to that engine. A test sets the simulation through Start, acts, and reads the outcome
// through Reported.
class SimulatedAdsTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the ticker gets a finished ads although that
    // member is declared further down.
    SimulatedAdsTest() { h.GetEngine().AddSystem(std::make_unique<AdsTicker>(ads)); }

    /// What the service reported while `seconds` of unscaled time passed.
    Lines Reported(double seconds = 0) {
        // The two frames that follow count towards the time asked for. The 1e-9 in the loop keeps
        // rounding in the summed frame times from costing an extra frame. With seconds at 0 the
        // loop does not run, and three frames pass in total.
        const double until = Time::UnscaledNow() + seconds;
        h.Step(2);
        while (Time::UnscaledNow() < until - 1e-9) h.Step();
        // One frame more, because an event posted during the last update may be delivered only in
        // the next frame.
        h.Step();
        // Taking the lines empties the log, so each call returns just what arrived since the call
        // before.
        return std::exchange(seen.lines, {});
    }
    void Start(AdSimulation simulation) {
        // Set before Init, because Init starts the first rewarded load and that load must already
        // follow these settings.
        ads.SetSimulation(simulation);
        ads.Init("0a1b2c3d");
    }
    GameObject* Find(const char* name) { return h.GetEngine().Find(name); }

    // Declared first and so destroyed last: it still captures while the harness shuts down.
    test::LogCapture quiet;
    test::Harness h;
    SimulatedAds ads{h.GetEngine()};
    test::SdkEventLog& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
};

TEST_F(SimulatedAdsTest, AnInterstitialLoadsInItsTimeShowsTheTestAdAndClosesByItsButton) {
    ads.LoadInterstitial();
    EXPECT_EQ(Reported(), Lines{"interstitial load failed (1 not initialised)"})
        << "nothing loads before start-up";
    Start({.loadSeconds = 1, .rewardSeconds = 3});
    ads.LoadInterstitial();
    // A request made while a load is running joins it, so a single "interstitial ready" is
    // expected below.
    ads.LoadInterstitial();
    EXPECT_EQ(Reported(0.5), Lines{});
    EXPECT_FALSE(ads.IsInterstitialReady());
    // The second half second completes the 1 s load. The rewarded load began at Init with the same
    // length, so it is reported first.
    EXPECT_EQ(Reported(0.5), (Lines{"rewarded available", "interstitial ready"}))
        << "one load for both requests";
    ASSERT_TRUE(ads.IsInterstitialReady());

    ads.ShowInterstitial();
    // Showing uses up the loaded interstitial at once, before a frame has run.
    EXPECT_FALSE(ads.IsInterstitialReady());
    EXPECT_EQ(Reported(), (Lines{"interstitial opened", "interstitial shown"}));
    ASSERT_NE(Find("TestAd"), nullptr);
    EXPECT_EQ(Find("TestAdCountdown"), nullptr) << "an interstitial has no countdown";
    // The shown interstitial is spent and no other was requested, so this fails with code 2 and
    // leaves the open one alone.
    ads.ShowInterstitial();
    EXPECT_EQ(Reported(), Lines{"interstitial show failed (2 no interstitial loaded)"});

    test::TapElement(h, "TestAdCloseButton");
    EXPECT_EQ(Reported(), Lines{"interstitial closed"});
    EXPECT_EQ(Find("TestAd"), nullptr);
    EXPECT_EQ(ads.Panel(), nullptr);
}

TEST_F(SimulatedAdsTest, TheTestAdCoversTheScreenTakesEveryTouchAndOutlivesTheScene) {
    h.LoadSceneJson(R"({"objects": [{"name": "Game", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [1080, 1920]}, {"type": "Image"},
                                         {"type": "Button"}]}]}]})");
    int played = 0;
    h.Find("Play").GetComponent<Button>()->onClick.AddListener([&played] { ++played; });
    Start({});
    h.Step(2);
    // A control tap: it proves that the button reacts at this point, so the unchanged count later
    // is due to the advertisement.
    test::TapAt(h, {540, 960});
    ASSERT_EQ(played, 1);
    ads.ShowRewardedVideo();
    h.Step();
    ASSERT_NE(ads.Panel(), nullptr);
    // The centre and two points near opposite corners, each inside the 1080 x 1920 button, so an
    // uncovered edge would raise the count.
    for (Vec2 at : {Vec2{540, 960}, Vec2{10, 10}, Vec2{1070, 1900}}) test::TapAt(h, at);
    EXPECT_EQ(played, 1) << "the game below gets no touch";

    // The new scene has no objects, so whatever is still found afterwards does not come from a
    // scene file.
    h.LoadSceneJson(R"({"objects": []})", "Next");
    EXPECT_NE(ads.Panel(), nullptr) << "the advertisement stays over a scene load";
    EXPECT_NE(h.GetEngine().Find("TestAdCloseButton"), nullptr);
}

TEST_F(SimulatedAdsTest, ARewardedVideoCountsDownToItsRewardAndLoadsTheNextOnceClosed) {
    Start({.loadSeconds = 0.5f, .rewardSeconds = 3});
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    EXPECT_EQ(Reported(0.5), Lines{"rewarded available"});
    ads.ShowRewardedVideo();
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    EXPECT_EQ(Reported(), (Lines{"rewarded opened", "rewarded started", "rewarded unavailable"}));
    ASSERT_NE(Find("TestAdCountdown"), nullptr);
    // Frames have already run since the video opened, so slightly under 3 s is left. The text
    // still says 3 and is not cut down to 2.
    EXPECT_EQ(Find("TestAdCountdown")->GetComponent<Text>()->text, "Reward in 3");
    // About 2.5 s of the 3 s have gone, so no reward yet. The half second after it crosses the
    // mark.
    EXPECT_EQ(Reported(2.5), Lines{});
    EXPECT_EQ(Reported(0.5), (Lines{"rewarded ended", "rewarded reward DefaultRewardedVideo 1 coins"}));
    EXPECT_EQ(Find("TestAdCountdown")->GetComponent<Text>()->text, "Reward earned");
    EXPECT_EQ(Reported(5), Lines{}) << "the reward comes once; the video waits for its close button";

    test::TapElement(h, "TestAdCloseButton");
    // Closing starts the next load, which takes 0.5 s, so both events fall within this one wait.
    EXPECT_EQ(Reported(0.5), (Lines{"rewarded closed", "rewarded available"}));
}

TEST_F(SimulatedAdsTest, ARewardedVideoClosedBeforeItsCountdownEndsEarnsNothing) {
    Start({.rewardSeconds = 3});
    // Lets the video load and throws away its "rewarded available" line.
    Reported();
    ads.ShowRewardedVideo();
    Reported(1);
    test::TapElement(h, "TestAdCloseButton");
    // The video was closed after about 1 s of its 3 s. Five more seconds go well past the moment
    // the reward was due, and none comes.
    EXPECT_EQ(Reported(5), (Lines{"rewarded closed", "rewarded available"}));
    // Three shows in a row without a frame between them: no interstitial was loaded, the first
    // video opens, and the second is refused while it is open.
    ads.ShowInterstitial();
    ads.ShowRewardedVideo();
    ads.ShowRewardedVideo();
    EXPECT_EQ(Reported(), (Lines{"interstitial show failed (2 no interstitial loaded)", "rewarded opened",
                                 "rewarded started", "rewarded unavailable",
                                 "rewarded show failed (2 no rewarded video available)"}))
        << "one advertisement at a time";
}

TEST_F(SimulatedAdsTest, TheFirstLoadsFailAsConfiguredAndARewardedLoadIsRetriedByTheServiceItself) {
    // The count of failures is kept for each kind of advertisement. With 2, the rewarded,
    // interstitial and banner loads each fail here; a shared count would have been used up before
    // the banner.
    Start({.failFirstLoads = 2, .rewardedRetrySeconds = 5});
    ads.LoadInterstitial();
    ads.LoadBanner();
    EXPECT_EQ(Reported(), (Lines{"rewarded unavailable", "interstitial load failed (3 no fill)",
                                 "banner load failed (3 no fill)"}));
    ads.LoadInterstitial();
    EXPECT_EQ(Reported(), Lines{"interstitial load failed (3 no fill)"});
    // The third interstitial request is the first one past the two failures.
    ads.LoadInterstitial();
    EXPECT_EQ(Reported(), Lines{"interstitial ready"});
    EXPECT_EQ(Reported(5), Lines{}) << "an unchanged availability is not reported again";
    // The rewarded load fails at start-up and again at the retry after about 5 s, which changes
    // nothing to report. The retry at about 10 s is the third load and succeeds.
    EXPECT_EQ(Reported(5), Lines{"rewarded available"});
}

TEST_F(SimulatedAdsTest, APartialFillRateDrawsFromTheSeededGeneratorAndAFullOneDrawsNothing) {
    // Plays 24 rounds on a fresh engine and returns one character per round, '+' for a filled load
    // and '-' for a failed one. If nextDraw is given, it receives the number the engine's
    // generator yields next.
    auto fills = [](double fillRate, uint64_t seed, uint32_t* nextDraw) {
        test::LogCapture quiet;
        test::Harness h({.randomSeed = seed});
        SimulatedAds ads(h.GetEngine());
        h.GetEngine().AddSystem(std::make_unique<AdsTicker>(ads));
        ads.SetSimulation({.fillRate = fillRate});
        ads.Init("0a1b2c3d");
        std::string outcome;
        for (int i = 0; i < 24; ++i) {
            ads.LoadInterstitial();
            // One frame is enough because loadSeconds is left at its default of 0.
            h.Step();
            outcome += ads.IsInterstitialReady() ? '+' : '-';
            // Showing and closing uses up a filled interstitial, so the next round has to load
            // again instead of finding the old one ready.
            ads.ShowInterstitial();
            ads.CloseAdvertisement();
        }
        if (nextDraw) *nextDraw = h.GetEngine().GetRandom().Next();
        return outcome;
    };
    const std::string half = fills(0.5, 7, nullptr);
    EXPECT_EQ(fills(0.5, 7, nullptr), half) << "the same seed fills the same loads";
    EXPECT_NE(half.find('+'), std::string::npos) << half;
    EXPECT_NE(half.find('-'), std::string::npos) << half;
    EXPECT_EQ(fills(0, 7, nullptr), std::string(24, '-'));

    uint32_t after = 0;
    EXPECT_EQ(fills(1, 7, &after), std::string(24, '+'));
    // Compared with the first number of a new generator with the same seed: a single draw during
    // the 24 loads would have moved the engine's generator on.
    EXPECT_EQ(after, RandomGenerator(7).Next()) << "a full fill rate leaves the game's random numbers alone";
}

// Unlike an interstitial, which reports a failure with code 1 when requested this early. The two
// requests together lead to one "banner loaded".
TEST_F(SimulatedAdsTest, ABannerRequestedBeforeStartUpIsAcceptedWithoutAReport) {
    ads.LoadBanner();
    EXPECT_EQ(Reported(), Lines{});
    Start({});
    ads.LoadBanner();
    EXPECT_EQ(Reported(), (Lines{"rewarded available", "banner loaded"}));
}

TEST_F(SimulatedAdsTest, TheAdKeyNeverReachesTheLog) {
    Start({});
    for (const std::string& line : quiet.Lines()) EXPECT_EQ(line.find("0a1b2c3d"), std::string::npos) << line;
}

TEST(AdSimulation, SettingsGiveEachEntryOrKeepItsDefaultWithOneProblemEach) {
    std::vector<std::string> problems;
    AdSimulation s = AdSimulation::Parse(
        R"({"AD_APP_KEY": "x", "simulatedAds": {"fillRate": 0.25, "failFirstLoads": 3, "loadSeconds": 1.5,
            "rewardSeconds": 4, "rewardedRetrySeconds": 10}})",
        problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_DOUBLE_EQ(s.fillRate, 0.25);
    EXPECT_EQ(s.failFirstLoads, 3);
    EXPECT_FLOAT_EQ(s.loadSeconds, 1.5f);
    EXPECT_FLOAT_EQ(s.rewardSeconds, 4);
    EXPECT_FLOAT_EQ(s.rewardedRetrySeconds, 10);

    // One problem for each entry: a fill rate above 1, a number given as a string, and a name that
    // is not a setting. The first two keep their defaults, 1 and 0.
    s = AdSimulation::Parse(R"({"simulatedAds": {"fillRate": 2, "loadSeconds": "1", "fill": 1}})", problems);
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_DOUBLE_EQ(s.fillRate, 1);
    EXPECT_FLOAT_EQ(s.loadSeconds, 0);
    // Emptied so that the last check sees the problems of the next parse alone.
    problems.clear();
    EXPECT_DOUBLE_EQ(AdSimulation::Parse(R"({"website": "https://a.example"})", problems).fillRate, 1);
    EXPECT_TRUE(problems.empty()) << "a settings file without the section gives the defaults";
}

TEST(SimulatedServices, TheDependencyCheckReportsAvailableFromAWorkerThreadAndPostsItsEvent) {
    test::Harness h;
    auto& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
    SimulatedAnalytics analytics(h.GetEngine().Events());
    // Carries the status and the thread id from the worker to this thread. A promise can be set
    // once, so a second callback would throw.
    std::promise<std::pair<DependencyStatus, std::thread::id>> completed;
    analytics.CheckAndFixDependencies([&](const DependencyStatus& s) {
        completed.set_value({s, std::this_thread::get_id()});
    });
    // Blocks until the callback has run on the worker.
    auto [status, thread] = completed.get_future().get();
    EXPECT_TRUE(status.available);
    EXPECT_NE(thread, std::this_thread::get_id());
    // The event is posted after the callback, on the worker: frames run until it is delivered.
    ASSERT_TRUE(h.StepUntil(
        [&] {
            // Gives the worker real time to post between two frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !seen.lines.empty();
        },
        5000));
    EXPECT_EQ(seen.lines, Lines{"dependencies available"});
    // Comparing the whole vector also checks that a single event arrived.
    EXPECT_EQ(seen.threads, std::vector{std::this_thread::get_id()}) << "the event reaches the main thread";
    EXPECT_FALSE(SimulatedStoreReview().IsSupported()) << "a desktop has no in-app review";
}

}  // namespace
}  // namespace qb
