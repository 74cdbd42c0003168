#pragma once
// `levels report`: one row per level, so the difficulty curve reads at a glance.
#include <string>
#include <vector>

#include "bot/trials.h"

namespace qb {

struct LevelFigures {
    int scene = 0;
    std::string environment;
    float length = 0;
    int floors = 0, stairs = 0, ladders = 0, obstacles = 0, sliding = 0, turns = 0;
    int bricksOffered = 0, bricksNeeded = 0, spare = 0;
    int coinsTaken = 0, coins = 0;
    std::string zone;  // "x10", "out of bricks", or how the best plan failed
    float tolerance = 0;
};

/// The figures of one tried level; `tolerance` from TimingTolerance.
LevelFigures Figures(const LevelTrial& trial, float tolerance);
/// A Markdown table of the rows, with a line of totals.
std::string ReportTable(const std::vector<LevelFigures>& rows);

}  // namespace qb
