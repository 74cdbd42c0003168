#pragma once
// A level tried by the bot in several ways, for `levels check` and `levels report`: its best plan,
// the plan started late, the plan held too long, and careless players (one who never builds, one
// who holds a single button all run) who must lose it soon.
#include <optional>
#include <string>
#include <vector>

#include "bot/session.h"

namespace qb {

struct LevelTrial {
    int scene = 0;
    Plan plan;
    LevelReport best, late, overheld;
    float lateBy = 0;  // seconds the late run started each hold after the planned moment
    struct Careless {
        std::string who;  // "never builds", "holds FloorButton"
        LevelReport report;
        float limit = 0;  // seconds by which the game-over screen must show
    };
    std::vector<Careless> careless;

    /// One line per thing the level gets wrong; none when it plays as a finished game should.
    std::vector<std::string> Faults() const;
    /// "ok finished x10, coins 4/4, spare 21, late 0.15 s x5, over-held x4, careless lose in 4.2 s"
    std::string Summary() const;
};

/// The plan started this late still has to pass: a beginner's level forgives more.
float FairLateness(int scene);

/// Plays scene `n` as careless players would: one who never builds, and, where the course asks for
/// more than one kind of build, one who holds each button all run.
std::vector<LevelTrial::Careless> PlayCareless(BotSession& session, Autoplay& bot, int n, const Plan& plan);

/// Plays scene `n` in each way; nullopt when it does not load or has no plan.
std::optional<LevelTrial> TryLevel(BotSession& session, Autoplay& bot, int n);

/// The latest start (in steps of 0.05 s, up to `most`) at which the plan still finishes scene `n`.
float TimingTolerance(BotSession& session, Autoplay& bot, int n, float most = 0.6f);

}  // namespace qb
