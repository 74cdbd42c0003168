// Random play: a short monkey over the fixture levels and the built game keeps every invariant,
// and each invariant, broken by a planted value, is caught with its name and frame.
#include <gtest/gtest.h>

#include <regex>

#include <functional>

#include "bot/bot_fixture.h"
#include "bot/monkey.h"
#include "game/register.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "runner/main_character.h"
#include "support/harness.h"
#include "support/run_command.h"

namespace qb {
namespace {

/// The fixture levels booted, a player in the EU list (the consent window and "PRIVACY" show).
struct MonkeyGame {
    // The country is given when the harness is built, ahead of the constructor's body, so it is in
    // place before any scene loads.
    test::Harness h{{.country = "DEU"}};
    // The order matters: component types are registered and the level files written before Boot is
    // loaded. Then it steps up to 120 frames until both the HUD and the runner exist, since the
    // tests use their instances straight away.
    MonkeyGame() {
        RegisterGameComponents();
        test::WriteFixtureLevels(h.GetEngine().ResourceRoots().front(), 3);
        h.LoadScene("Boot");
        h.StepUntil([] { return HUD::Instance() && MainCharacter::Instance(); }, 120);
    }
};

TEST(Monkey, PlaysTheFixtureLevelsForAMinuteAndAHalfWithEveryInvariantHolding) {
    MonkeyGame game;
    ASSERT_TRUE(HUD::Instance());
    // 90 seconds at 60 frames each, 5400 frames. A broken invariant ends the run early, so the
    // frame count below also proves that the run was complete.
    MonkeyRun run = RunMonkey(game.h.GetEngine(), game.h.Driver(), 90 * 60, 5);
    ASSERT_FALSE(run.broken) << run.broken->name << " at frame " << run.frames << ": " << run.broken->detail;
    EXPECT_EQ(run.frames, 90 * 60);
    const MonkeyCounts& c = run.counts;
    // It played wild and let the bot play, and levels came to their ends.
    EXPECT_GT(c.taps + c.holds, 10);
    EXPECT_GT(c.buttons, 10);
    EXPECT_GT(c.botFrames, 0);
    // Some frames belong to the bot but not all of them, which shows that the run switched between
    // the bot and random input.
    EXPECT_LT(c.botFrames, run.frames);
    EXPECT_GE(c.finished, 2);
    EXPECT_GE(c.opened, 3);
    EXPECT_GT(c.lastLevel, c.firstLevel);
    EXPECT_GE(c.screens.size(), 3u);
}

TEST(Monkey, TheCommandPlaysTheBuiltLevelsAndSaysTheInvariantsHeld) {
    // One temporary data directory serves every command of this test, and the saves stay out of
    // any other place.
    test::TempDir data;
    test::CommandResult r =
        test::Quenbrook("--data-dir '" + data.Path().string() + "' sim --monkey 0.5 --seed 3");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("monkey seed 3: 0.5 min of game time, 1800 frames in "), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("every invariant held on every frame"), std::string::npos) << r.output;
    // Each of these must be refused with a non-zero exit code: a run of zero minutes, a monkey run
    // combined with a level count, and a seed with no monkey run to use it.
    for (const char* args : {"sim --monkey 0", "sim --monkey 1 --levels 2", "sim --seed 4"}) {
        SCOPED_TRACE(args);
        EXPECT_NE(test::Quenbrook("--data-dir '" + data.Path().string() + "' " + args).exitCode, 0);
    }
}

TEST(Monkey, LeavesEveryScreenItOpensWithinAFewSeconds) {
    // Seed 13 once sat on the pick screen for most of its three minutes.
    for (int seed : {13, 2, 7}) {
        SCOPED_TRACE(seed);
        test::TempDir data;
        test::CommandResult r = test::Quenbrook("--data-dir '" + data.Path().string() +
                                                "' sim --monkey 3 --seed " + std::to_string(seed));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const size_t at = r.output.find("longest on screen: ");
        ASSERT_NE(at, std::string::npos) << r.output;
        const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
        std::smatch m;
        for (const char* screen : {"pick", "consent", "reward", "advertisement", "settings", "pause"}) {
            // The monkey looks up to ten seconds, tries again each half second, and the bot's taps take a
            // moment.
            if (std::regex_search(line, m, std::regex(std::string(screen) + R"( ([0-9.]+) s)"))) {
                EXPECT_LE(std::stod(m[1]), 15.0) << screen << ": " << line;
            }
        }
        EXPECT_NE(line.find("pick "), std::string::npos) << "the pick screen was never opened: " << line;
    }
}

// One row of the table below: a change made to the live game objects, and the name of the
// invariant that the next check must report.
struct Planted {
    const char* what;
    std::function<void(Singleton&, HUD&, MainCharacter&)> plant;
    const char* broken;  // "" when every invariant still holds
};

TEST(InvariantChecker, NamesTheInvariantAPlantedValueBreaks) {
    const Planted cases[] = {
        {"a list of nine", [](Singleton& gm, HUD&, MainCharacter&) { gm.charsOwned.resize(9); },
         "ownership-lists"},
        {"entry 0 not owned", [](Singleton& gm, HUD&, MainCharacter&) { gm.colorsOwned[0] = false; },
         "ownership-lists"},
        {"a list of twelve", [](Singleton& gm, HUD&, MainCharacter&) { gm.bricksOwned.resize(12); }, ""},
        {"an unowned colour chosen", [](Singleton& gm, HUD&, MainCharacter&) { gm.currentColor = 3; },
         "chosen-owned"},
        {"a character past the list", [](Singleton& gm, HUD&, MainCharacter&) { gm.currentCharacter = 11; },
         "chosen-owned"},
        {"a negative brick", [](Singleton& gm, HUD&, MainCharacter&) { gm.currentBrick = -1; },
         "chosen-owned"},
        {"an owned colour chosen",
         [](Singleton& gm, HUD&, MainCharacter&) {
             gm.colorsOwned[3] = true;
             gm.currentColor = 3;
         },
         ""},
        {"picked -2", [](Singleton&, HUD&, MainCharacter& r) { r.picked = -2; }, "picked"},
        {"picked -1", [](Singleton&, HUD&, MainCharacter& r) { r.picked = -1; }, ""},
        {"a fifth screen state",
         [](Singleton&, HUD& hud, MainCharacter&) { hud.state = static_cast<HudState>(4); }, "hud-state"},
        {"the level down", [](Singleton& gm, HUD&, MainCharacter&) { --gm.currentLevel; }, "level"},
        {"the level up on the start screen", [](Singleton& gm, HUD&, MainCharacter&) { ++gm.currentLevel; },
         "level"},
        {"the level up by two at a finish",
         [](Singleton& gm, HUD& hud, MainCharacter&) {
             hud.state = HudState::Finish;
             gm.currentLevel += 2;
         },
         "level"},
        {"the level up by one at a finish",
         [](Singleton& gm, HUD& hud, MainCharacter&) {
             hud.state = HudState::Finish;
             ++gm.currentLevel;
         },
         ""},
        {"coins -1", [](Singleton& gm, HUD&, MainCharacter&) { gm.coins = -1; }, "coins"},
    };
    MonkeyGame game;
    Singleton& gm = *Singleton::Instance();
    HUD& hud = *HUD::Instance();
    MainCharacter& runner = *MainCharacter::Instance();
    gm.currentLevel = 2;
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        const Singleton saved = gm;
        const HudState state = hud.state;
        const int picked = runner.picked;
        InvariantChecker checker;
        ASSERT_FALSE(checker.Check());
        c.plant(gm, hud, runner);
        auto broken = checker.Check();
        EXPECT_EQ(broken ? broken->name : "", c.broken) << (broken ? broken->detail : "");
        gm.charsOwned = saved.charsOwned;
        gm.colorsOwned = saved.colorsOwned;
        gm.bricksOwned = saved.bricksOwned;
        gm.currentCharacter = saved.currentCharacter;
        gm.currentColor = saved.currentColor;
        gm.currentBrick = saved.currentBrick;
        gm.currentLevel = saved.currentLevel;
        gm.coins = saved.coins;
        hud.state = state;
        runner.picked = picked;
    }
}

TEST(InvariantChecker, ALevelSkippedByARewardedVideoRisesByOne) {
    MonkeyGame game;
    Singleton& gm = *Singleton::Instance();
    HUD& hud = *HUD::Instance();
    InvariantChecker checker;
    hud.adRewardedState = "SkipLevel";
    ASSERT_FALSE(checker.Check());
    ++gm.currentLevel;
    EXPECT_FALSE(checker.Check());
    // The skip is spent: the next rise needs another. The HUD's skip called by the driver is one,
    // though its finish screen may be gone with a scene loaded in the same frame.
    hud.adRewardedState.clear();
    ASSERT_FALSE(checker.Check());
    ++gm.currentLevel;
    EXPECT_FALSE(checker.Check(true));
    ++gm.currentLevel;
    auto broken = checker.Check();
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->name, "level");
    EXPECT_EQ(broken->detail, "currentLevel went from 3 to 4 without a finish or a skip");
}

TEST(Monkey, StopsAtTheFrameAPlantedValueBreaksAnInvariant) {
    MonkeyGame game;
    // The callback plants the value on frame 1234 of at most 3000. The run has to stop with that
    // same frame number, so the check must come after the callback within the frame.
    MonkeyRun run = RunMonkey(game.h.GetEngine(), game.h.Driver(), 3000, 9, [](long long frame) {
        if (frame == 1234)
            if (Singleton* gm = Singleton::Instance()) gm->coins = -5;
    });
    ASSERT_TRUE(run.broken);
    EXPECT_EQ(run.frames, 1234);
    EXPECT_EQ(run.broken->name, "coins");
    EXPECT_EQ(run.broken->detail, "coins is -5");
}

}  // namespace
}  // namespace qb
