#include "bot/trials.h"

#include <algorithm>
#include <cstdio>

#include "game/singleton.h"

namespace qb {

namespace {

// Two minutes of game time is more than any level takes; a level still running then is stuck.
constexpr int LEVEL_FRAMES = 60 * 120;
// A careless run ends within the time the course takes at running speed, and this much more.
constexpr float CARELESS_GRACE = 2;
constexpr float RUN_SPEED = 3;

std::string Fixed(float v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(v));
    return text;
}

std::optional<LevelReport> PlayStyled(BotSession& session, Autoplay& bot, int n, PlanStyle style,
                                      bool build = true) {
    bot.SetStyle(std::move(style));
    std::optional<LevelReport> report = session.PlayScene(n, LEVEL_FRAMES, build);
    bot.SetStyle({});
    return report;
}

std::string Ending(const LevelReport& r) {
    return r.outcome ? r.outcome->Describe() : "timed out";
}

}  // namespace

float FairLateness(int scene) {
    return scene <= 5 ? 0.3f : 0.15f;
}

std::vector<std::string> LevelTrial::Faults() const {
    std::vector<std::string> faults;
    if (!best.Finished()) faults.push_back("the plan " + Ending(best));
    const int taken = best.outcome ? best.outcome->coinsTaken : 0;
    if (taken < plan.coins)
        faults.push_back("coins " + std::to_string(taken) + "/" + std::to_string(plan.coins));
    if (!late.Finished()) faults.push_back("the plan " + Fixed(lateBy, 2) + " s late " + Ending(late));
    if (!overheld.Finished()) faults.push_back("the plan held 0.2 s too long " + Ending(overheld));
    for (const Careless& c : careless) {
        const auto& o = c.report.outcome;
        if (!o || o->kind != LevelOutcome::Kind::Died)
            faults.push_back("a player who " + c.who + ": " + Ending(c.report) +
                             ", not the game-over screen");
        else if (o->seconds > c.limit)
            faults.push_back("a player who " + c.who + " loses only after " + Fixed(o->seconds, 1) +
                             " s (at most " + Fixed(c.limit, 1) + " s)");
    }
    return faults;
}

std::string LevelTrial::Summary() const {
    const auto& o = best.outcome;
    std::string line = Ending(best);
    line += ", coins " + std::to_string(o ? o->coinsTaken : 0) + "/" + std::to_string(plan.coins);
    if (o && o->spare >= 0) line += ", spare " + std::to_string(o->spare);
    line += ", " + Fixed(lateBy, 2) + " s late " + Ending(late);
    line += ", over-held " + Ending(overheld);
    float slowest = 0;
    for (const Careless& c : careless)
        if (c.report.outcome) slowest = std::max(slowest, c.report.outcome->seconds);
    line += ", careless players lose within " + Fixed(slowest, 1) + " s";
    return line;
}

std::vector<LevelTrial::Careless> PlayCareless(BotSession& session, Autoplay& bot, int n, const Plan& plan) {
    std::vector<LevelTrial::Careless> out;
    const float limit = plan.counts.length / RUN_SPEED + CARELESS_GRACE;
    out.push_back({"never builds", PlayStyled(session, bot, n, {}, false).value_or(LevelReport{}), limit});
    const Plan::Counts& c = plan.counts;
    const bool kinds[] = {c.gaps > 0, c.steps > 0, c.walls > 0};
    if (std::count(std::begin(kinds), std::end(kinds), true) > 1)
        for (const char* button : {"FloorButton", "StairButton", "LadderButton"})
            out.push_back({std::string("holds ") + button + " all run",
                           PlayStyled(session, bot, n, {.holdAlways = button}).value_or(LevelReport{}),
                           limit});
    return out;
}

std::optional<LevelTrial> TryLevel(BotSession& session, Autoplay& bot, int n) {
    LevelTrial t;
    t.scene = n;
    std::optional<LevelReport> best = PlayStyled(session, bot, n, {});
    if (!best || !bot.GetPlan()) return std::nullopt;
    t.best = *best;
    t.plan = *bot.GetPlan();
    t.lateBy = FairLateness(n);
    t.late = PlayStyled(session, bot, n, {.late = t.lateBy}).value_or(LevelReport{});
    t.overheld = PlayStyled(session, bot, n, {.overhold = 0.2f}).value_or(LevelReport{});

    t.careless = PlayCareless(session, bot, n, t.plan);
    return t;
}

float TimingTolerance(BotSession& session, Autoplay& bot, int n, float most) {
    float passed = 0;
    for (float late = 0.05f; late <= most + 1e-4f; late += 0.05f) {
        std::optional<LevelReport> r = PlayStyled(session, bot, n, {.late = late});
        if (!r || !r->Finished()) break;
        passed = late;
    }
    return passed;
}

}  // namespace qb
