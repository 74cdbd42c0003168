// The game manager's advertising handlers: what each event does, and the delayed retries after
// failed loads.
#include <cmath>
#include <functional>
#include <utility>

#include "services/services_fixture.h"

namespace qb {
namespace {

using test::Calls;

// Sends advertising events to the booted game manager and checks the calls it makes in return, its
// retry counters and the timing of its retries. Emitted events are delivered by the next stepped
// frame, so each test emits, steps and then compares. Taken() hands over the recorded calls and
// empties the record, which lets each comparison see only what is new. FramesUntil steps through a
// delay and gathers the calls on the way into a list that lasts until it is cleared.
class AdHandlers : public test::ServicesTest {
protected:
    AdHandlers() : ServicesTest(R"({"objects": []})") {}

    /// Frames until the next call to `call`, from the frame that delivers what was emitted; -1 when
    /// none comes within `limit` seconds. Calls made meanwhile are kept in `seen`.
    int FramesUntil(const std::string& call, double limit) {
        // Counts at 60 frames a second with two to spare for delivery and rounding: a limit of 3
        // seconds allows 182 frames.
        for (int frame = 1; frame <= static_cast<int>(limit * 60) + 2; ++frame) {
            h.Step();
            bool found = false;
            for (const std::string& c : Taken()) {
                seen.push_back(c);
                // The loop goes on after a match so that calls made later in the same frame are
                // kept too, such as the attempt logged right after a banner load.
                found = found || c == call;
            }
            if (found) return frame;
        }
        return -1;
    }

    Calls seen;
};

TEST_F(AdHandlers, TheBackOffDoublesFromTwoSecondsToSixtyFourAndALoadStartsItOver) {
    Singleton& gm = Boot();
    // Each failure is reported when the retry before it has asked again.
    const double delays[] = {2, 4, 8, 16, 32, 64, 64};
    for (size_t i = 0; i < std::size(delays); ++i) {
        SCOPED_TRACE("failure " + std::to_string(i + 1));
        Ads().Emit(BannerLoadFailed{{3, "no fill"}});
        const int frames = FramesUntil("ads.LoadBanner", delays[i] + 1);
        // The retry itself leaves the counter alone, so it still equals the number of failures
        // after the new load was asked for.
        EXPECT_EQ(gm.adBannerRetryAttempt, static_cast<int>(i + 1));
        EXPECT_NEAR(frames, delays[i] * 60, 1);
        // The order matters: the failure is logged when it is reported, while the load and its
        // attempt follow once the delay is over.
        EXPECT_EQ(seen, (Calls{"analytics.LogEvent(banner_show, state=failure)", "ads.LoadBanner",
                               "analytics.LogEvent(banner_show, state=attempt)"}));
        seen.clear();
    }
    Ads().Emit(BannerLoaded{});
    h.Step();
    EXPECT_EQ(gm.adBannerRetryAttempt, 0);
    EXPECT_EQ(Taken(), Calls{"analytics.LogEvent(banner_show, state=success)"});
    // The counter went back to 0, so this failure is the first again and waits 2 seconds, 120
    // frames, instead of 64 seconds.
    Ads().Emit(BannerLoadFailed{});
    EXPECT_NEAR(FramesUntil("ads.LoadBanner", 3), 2 * 60, 1) << "a load in between starts the back-off over";
}

TEST_F(AdHandlers, TwoFailuresReportedTogetherLeaveTwoRetriesAndBothRun) {
    Singleton& gm = Boot();
    // Both failures are delivered in the same frame. The counter goes to 1 and then 2, giving
    // separate waits of 2 and 4 seconds from the same moment; the second does not replace the
    // first.
    Ads().Emit(InterstitialLoadFailed{});
    Ads().Emit(InterstitialLoadFailed{});
    EXPECT_NEAR(FramesUntil("ads.LoadInterstitial", 3), 2 * 60, 1);
    EXPECT_EQ(gm.adInterRetryAttempt, 2);
    EXPECT_NEAR(FramesUntil("ads.LoadInterstitial", 3), 2 * 60, 1)
        << "the second retry waits 4 s from the report";
    // Seventy seconds is longer than the longest delay of 64, so no further retry can still be
    // waiting when the search ends.
    EXPECT_EQ(FramesUntil("ads.LoadInterstitial", 70), -1) << "one load per failure";
    EXPECT_EQ(seen, (Calls{"ads.LoadInterstitial", "ads.LoadInterstitial"}))
        << "interstitial failures log nothing";
}

TEST_F(AdHandlers, AnInterstitialShownAtALevelOpeningResetsItsCounterWithoutAReadyReport) {
    Singleton& gm = Boot();
    Ads().Emit(InterstitialLoadFailed{});
    Ads().Emit(InterstitialLoadFailed{});
    h.Step();
    // A counter above 0 is needed here, or the reset checked below could not be seen.
    ASSERT_EQ(gm.adInterRetryAttempt, 2);
    gm.showInterstitial = true;
    Ads().interstitialReady = true;
    gm.OpenLevel();
    EXPECT_EQ(gm.adInterRetryAttempt, 0);
    // The level opening asks whether an interstitial is ready before it shows one, then loads a
    // banner. The two retries from above are still waiting out their 2 and 4 seconds, so their
    // loads are not in the list.
    EXPECT_EQ(Taken(), (Calls{"ads.IsInterstitialReady", "ads.ShowInterstitial",
                              "analytics.LogEvent(fs_show, state=attempt)", "ads.LoadBanner",
                              "analytics.LogEvent(banner_show, state=attempt)"}));
    // Showing it does not clear the flag: a repeat of the level shows another.
    h.Step(2);
    gm.OpenLevel();
    // Entry 0 is the question whether one is ready, so the show is entry 1.
    EXPECT_EQ(Taken()[1], "ads.ShowInterstitial");
}

TEST(AdBackOff, StaysAtSixtyFourSecondsHoweverManyFailuresCame) {
    // The largest int stands at the end because 2 to that power is far beyond a float; the result
    // must still be 64.
    const std::pair<int, float> cases[] = {{1, 2.0f}, {3, 8.0f}, {6, 64.0f}, {7, 64.0f}, {2147483647, 64.0f}};
    for (auto [attempt, seconds] : cases)
        EXPECT_EQ(static_cast<float>(Singleton::RetryDelay(attempt)), seconds) << attempt;
}

TEST_F(AdHandlers, EachEventDoesWhatItsHandlerSays) {
    // An interstitial that was shown, failed to show or was closed asks for the next one each
    // time. The ready report only clears its counter, and the clicks and screen events change
    // nothing.
    struct Case {
        const char* name;
        std::function<void(RecordingAds&)> emit;
        Calls calls;
        int inter, rewarded;  // the counters after, from 3 each
    } cases[] = {
        {"banner clicked", [](RecordingAds& a) { a.Emit(BannerClicked{}); }, {}, 3, 3},
        {"banner screen presented", [](RecordingAds& a) { a.Emit(BannerScreenPresented{}); }, {}, 3, 3},
        {"banner screen dismissed", [](RecordingAds& a) { a.Emit(BannerScreenDismissed{}); }, {}, 3, 3},
        {"banner left application", [](RecordingAds& a) { a.Emit(BannerLeftApplication{}); }, {}, 3, 3},
        {"interstitial ready", [](RecordingAds& a) { a.Emit(InterstitialReady{}); }, {}, 0, 3},
        {"interstitial shown",
         [](RecordingAds& a) { a.Emit(InterstitialShowSucceeded{}); },
         {"ads.LoadInterstitial", "analytics.LogEvent(fs_show, state=success)"},
         3,
         3},
        {"interstitial show failed",
         [](RecordingAds& a) { a.Emit(InterstitialShowFailed{}); },
         {"ads.LoadInterstitial", "analytics.LogEvent(fs_show, state=failure)"},
         3,
         3},
        {"interstitial closed",
         [](RecordingAds& a) { a.Emit(InterstitialClosed{}); },
         {"ads.LoadInterstitial"},
         3,
         3},
        {"interstitial clicked", [](RecordingAds& a) { a.Emit(InterstitialClicked{}); }, {}, 3, 3},
        {"interstitial opened", [](RecordingAds& a) { a.Emit(InterstitialOpened{}); }, {}, 3, 3},
        {"rewarded available",
         [](RecordingAds& a) { a.Emit(RewardedVideoAvailabilityChanged{true}); },
         {},
         3,
         0},
        {"rewarded unavailable",
         [](RecordingAds& a) { a.Emit(RewardedVideoAvailabilityChanged{false}); },
         {},
         3,
         4},
        {"rewarded show failed",
         [](RecordingAds& a) { a.Emit(RewardedVideoShowFailed{}); },
         {"analytics.LogEvent(rv_show, state=failure)"},
         3,
         3},
        {"rewarded opened, closed, started, ended",
         [](RecordingAds& a) {
             // Four events in one case: they arrive in the same frame and together must cause no
             // call and no change of a counter.
             a.Emit(RewardedVideoOpened{});
             a.Emit(RewardedVideoClosed{});
             a.Emit(RewardedVideoStarted{});
             a.Emit(RewardedVideoEnded{});
         },
         {},
         3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is booted for the first case and kept for the rest, so the counters have to
        // be set again each time.
        Singleton& gm = Singleton::Instance() ? Gm() : Boot();
        // Starting from 3 keeps the outcomes apart: 0 is a reset, 4 a counted failure and 3 no
        // change.
        gm.adInterRetryAttempt = 3;
        gm.adRewardedRetryAttempt = 3;
        gm.adBannerRetryAttempt = 3;
        c.emit(Ads());
        h.Step();
        EXPECT_EQ(Taken(), c.calls);
        EXPECT_EQ(gm.adInterRetryAttempt, c.inter);
        EXPECT_EQ(gm.adRewardedRetryAttempt, c.rewarded);
        EXPECT_EQ(gm.adBannerRetryAttempt, 3);
    }
}

TEST_F(AdHandlers, NoRewardedVideoAvailableSchedulesAStepThatAsksForNothing) {
    Singleton& gm = Boot();
    Ads().Emit(RewardedVideoAvailabilityChanged{false});
    // The first failure waits 2 seconds, so a search of 3 runs past its retry. The call looked for
    // is not expected; the search serves to gather whatever the retry does into the list.
    EXPECT_EQ(FramesUntil("ads.LoadInterstitial", 3), -1);
    EXPECT_EQ(gm.adRewardedRetryAttempt, 1);
    EXPECT_EQ(seen, Calls{}) << "the service keeps its rewarded videos loaded by itself";
}

TEST_F(AdHandlers, StartingTheServiceAgainAddsNoSecondHandler) {
    Singleton& gm = Boot();
    // Boot has already started the service once. The second start repeats its requests, as the
    // list shows, but must not register the handlers again.
    gm.InitAds();
    EXPECT_EQ(Taken(), (Calls{"ads.SetConsent(" + std::string(gm.agreed ? "true" : "false") + ")",
                              "ads.Init(" + Singleton::AD_APP_KEY + ")", "ads.LoadInterstitial",
                              "ads.LoadBanner", "analytics.LogEvent(banner_show, state=attempt)"}));
    Ads().Emit(InterstitialShowSucceeded{});
    Ads().Emit(BannerLoadFailed{});
    h.Step();
    // One answer per event: with handlers registered twice each entry would appear twice, and the
    // banner counter would read 2.
    EXPECT_EQ(Taken(), (Calls{"ads.LoadInterstitial", "analytics.LogEvent(fs_show, state=success)",
                              "analytics.LogEvent(banner_show, state=failure)"}));
    EXPECT_EQ(gm.adBannerRetryAttempt, 1);
}

}  // namespace
}  // namespace qb
