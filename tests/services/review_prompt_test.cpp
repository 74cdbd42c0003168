// The store-review prompt: due after the finish of scene 8, it replaces the ad step at every level
// opening until the next tap on the level-finished screen.
#include "game/settings.h"
#include "services/services_fixture.h"

namespace qb {
namespace {

using test::Calls;

class ReviewPrompt : public test::ServicesTest {
protected:
    // The full sequence of a supported prompt, with the ids read from the same settings as the
    // game. Without support it ends after the first call.
    Calls Review() {
        const BuildSettings s = BuildSettings::Load();
        return {"review.IsSupported",
                "review.SetAppId(Android, " + s.androidAppId + ", googleplay)",
                "review.SetAppId(iOS, " + s.appleAppId + ", default)",
                "review.SetAppId(macOS, " + s.appleAppId + ", default)",
                "review.RetrieveAppId",
                "review.RequestReview"};
    }
    // The ad step when no interstitial is ready. The last two entries, the banner's, are reused by
    // index where an interstitial is shown in between.
    const Calls adStep = {"ads.IsInterstitialReady", "ads.LoadBanner",
                          "analytics.LogEvent(banner_show, state=attempt)"};

    /// Finishes the level, taps on to the next one; the calls of that opening.
    Calls FinishAndGoOn(int level) {
        // Open and Finish both discard their calls, so what is returned was made by the tap alone.
        HUD& hud = Open(level);
        Finish(hud);
        test::TapElement(h, "NextLevelButton");
        return Taken();
    }
};

TEST_F(ReviewPrompt, TheFinishOfSceneEightMakesTheNextOpeningAskForAReviewInsteadOfAds) {
    // Level 38 plays scene 8 again, so the scene decides and not the level number. Levels 7 and 9
    // check both neighbours.
    struct Case {
        const char* name;
        int level;
        bool rated, supported;
        bool review;
    } cases[] = {
        {"level 8", 8, false, true, true},  {"level 38, scene 8 again", 38, false, true, true},
        {"level 9", 9, false, true, false}, {"level 7", 7, false, true, false},
        {"rated", 8, true, true, false},    {"no review support", 8, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass boots the game here; before that there is no Singleton for Gm() to
        // return. All cases share one game, so the finish of level 9 must also clear the prompt
        // left due by level 38.
        test::ServicesTest::Open(1);
        Gm().rated = c.rated;
        h.Services().StoreReview().supported = c.supported;
        Ads().interstitialReady = false;
        const Calls calls = FinishAndGoOn(c.level);
        EXPECT_EQ(Gm().ratePopUp, c.review);
        EXPECT_EQ(Gm().showInterstitial, !c.review);
        if (!c.review) {
            EXPECT_EQ(calls, adStep);
        } else if (c.supported) {
            EXPECT_EQ(calls, Review()) << "no interstitial, no banner";
        } else {
            EXPECT_EQ(calls, Calls{"review.IsSupported"}) << "neither a dialog nor an advertisement";
        }
    }
}

TEST_F(ReviewPrompt, ItStaysDueThroughARetryAndTheNextFinishBringsTheAdsBack) {
    // An interstitial is ready throughout, so its absence from the first two openings is due to
    // the prompt alone.
    Ads().interstitialReady = true;
    EXPECT_EQ(FinishAndGoOn(8), Review());
    h.Step(2);
    Fail(*HUD::Instance());
    test::TapElement(h, "TryAgainButton");
    EXPECT_EQ(Taken(), Review()) << "the retry of level 9 asks again and shows nothing";
    EXPECT_TRUE(Gm().ratePopUp);
    h.Step(2);
    Finish(*HUD::Instance());
    test::TapElement(h, "NextLevelButton");
    // Finishing level 9 ends the prompt, and the interstitial held back so far is shown before the
    // banner. The level goes from 8 to 9 to 10, as the retry does not raise it.
    EXPECT_EQ(Taken(), (Calls{"ads.IsInterstitialReady", "ads.ShowInterstitial",
                              "analytics.LogEvent(fs_show, state=attempt)", adStep[1], adStep[2]}));
    EXPECT_FALSE(Gm().ratePopUp);
    EXPECT_EQ(Gm().currentLevel, 10);
}

}  // namespace
}  // namespace qb
