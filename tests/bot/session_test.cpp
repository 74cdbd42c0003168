// The one line sim --levels prints for each level played.
#include "bot/session.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(LevelReport, LineSaysTheCoinChangeWithItsSign) {
    LevelOutcome finished;
    finished.kind = LevelOutcome::Kind::Finished;
    finished.multiplier = 3;
    finished.bricks = 41;
    const struct {
        std::optional<LevelOutcome> outcome;
        int coins;
        std::string line;
    } cases[] = {
        {finished, 12, "Level7 level 37: finished x3 coins +12 bricks 41 frames 2210"},
        {finished, 0, "Level7 level 37: finished x3 coins +0 bricks 41 frames 2210"},
        // A purchase during the level takes more than the level gave.
        {finished, -398, "Level7 level 37: finished x3 coins -398 bricks 41 frames 2210"},
        {std::nullopt, 0, "Level7 level 37: timed out coins +0 frames 2210"},
    };
    for (const auto& c : cases) {
        LevelReport report{"Level7", 37, c.outcome, c.coins, 2210};
        EXPECT_EQ(report.Line(), c.line);
    }
}

}  // namespace
}  // namespace qb
