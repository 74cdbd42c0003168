// The bot on the fixture course: it holds each build button only over its plan's stretch, through
// the HUD's own buttons, and gets to the finish.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "bot/autoplay.h"
#include "bot/bot_fixture.h"
#include "game/register.h"
#include "hud/hud.h"
#include "platform/ui/event_system.h"
#include "runner/main_character.h"
#include "support/harness.h"

namespace qb {
namespace {

TEST(Autoplay, HoldsEachButtonOnlyOverItsStretchAndFinishes) {
    RegisterGameComponents();
    test::Harness h;
    test::WriteFixtureLevels(h.GetEngine().ResourceRoots().front(), 1);
    h.LoadScene("Boot");
    h.Step();
    const Plan plan = *ParsePlan(test::FixturePlan(1));
    Autoplay bot(h.GetEngine(), h.Input());
    bot.Reset(LoadPlan(h.GetEngine().ResourceRoots(), 1));
    ASSERT_TRUE(bot.GetPlan());
    std::map<std::string, int> heldFrames;
    std::ostringstream trace;
    for (int frame = 0; frame < 60 * 40 && !bot.Outcome(); ++frame) {
        bot.BeforeFrame();
        const float distance = bot.Distance();
        h.Step();
        GameObject* selected = EventSystem::CurrentSelected();
        // A finger lifted this frame still shows, as ended.
        if (Input::TouchCount() == 0 || Input::GetTouch(0).phase == TouchPhase::Ended || !selected) continue;
        const std::string& name = selected->Name();
        if (name != "FloorButton" && name != "StairButton" && name != "LadderButton") continue;
        ++heldFrames[name];
        trace << frame << ": " << name << " at " << distance << "\n";
        EXPECT_EQ(plan.ButtonAt(distance), name) << "held at " << distance << "\n" << trace.str();
    }
    ASSERT_TRUE(bot.Outcome());
    EXPECT_EQ(bot.Outcome()->kind, LevelOutcome::Kind::Finished) << bot.Outcome()->Describe() << "\n" << trace.str();
    EXPECT_GT(heldFrames["StairButton"], 5) << trace.str();
    EXPECT_GT(heldFrames["FloorButton"], 10) << trace.str();
}

}  // namespace
}  // namespace qb
