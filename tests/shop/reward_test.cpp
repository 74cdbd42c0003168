// The brick-unlock reward pop-up on the built level scenes: which skin it shows, where its bar starts
// and ends, when the skin becomes owned, and when the pop-up opens at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "shop/pick_fixture.h"
#include "shop/reward.h"

namespace qb {
namespace {

using test::PickGame;
using test::PlayerState;

class RewardPopUp : public testing::Test, public PickGame {
public:
    Reward& Component() { return *Hud().rewards->GetComponent<Reward>(); }
    float Fill() { return Component().progressFill->fillAmount; }
    std::string Percent() { return Component().percentText->text; }
    /// The one picture shown; -1 when none or several are.
    int Shown() {
        int shown = -1;
        for (size_t i = 0; i < Component().rewardImages.size(); ++i)
            if (Component().rewardImages[i]->ActiveSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown < 0 ? -1 : shown;
    }
    bool SkinOwned(int i) { return Gm().bricksOwned[static_cast<size_t>(i)]; }

    /// Opens level `level` as the game does after the previous one was finished: skins owned for the
    /// previous level, the pop-up flag set.
    HUD& OpenAfterFinishing(int level) {
        Open({.level = std::max(level - 1, 1)});
        Gm().currentLevel = level;
        Gm().rewardPopUp = true;
        return OpenLevel();
    }
};

TEST_F(RewardPopUp, TheBarOfEachLevelLeadsToItsNextSkin) {
    const struct {
        int level, skin;
        float start, end;
        bool unlocks;
        const char* first;
        const char* last;
    } CASES[] = {
        {1, 1, 0.0f, 0.2f, false, "0%", "20%"},    {2, 1, 0.2f, 0.4f, false, "20%", "40%"},
        {5, 1, 0.8f, 1.0f, true, "80%", "100%"},   {6, 2, 0.0f, 0.2f, false, "0%", "20%"},
        {11, 3, 0.0f, 0.1f, false, "0%", "10%"},   {20, 3, 0.9f, 1.0f, true, "90%", "100%"},
        {41, 6, 0.0f, 0.05f, false, "0%", "5%"},   {59, 6, 0.9f, 0.95f, false, "90%", "95%"},
        {60, 6, 0.95f, 1.0f, true, "95%", "100%"}, {100, 8, 0.95f, 1.0f, true, "95%", "100%"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        OpenAfterFinishing(c.level);
        ASSERT_TRUE(On("RewardPopUp"));
        ASSERT_TRUE(Component().progressFill && Component().percentText)
            << "the prefab names the bar and label";
        ASSERT_EQ(Component().rewardImages.size(), 9u);
        EXPECT_FALSE(On("TapToPlayText"));
        EXPECT_EQ(Shown(), c.skin);
        // The frame the pop-up opened in: the bar at its start, the skin already owned or not.
        EXPECT_EQ(Fill(), c.start);
        EXPECT_EQ(Percent(), c.first);
        EXPECT_EQ(SkinOwned(c.skin), c.unlocks);
        if (c.unlocks) {
            const Save stored = Stored();
            EXPECT_FALSE(stored.bricksOwned && (*stored.bricksOwned)[static_cast<size_t>(c.skin)])
                << "owned, not saved";
        }

        WaitSeconds(0.5);
        EXPECT_GT(Fill(), c.start);
        EXPECT_LT(Fill(), c.end);
        WaitSeconds(0.6);
        // The fill stops on its last frame before one second of summed frame times: at or just short
        // of the end, which the rounded label shows.
        EXPECT_GT(Fill(), c.start + (c.end - c.start) * 0.97f);
        EXPECT_LE(Fill(), c.end);
        EXPECT_EQ(Percent(), c.last);
        const float stopped = Fill();
        WaitSeconds(0.1);
        EXPECT_EQ(Fill(), stopped) << "the fill runs once";
    }
}

TEST_F(RewardPopUp, OnlyAnEndAboveNinetyFivePercentTouchesOwnership) {
    // An entry out of step with the level shows whether the pop-up recomputed ownership.
    for (const auto& [level, recomputed] : {std::pair{59, false}, std::pair{60, true}}) {
        SCOPED_TRACE(level);
        Open({.level = level - 1});
        Gm().bricksOwned[7] = true;
        Gm().currentLevel = level;
        Gm().rewardPopUp = true;
        OpenLevel();
        EXPECT_EQ(SkinOwned(7), !recomputed);
        EXPECT_EQ(SkinOwned(6), recomputed);
    }
}

TEST_F(RewardPopUp, ItsButtonClosesItAndTheLevelStartsAsUsual) {
    OpenAfterFinishing(12);
    EXPECT_EQ(Shown(), 3);
    Tap("TapToPlayButton");
    EXPECT_EQ(Hud().state, HudState::Menu) << "the pop-up lies over the start screen";
    Tap("RewardButton");
    EXPECT_FALSE(On("RewardPopUp"));
    EXPECT_TRUE(On("TapToPlayText"));
    Tap("TapToPlayButton");
    EXPECT_EQ(Hud().state, HudState::IG);
}

TEST_F(RewardPopUp, IsShownAgainOnARepeatedLevelAndNoLongerOnceTheLastSkinIsOwned) {
    // Level 99 finished: the next level opens with the pop-up, whose full bar hands over skin 8.
    Open({.level = 99});
    Tap("TapToPlayButton");
    Hud().LevelFinished();
    WaitSeconds(1);
    Tap("NextLevelButton");
    WaitSeconds(0.1);
    EXPECT_EQ(Gm().currentLevel, 100);
    ASSERT_TRUE(On("RewardPopUp"));
    EXPECT_EQ(Shown(), 8);
    EXPECT_TRUE(SkinOwned(8));
    Tap("RewardButton");

    // Repeating the level before its end shows the pop-up again.
    Tap("TapToPlayButton");
    Tap("RepeatButton");
    WaitSeconds(0.1);
    EXPECT_EQ(Gm().currentLevel, 100);
    EXPECT_TRUE(On("RewardPopUp"));
    Tap("RewardButton");

    // With skin 8 owned, finishing the level leaves the flag off and the next level opens without it.
    Tap("TapToPlayButton");
    Hud().LevelFinished();
    WaitSeconds(1);
    Tap("NextLevelButton");
    WaitSeconds(0.1);
    EXPECT_EQ(Gm().currentLevel, 101);
    EXPECT_FALSE(Gm().rewardPopUp);
    EXPECT_FALSE(On("RewardPopUp"));
    EXPECT_TRUE(On("TapToPlayText"));
}

TEST_F(RewardPopUp, PastTheLastUnlockLevelItIsNotShownButTheSkinIsOwned) {
    // Levels skipped past 100 with the flag still set from an earlier level end.
    Open({.level = 99});
    ASSERT_FALSE(SkinOwned(8));
    Gm().currentLevel = 104;
    Gm().rewardPopUp = true;
    OpenLevel();
    EXPECT_FALSE(On("RewardPopUp"));
    EXPECT_TRUE(On("TapToPlayText"));
    EXPECT_TRUE(SkinOwned(8)) << "the level has earned every skin";
    Tap("TapToPlayButton");
    EXPECT_EQ(Hud().state, HudState::IG);
}

TEST(RewardStep, NothingIndexesOutsideTheUnlockTable) {
    for (int level : {0, -3, 101, 1000000000}) EXPECT_FALSE(Reward::StepFor(level).has_value()) << level;
    ASSERT_TRUE(Reward::StepFor(100).has_value());
    EXPECT_EQ(Reward::StepFor(100)->loadIndex, 8);
}

TEST(RewardPercent, RoundsHalvesToTheEvenNeighbour) {
    const struct {
        float v;
        const char* text;
    } CASES[] = {{0.125f, "12%"}, {0.375f, "38%"},    {0.625f, "62%"},
                 {0.0f, "0%"},    {0.949167f, "95%"}, {1.0f, "100%"}};
    for (const auto& c : CASES) EXPECT_EQ(Reward::RoundedPercent(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace qb
