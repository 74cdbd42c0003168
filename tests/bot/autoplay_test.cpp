// The bot on the fixture course: it holds each build button only over its plan's stretch, through
// the HUD's own buttons, and gets to the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "bot/autoplay.h"
#include "bot/bot_fixture.h"
#include "game/register.h"
#include "game/save.h"
#include "game/save_files.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/ui/event_system.h"
#include "runner/main_character.h"
#include "support/harness.h"

namespace qb {
namespace {

// The fixture plan is read twice: parsed from its text as the yardstick, and loaded through the
// resource roots as the bot's own copy. A plan file that is missing or lands in the wrong place
// therefore shows at the first assertion.
TEST(Autoplay, HoldsEachButtonOnlyOverItsStretchAndFinishes) {
    RegisterGameComponents();
    test::Harness h;
    // The level files must be on disk before Boot is loaded, since the scenes opened from there
    // read them.
    test::WriteFixtureLevels(h.GetEngine().ResourceRoots().front(), 1);
    h.LoadScene("Boot");
    h.Step();
    const Plan plan = *ParsePlan(test::FixturePlan(1));
    Autoplay bot(h.GetEngine(), h.Input());
    bot.Reset(LoadPlan(h.GetEngine().ResourceRoots(), 1));
    ASSERT_TRUE(bot.GetPlan());
    std::map<std::string, int> heldFrames;
    std::ostringstream trace;
    // At 60 frames a second the bot has 40 seconds of game time, 2400 frames, and the loop ends
    // early at an outcome.
    for (int frame = 0; frame < 60 * 40 && !bot.Outcome(); ++frame) {
        bot.BeforeFrame();
        // Taken between the bot's decision and the step, because the step moves the runner on and
        // the button was chosen for this distance.
        const float distance = bot.Distance();
        h.Step();
        GameObject* selected = EventSystem::CurrentSelected();
        // A finger lifted this frame still shows, as ended.
        if (Input::TouchCount() == 0 || Input::GetTouch(0).phase == TouchPhase::Ended || !selected) continue;
        const std::string& name = selected->Name();
        if (name != "FloorButton" && name != "StairButton" && name != "LadderButton") continue;
        ++heldFrames[name];
        trace << frame << ": " << name << " at " << distance << "\n";
        // At distance 9 the plan names StairButton. At 10.3 that hold is over and the plan gives
        // an empty name, so a button still held there fails.
        EXPECT_EQ(plan.ButtonAt(distance), name) << "held at " << distance << "\n" << trace.str();
    }
    ASSERT_TRUE(bot.Outcome());
    EXPECT_EQ(bot.Outcome()->kind, LevelOutcome::Kind::Finished) << bot.Outcome()->Describe() << "\n"
                                                                 << trace.str();
    // Indexing the map gives 0 for a button never held, so that case fails the comparison with the
    // trace printed.
    EXPECT_GT(heldFrames["StairButton"], 5) << trace.str();
    EXPECT_GT(heldFrames["FloorButton"], 10) << trace.str();
}

TEST(Autoplay, BuysOneAffordableItemAtALevelStartAndThenPlays) {
    // 700 coins lose 400 and add a character, 350 lose 300 and add a colour, and 299 buy nothing.
    // One of each is owned at the start.
    struct Case {
        int coins;
        int coinsAfter;
        int charactersOwned, coloursOwned;
    } cases[] = {{700, 300, 2, 1}, {350, 50, 1, 2}, {299, 299, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        RegisterGameComponents();
        test::Harness h;
        Save start;
        start.coins = c.coins;
        // Written before Boot is loaded, so that the game starts from these coins.
        test::WriteBytes(h.DataDir() / SaveFormat::FILE_NAME, EncodeSave(start));
        h.LoadScene("Boot");
        h.Step();
        Autoplay bot(h.GetEngine(), h.Input());
        bot.SetBuying(true);
        bot.Reset(LoadPlan(h.GetEngine().ResourceRoots(), 1));
        Singleton& gm = *Singleton::Instance();
        ASSERT_TRUE(h.StepUntil(
            [&] {
                bot.BeforeFrame();
                return !gm.gamePaused;
            },
            600))
            << "the level never started";
        EXPECT_EQ(gm.coins, c.coinsAfter);
        EXPECT_EQ(std::count(gm.charsOwned.begin(), gm.charsOwned.end(), true), c.charactersOwned);
        EXPECT_EQ(std::count(gm.colorsOwned.begin(), gm.colorsOwned.end(), true), c.coloursOwned);
        EXPECT_EQ(test::ReadRecord(h.DataDir() / SaveFormat::FILE_NAME).coins, c.coinsAfter)
            << "bought and saved";
        EXPECT_FALSE(HUD::Instance()->pick && HUD::Instance()->pick->ActiveInHierarchy())
            << "the pick screen is closed";
    }
}

}  // namespace
}  // namespace qb
