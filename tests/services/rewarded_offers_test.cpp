// The rewarded offers of the level-end screens and the pick screen, tapped by name on the real HUD:
// what each asks of the advertising service, and what the earned reward grants.
#include "platform/ui/text.h"
#include "services/services_fixture.h"

namespace qb {
namespace {

using test::Calls;

const std::string ATTEMPT = "analytics.LogEvent(rv_show, state=attempt)";
const std::string SUCCESS = "analytics.LogEvent(rv_show, state=success)";

enum class Screen { Finished, Failed, Pick };

struct Offer {
    const char* name;
    Screen screen;
    // The name given to TapElement, unlike the path in the next field.
    const char* button;
    const char* hides;  // what the request hides, below the HUD
};
// The bonus offer hides its whole panel, while the other two hide just their own button.
const Offer OFFERS[] = {
    {"bonus coins", Screen::Finished, "GetBonusCoinsButton", "LevelFinished/LevelFinishedWindow/BonusPanel"},
    {"fifty coins", Screen::Pick, "GetDiamonds50Button",
     "Pick/PickBottom/PickButtons/Buttons/GetDiamonds50Button"},
    {"skip level", Screen::Failed, "SkipLevelButton", "GameOver/GameOverWindow/SkipLevelButton"},
};

class RewardedOffers : public test::ServicesTest {
protected:
    /// Level 7 open, on the offer's screen.
    HUD& OnScreen(Screen screen) {
        // Opening level 7 anew gives each offer a fresh HUD with nothing pending, and sets the
        // level back after the skip offer has raised it.
        HUD& hud = Open(7);
        if (screen == Screen::Finished) Finish(hud);
        if (screen == Screen::Failed) Fail(hud);
        // The pick screen is switched on directly, without the taps that lead to it.
        if (screen == Screen::Pick) hud.pick->SetActive(true);
        Taken();
        return hud;
    }
    std::string BonusLabel() { return Bonus::Instance()->text->text; }
    // The event carries the same amount of 1 for every offer. The grant comes from the HUD's
    // pending adRewardedState instead, so "Diamonds50" gives 50 coins.
    void EarnReward() {
        Ads().Emit(RewardedVideoRewarded{{"DefaultRewardedVideo", "coins", 1}});
        h.Step();
    }
};

TEST_F(RewardedOffers, WithoutAVideoAnOfferDoesNothingAtAll) {
    for (const Offer& offer : OFFERS) {
        SCOPED_TRACE(offer.name);
        HUD& hud = OnScreen(offer.screen);
        Ads().rewardedAvailable = false;
        test::TapElement(h, offer.button);
        test::TapElement(h, offer.button);
        // Two taps make two questions and no rv_show event: an attempt is logged only when a video
        // is asked for.
        Calls asked = {"ads.IsRewardedVideoAvailable"};
        EXPECT_EQ(Taken(), (Calls{asked[0], asked[0]}));
        EXPECT_EQ(hud.adRewardedState, "");
        EXPECT_TRUE(Active(offer.hides));
        if (offer.screen == Screen::Finished) {
            EXPECT_TRUE(Bonus::Instance()->animation->IsPlaying()) << "the meter goes on";
        }
    }
}

TEST_F(RewardedOffers, WithAVideoAnOfferHidesItsButtonAsksForTheVideoAndWaitsForTheReward) {
    for (const Offer& offer : OFFERS) {
        SCOPED_TRACE(offer.name);
        HUD& hud = OnScreen(offer.screen);
        Ads().rewardedAvailable = true;
        const int coins = Gm().coins, level = Gm().currentLevel;
        test::TapElement(h, offer.button);
        EXPECT_EQ(Taken(), (Calls{"ads.IsRewardedVideoAvailable", "ads.ShowRewardedVideo", ATTEMPT}));
        EXPECT_FALSE(Active(offer.hides));
        if (offer.screen == Screen::Finished) {
            // What the meter showed at the tap is what the video is for.
            EXPECT_FALSE(Bonus::Instance()->animation->IsPlaying());
            const std::string shown = BonusLabel();
            // Stops the test on a different label, because substr(4) throws on a text shorter than
            // four characters. A label of "GET 150" would make the pending offer "Diamonds150".
            ASSERT_EQ(shown.rfind("GET ", 0), 0u) << shown;
            EXPECT_EQ(hud.adRewardedState, "Diamonds" + shown.substr(4));
            EXPECT_TRUE(Active("TapToPlayButton")) << "a way on to the next level";
            EXPECT_TRUE(Active("TapToPlayBg"));
            EXPECT_EQ(h.Find("HUD/TapToPlayBg/TapToPlayText").GetComponent<Text>()->text, "NEXT LEVEL");
        }
        EXPECT_EQ(Gm().coins, coins) << "nothing before the reward";

        // A failed show grants nothing and gives nothing back.
        Ads().Emit(RewardedVideoShowFailed{});
        h.Step();
        EXPECT_EQ(Taken(), Calls{"analytics.LogEvent(rv_show, state=failure)"});
        // The offer stays hidden after the failure, so it cannot be tapped again on this screen.
        EXPECT_FALSE(Active(offer.hides));
        EXPECT_EQ(Gm().coins, coins);
        EXPECT_EQ(Gm().currentLevel, level);
    }
}

TEST_F(RewardedOffers, TheRewardGrantsThePendingOfferAndSavesIt) {
    for (const Offer& offer : OFFERS) {
        SCOPED_TRACE(offer.name);
        HUD& hud = OnScreen(offer.screen);
        Ads().rewardedAvailable = true;
        Gm().coins = 1000;
        const int level = Gm().currentLevel;
        test::TapElement(h, offer.button);
        const std::string pending = hud.adRewardedState;
        Taken();
        EarnReward();
        if (offer.screen == Screen::Failed) {
            // The skip opens the next level while the reward is being handled, so the banner calls
            // come before the success event. No interstitial is asked about on this way.
            EXPECT_EQ(Taken(),
                      (Calls{"ads.LoadBanner", "analytics.LogEvent(banner_show, state=attempt)", SUCCESS}))
                << "the next level opens with its ad step; no level_end for a skipped level";
            EXPECT_EQ(Gm().currentLevel, level + 1);
            EXPECT_EQ(Stored().currentLevel, level + 1);
            EXPECT_EQ(Gm().coins, 1000);
            // The level number is raised and saved within the reward's step, but the new scene is
            // active only after one more.
            h.Step();
            EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Level" + std::to_string(level + 1));
            // Leaves before the amount is parsed: this offer grants a level and no coins, and hud
            // belongs to the scene just left.
            continue;
        }
        // Cuts off the eight letters of "Diamonds": "Diamonds50" leaves "50", so 1000 coins become
        // 1050.
        const int amount = std::stoi(pending.substr(std::string("Diamonds").size()));
        EXPECT_EQ(Taken(), Calls{SUCCESS});
        EXPECT_EQ(Gm().coins, 1000 + amount);
        EXPECT_EQ(Stored().coins, 1000 + amount);
        EXPECT_EQ(hud.adRewardedState, "");
        EXPECT_EQ(Gm().currentLevel, level);
        // The first grant emptied the pending offer, so a second reward finds nothing to give, yet
        // it is still logged as a success.
        EarnReward();
        EXPECT_EQ(Gm().coins, 1000 + amount) << "one reward, one grant";
        EXPECT_EQ(Taken(), Calls{SUCCESS});
    }
}

TEST_F(RewardedOffers, AnOfferOutsideTheTableOrNoneGrantsNothingButCountsAsShown) {
    HUD& hud = OnScreen(Screen::Finished);
    Ads().rewardedAvailable = true;
    Gm().coins = 10;
    EarnReward();
    EXPECT_EQ(Taken(), Calls{SUCCESS}) << "nothing pending";
    // A step of six, which a scene may give: "Diamonds300" is no offer.
    Bonus::Instance()->StopAnimation();
    // Step 6 makes the pending text "Diamonds300". No grant matches it, so the coins stay at 10
    // and, unlike after a grant, the text is not cleared.
    Bonus::Instance()->SetBonus(6);
    hud.OnGetBonusCoinsPressed();
    EXPECT_EQ(hud.adRewardedState, "Diamonds300");
    Taken();
    EarnReward();
    EXPECT_EQ(Taken(), Calls{SUCCESS});
    EXPECT_EQ(Gm().coins, 10);
    EXPECT_EQ(hud.adRewardedState, "Diamonds300");
}

TEST_F(RewardedOffers, ARewardAfterTheSceneChangedFindsANewHudWithNothingPending) {
    HUD& hud = OnScreen(Screen::Pick);
    Ads().rewardedAvailable = true;
    Gm().coins = 10;
    test::TapElement(h, "GetDiamonds50Button");
    EXPECT_EQ(hud.adRewardedState, "Diamonds50");
    // The pending offer is kept in the HUD and goes with its scene. The reward that arrives later
    // reaches the HUD of level 8, and the 50 coins are not given.
    HUD& next = Open(8);
    EarnReward();
    EXPECT_EQ(Taken(), Calls{SUCCESS});
    EXPECT_EQ(next.adRewardedState, "");
    EXPECT_EQ(Gm().coins, 10);
}

TEST_F(RewardedOffers, AfterTheConsentAnswerARewardStillGrantsOnce) {
    HUD& hud = OnScreen(Screen::Pick);
    Ads().rewardedAvailable = true;
    Gm().coins = 10;
    // Starts the advertising service again in a game already booted, as a consent answer does. The
    // reward must still be handled once: 10 + 50 = 60.
    Gm().InitAds();
    test::TapElement(h, "GetDiamonds50Button");
    EXPECT_EQ(hud.adRewardedState, "Diamonds50");
    EarnReward();
    EXPECT_EQ(Gm().coins, 60);
}

TEST_F(RewardedOffers, NoBonusGivesFiftyCoinsWithoutAVideoAndOpensTheNextLevelUnsaved) {
    HUD& hud = OnScreen(Screen::Finished);
    Ads().rewardedAvailable = true;
    Gm().coins = 10;
    // Read before the tap, so the comparison below shows that the button itself writes nothing to
    // the file.
    const int saved = Stored().coins;
    test::TapElement(h, "NoBonusButton");
    EXPECT_EQ(Gm().coins, 60);
    EXPECT_EQ(Stored().coins, saved) << "the coins reach the file with the next save";
    for (const std::string& call : Taken()) EXPECT_NE(call, "ads.ShowRewardedVideo");
    EXPECT_TRUE(Gm().showInterstitial) << "as a tap on play on the level-finished screen";
    h.Step();
    EXPECT_EQ(h.GetEngine().ActiveSceneName(), "Level8");
    // Only the address of the old HUD is compared; the object went with its scene and must not be
    // read.
    EXPECT_NE(HUD::Instance(), &hud);
}

}  // namespace
}  // namespace qb
