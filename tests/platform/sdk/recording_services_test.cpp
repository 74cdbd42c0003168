// The recording fakes that tests drive: what they emit arrives as the real services' events would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sdk/services.h"
#include "support/harness.h"
#include "support/sdk_events.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;

class RecordingServicesTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the harness has to come before the log,
    // whose initialiser asks it for the engine.
    test::Harness h;
    test::SdkEventLog& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
};

TEST_F(RecordingServicesTest, EmittedEventsArriveAtTheNextFrameInOrder) {
    RecordingAds& ads = h.Services().Ads();
    ads.Emit(BannerLoaded{});
    ads.Emit(InterstitialLoadFailed{{7, "no fill"}});
    ads.Emit(InterstitialShowSucceeded{});
    ads.Emit(RewardedVideoShowFailed{{3, "expired"}});
    ads.Emit(RewardedVideoClosed{});
    ads.Emit(RewardedVideoRewarded{{"DefaultRewardedVideo", "coins", 50}});
    // Sent through the services and not through the ads, yet it must come out last in the same
    // list: the order holds across both ways of emitting.
    h.Services().Emit(WebRequestDone{"https://example.test/check.html", false, 0, ""});
    EXPECT_TRUE(seen.lines.empty());
    EXPECT_TRUE(h.Services().Calls().empty()) << "emitting is the service talking, not a call made to it";
    h.Step();
    // The web line ends in a blank because the error text after the code 0 is empty.
    EXPECT_EQ(seen.lines, (Lines{"banner loaded", "interstitial load failed (7 no fill)",
                                 "interstitial shown", "rewarded show failed (3 expired)", "rewarded closed",
                                 "rewarded reward DefaultRewardedVideo 50 coins",
                                 "web https://example.test/check.html error 0 "}));
}

TEST_F(RecordingServicesTest, TheDependencyCheckCompletesOnAWorkerAndIsDeliveredOnTheMainThread) {
    RecordingAnalytics& analytics = h.Services().Analytics();
    std::thread::id callbackThread;
    // As the game's callback does: touch only the service and the log.
    analytics.CheckAndFixDependencies([&analytics, &callbackThread](const DependencyStatus& status) {
        // A plain variable written on the worker. The main thread reads it after JoinWorker, which
        // is what makes that read free of a race.
        callbackThread = std::this_thread::get_id();
        if (status.available) analytics.CreateDefaultApp();
        Log::Info("dependency check done");
    });
    ASSERT_TRUE(analytics.DependencyCheckPending());
    // Drops the calls recorded so far, so the list taken at the end starts from the completion.
    h.Services().TakeCalls();
    analytics.CompleteDependencyCheckOnWorker({});
    // The check stops being pending once it is handed to the worker, without waiting for the
    // callback to finish.
    EXPECT_FALSE(analytics.DependencyCheckPending());

    // The main thread goes on making calls and running frames while the worker finishes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns an event that never arrives into a failed assertion below instead of a
    // hang. The banner calls record on this thread while the worker may be recording
    // CreateDefaultApp, so both use the call list at once.
    while (seen.lines.empty() && std::chrono::steady_clock::now() < deadline) {
        h.Services().Ads().LoadBanner();
        h.Step();
        std::this_thread::yield();
    }
    analytics.JoinWorker();
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    ASSERT_EQ(seen.lines, Lines{"dependencies available"});
    EXPECT_EQ(seen.threads[0], std::this_thread::get_id());
    Lines calls = h.Services().TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "analytics.CreateDefaultApp"), 1);
    h.Step();
    EXPECT_EQ(seen.lines.size(), 1u) << "reported once";
}

TEST_F(RecordingServicesTest, TheDependencyCheckCompletesOnceWithItsStatus) {
    RecordingAnalytics& analytics = h.Services().Analytics();
    std::vector<DependencyStatus> statuses;
    analytics.CheckAndFixDependencies([&](const DependencyStatus& s) { statuses.push_back(s); });
    // The first completion uses up the waiting callback. The two after it find none, so one status
    // and one event remain.
    analytics.CompleteDependencyCheck({false, "a library is missing"});
    analytics.CompleteDependencyCheck({true, ""});
    analytics.CompleteDependencyCheckOnWorker({true, ""});
    // Joined before statuses is read, since a worker that did run the callback would be writing to
    // it.
    analytics.JoinWorker();
    EXPECT_EQ(statuses, (std::vector<DependencyStatus>{{false, "a library is missing"}}));
    h.Step();
    EXPECT_EQ(seen.lines, Lines{"dependencies missing: a library is missing"});
}

TEST(RecordingServices, AWorkerStillRunningIsWaitedForWhenTheEngineGoes) {
    // Declared outside the harness's scope because the worker writes to it until the harness is
    // gone.
    std::atomic<bool> finished = false;
    {
        test::Harness h;
        RecordingAnalytics& analytics = h.Services().Analytics();
        analytics.CheckAndFixDependencies([&finished](const DependencyStatus&) {
            // The pause makes it likely that the worker is still busy when the scope ends, so a
            // teardown that did not wait would leave the flag false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
        analytics.CompleteDependencyCheckOnWorker({});
    }
    EXPECT_TRUE(finished) << "the worker posts to the engine's channel, so it ends before the engine does";
}

}  // namespace
}  // namespace qb
