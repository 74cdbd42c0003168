#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "hud/hud_fixture.h"
#include "platform/core/random.h"

namespace qb {
namespace {

using test::HudTest;

TEST(HudCoins, TheCounterShortensThousandsAndMillions) {
    const std::pair<int, const char*> cases[] = {
        {0, "0  "},        {9999, "9999  "},   {10000, "10K  "},     {12345, "12K  "},
        {99999, "99K  "},  {150000, "150K  "}, {999999, "999K  "},   {1000000, "1M  "},
        {2500000, "2M  "}, {-5, "-5  "},       {-20000, "-20000  "},
    };
    for (auto [coins, text] : cases) EXPECT_EQ(HUD::CoinText(coins), text) << coins;
}

TEST_F(HudTest, UpdateCoinsWritesTheBalance) {
    HUD& hud = OpenLevel(2);
    Gm().coins = 12345;
    hud.UpdateCoins();
    EXPECT_EQ(Label("Start/Money/MoneyText").text, "12K  ");
}

struct EnvCase {
    int level;
    const char* current;
    const char* next;
    float fill;
    std::vector<std::string> labels;
    std::vector<std::string> badges;
};

TEST_F(HudTest, TheEnvironmentPanelShowsTheLevelsPlaceInItsGroup) {
    const EnvCase cases[] = {
        {1,
         "UI/Env1",
         "UI/Env2",
         0.185f,
         {"1", "2", "3", "4", "5"},
         {"UI/CurrentLevel1", "UI/Badge", "UI/Badge", "UI/Badge", "UI/Badge"}},
        {7,
         "UI/Env2",
         "UI/Env3",
         0.37f,
         {"6", "7", "8", "9", "10"},
         {"UI/LevelDone", "UI/CurrentLevel1", "UI/Badge", "UI/Badge", "UI/Badge"}},
        {30,
         "UI/Env6",
         "UI/Env1",
         0.925f,
         {"26", "27", "28", "29", "30"},
         {"UI/LevelDone", "UI/LevelDone", "UI/LevelDone", "UI/LevelDone", "UI/CurrentLevel1"}},
        {33,
         "UI/Env1",
         "UI/Env2",
         0.555f,
         {"31", "32", "33", "34", "35"},
         {"UI/LevelDone", "UI/LevelDone", "UI/CurrentLevel1", "UI/Badge", "UI/Badge"}},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        HUD& hud = OpenLevel(c.level);
        EXPECT_EQ(SpriteOf(hud, "ProgressEnv/CurrentEnv"), c.current);
        EXPECT_EQ(SpriteOf(hud, "ProgressEnv/NextEnv"), c.next);
        EXPECT_EQ(ImageAt("ProgressEnv/GroupFill").fillAmount, c.fill);
        for (int i = 1; i <= 5; ++i) {
            std::string badge = "ProgressEnv/Badge" + std::to_string(i);
            EXPECT_EQ(Label(badge + "/Level" + std::to_string(i) + "Text").text, c.labels[i - 1]);
            EXPECT_EQ(SpriteOf(hud, badge), c.badges[i - 1]) << badge;
        }
    }
}

TEST_F(HudTest, TheProgressBarFillsAndHides) {
    HUD& hud = OpenLevel(2);
    hud.OnTapToPlayPressed();
    hud.UpdateProgress(0.4f);
    EXPECT_EQ(ImageAt("Bar/Fill").fillAmount, 0.4f);
    hud.UpdateProgress(-0.3f);
    EXPECT_EQ(ImageAt("Bar/Fill").ShownFillAmount(), 0.0f) << "shown empty below 0";
    hud.HideProgress();
    EXPECT_TRUE(h.Find("HUD/Bar").GetComponent<ClipPlayer>()->IsPlaying());
    EXPECT_EQ(Active("RepeatButton"), nullptr);
}

TEST_F(HudTest, TheBrickCounterStepsTowardsThePickedBricks) {
    HUD& hud = OpenLevel(2);
    hud.showedPickedBricks = 3;
    Gm().pickedBricks = 7;
    std::vector<std::string> written;
    Text& counter = Label("BricksPicked");
    h.Driver().SetFrameTime(0.001f);  // fine frames, so 0.035 s steps are seen as such
    const double start = Time::Now();
    hud.UpdatePickedBricks(true);
    written.push_back(counter.text);
    hud.UpdatePickedBricks(false);  // dropped while the count runs
    for (int step = 1; step <= 3; ++step) {
        // A step is due after 0.035 s and is seen at the next 1 ms frame, so steps are counted as
        // 0.036 s apart. The extra half millisecond keeps the target time clear of a frame
        // boundary.
        StepTo(start + 0.036 * step + 0.0005);
        written.push_back(counter.text);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"4", "5", "6", "7"}));
    // The 7 is reached, but the count closes one interval later; until then further calls would be
    // dropped.
    EXPECT_TRUE(hud.pickIncrementRunning);
    StepTo(start + 0.036 * 4 + 0.0005);
    EXPECT_FALSE(hud.pickIncrementRunning);
    EXPECT_TRUE(h.Find("HUD/BricksPicked").GetComponent<ClipPlayer>()->IsPlaying("BrickPickedEnd"));
    EXPECT_EQ(hud.showedPickedBricks, 7);

    // With the two equal it still steps once; counting down steps the other way.
    hud.UpdatePickedBricks(true);
    EXPECT_EQ(counter.text, "8");
    // Waits for the count to end, because a call made during it has no effect.
    WaitSeconds(0.1);
    EXPECT_FALSE(hud.pickIncrementRunning);
    Gm().pickedBricks = 6;
    hud.UpdatePickedBricks(false);
    // From 8 down to 6 takes two steps, one at once and one after an interval, so 0.2 s is ample.
    WaitSeconds(0.2);
    EXPECT_EQ(counter.text, "6");
}

// The praise words by the index drawn, written out here so a misspelt word in the game shows.
constexpr const char* PRAISE[10] = {"AWESOME!",    "IQ 200!", "PERFECT!", "AMAZING!",  "STUNNING!",
                                    "INCREDIBLE!", "NICE!",   "COOL!",    "MATHSTER!", "SMART!"};

// Each call schedules its own hide, and a second call does not postpone the first one's. The word
// shown at 0.5 s therefore disappears at 1 s after the first call, having been visible for half a
// second.
TEST_F(HudTest, APraiseMessageShowsForOneSecond) {
    HUD& hud = OpenLevel(2);
    const double first = Time::Now();
    hud.ShowMessage();
    ASSERT_NE(Active("Message"), nullptr);
    std::string firstWord = Label("Message").text;
    EXPECT_NE(std::find(std::begin(PRAISE), std::end(PRAISE), firstWord), std::end(PRAISE)) << firstWord;
    StepTo(first + 0.5);
    hud.ShowMessage();
    std::string secondWord = Label("Message").text;
    StepTo(first + 0.98);
    EXPECT_EQ(Label("Message").text, secondWord);
    EXPECT_NE(Active("Message"), nullptr);
    StepTo(first + 1.02);
    EXPECT_EQ(Active("Message"), nullptr) << "the first call's hide switches it off";
}

TEST_F(HudTest, ClipEventsCallTheCountersOperations) {
    HUD& hud = OpenLevel(2);
    Gm().pickedBricks = 1;
    std::string error;
    // "parent" reaches the HUD above the object that plays the clip, which is why the caller is
    // created below the HUD; "instance" goes to the HUD's shared instance.
    auto clip = Clip::Parse(R"({"length": 0.5, "curves": [], "events": [
        {"time": 0, "call": "HUD.ShowMessage", "target": "parent"},
        {"time": 0.5, "call": "HUD.UpdatePickedBricks", "target": "instance", "bool": true}]})",
                            "Praise", &error);
    ASSERT_NE(clip, nullptr) << error;
    GameObject& caller = h.GetEngine().CreateObject("Caller", &h.Find("HUD").GetTransform());
    ClipPlayer& player = caller.AddComponent<ClipPlayer>();
    player.AddClip(clip);
    ASSERT_TRUE(player.Play("Praise"));
    ASSERT_NE(Active("Message"), nullptr) << "the HUD above the player shows a word at once";
    // The second event is due at 0.5 s, so the counter still has its old value.
    EXPECT_EQ(Label("BricksPicked").text, "0");
    WaitSeconds(0.6);
    EXPECT_EQ(Label("BricksPicked").text, "1") << "the HUD's instance counts up";
    EXPECT_EQ(hud.showedPickedBricks, 1);

    // An argument of the wrong kind is refused when the clip is parsed, with the clip, event and
    // call named, so it doesn't wait for the event to fire.
    const char* wrongKind =
        R"({"curves": [], "events": [{"time": 0, "call": "Bonus.SetBonus", "target": "instance", "text": "3"}]})";
    EXPECT_EQ(Clip::Parse(wrongKind, "B", &error), nullptr);
    EXPECT_EQ(error, "B: events[0]: Bonus.SetBonus takes an \"int\", not a \"text\"");
}

TEST(HudPraise, EachDrawShowsTheWordOfItsIndex) {
    // The engine's generator restarted from a seed draws what a generator of that seed draws, so for
    // every index there is a seed that makes the message draw it.
    test::HudGame game;
    HUD& hud = game.OpenLevel(2);
    for (int index = 0; index < 10; ++index) {
        // Searches upwards from 0 for a seed whose first draw from 0 to 9 is the wanted index.
        uint64_t seed = 0;
        while (RandomGenerator(seed).Range(0, 10) != index) ++seed;
        // The message has to make the first draw after this restart; any other draw in between
        // would shift the word.
        Random::InitState(seed);
        hud.ShowMessage();
        EXPECT_EQ(game.h.Find("HUD/Message").GetComponent<Text>()->text, PRAISE[index]) << "index " << index;
    }
}

}  // namespace
}  // namespace qb
