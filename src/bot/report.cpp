#include "bot/report.h"

#include <cstdio>

namespace qb {

LevelFigures Figures(const LevelTrial& trial, float tolerance) {
    LevelFigures f;
    const Plan& plan = trial.plan;
    f.scene = trial.scene;
    f.environment = plan.environment;
    f.length = plan.counts.length;
    f.floors = plan.counts.gaps, f.stairs = plan.counts.steps, f.ladders = plan.counts.walls;
    f.obstacles = plan.counts.obstacles, f.sliding = plan.counts.sliding, f.turns = plan.counts.turns;
    f.bricksOffered = plan.bricks;
    f.coins = plan.coins;
    if (const auto& o = trial.best.outcome) {
        f.spare = std::max(o->spare, 0);
        f.bricksNeeded = plan.bricks - f.spare;
        f.coinsTaken = o->coinsTaken;
        f.zone = o->kind == LevelOutcome::Kind::Finished
                     ? (o->multiplier < 0 ? "out of bricks" : "x" + std::to_string(o->multiplier))
                     : o->Describe();
    } else {
        f.zone = "timed out";
    }
    f.tolerance = tolerance;
    return f;
}

std::string ReportTable(const std::vector<LevelFigures>& rows) {
    std::string out =
        "| level | environment | length m | floor / stair / ladder | obstacles (sliding) | turns | bricks "
        "offered | "
        "bricks needed | spare | coins | zone | late by s |\n"
        "|---:|---|---:|:---:|:---:|---:|---:|---:|---:|---:|---|---:|\n";
    char line[320];
    int offered = 0, needed = 0, taken = 0, coins = 0, tens = 0;
    for (const LevelFigures& f : rows) {
        std::snprintf(line, sizeof line,
                      "| %d | %s | %.1f | %d / %d / %d | %d (%d) | %d | %d | %d | %d | %d/%d | %s | %.2f |\n",
                      f.scene, f.environment.c_str(), static_cast<double>(f.length), f.floors, f.stairs,
                      f.ladders, f.obstacles, f.sliding, f.turns, f.bricksOffered, f.bricksNeeded, f.spare,
                      f.coinsTaken, f.coins, f.zone.c_str(), static_cast<double>(f.tolerance));
        out += line;
        offered += f.bricksOffered, needed += f.bricksNeeded, taken += f.coinsTaken, coins += f.coins;
        tens += f.zone == "x10";
    }
    std::snprintf(line, sizeof line, "| all | | | | | | %d | %d | | %d/%d | x10 on %d | |\n", offered, needed,
                  taken, coins, tens);
    return out + line;
}

}  // namespace qb
