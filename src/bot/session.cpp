#include "bot/session.h"

#include <chrono>

#include "game/singleton.h"

namespace qb {

std::string LevelReport::Line() const {
    std::string line = scene + " level " + std::to_string(level) + ": ";
    line += outcome ? outcome->Describe() : "timed out";
    // A purchase can make the change negative: "coins -398", not "coins +-398".
    line += std::string(" coins ") + (coins < 0 ? "" : "+") + std::to_string(coins);
    if (outcome) line += " bricks " + std::to_string(outcome->bricks);
    return line + " frames " + std::to_string(frames);
}

void BotSession::Step() {
    bot_.BeforeFrame();
    driver_.Step();
    ++frames_;
    if (onFrame_) onFrame_(frames_);
}

bool BotSession::WaitForLevel(int limit) {
    for (int i = 0;; ++i) {
        MainCharacter* runner = MainCharacter::Instance();
        // A handle to a destroyed runner reads empty, so a new one at the same address still counts.
        if (runner && played_.Get() != runner && Singleton::Instance()) return true;
        // The limit is tested after the look, so a limit of 0 still finds a level that is already
        // up.
        if (i >= limit) return false;
        Step();
    }
}

LevelReport BotSession::Play(int limit, bool build) {
    MainCharacter* runner = MainCharacter::Instance();
    Singleton* gm = Singleton::Instance();
    LevelReport report;
    report.scene = engine_.ActiveSceneName();
    if (!runner || !gm) return report;
    played_ = Ref<MainCharacter>(runner);
    report.level = gm->currentLevel;
    const int coinsBefore = gm->coins;
    bot_.Reset(LoadPlan(engine_.ResourceRoots(), gm->currentLevelReal));
    bot_.SetBuilding(build);
    for (; report.frames < limit && played_; ++report.frames) {
        // Step() is spelled out here so that the outcome can be read between the bot's turn and
        // the engine's; once it is known, no further frame is run or counted.
        bot_.BeforeFrame();
        if (bot_.Outcome()) break;
        driver_.Step();
        ++frames_;
        if (onFrame_) onFrame_(frames_);
    }
    report.outcome = bot_.Outcome();
    if (Singleton* after = Singleton::Instance()) report.coins = after->coins - coinsBefore;
    return report;
}

}  // namespace qb

namespace qb {

std::optional<LevelReport> BotSession::PlayScene(int n, int limit, bool build) {
    Singleton* gm = Singleton::Instance();
    if (!gm) return std::nullopt;
    gm->currentLevel = n;
    gm->OpenLevel();
    // The requested load happens in the next frame; its time is that frame's.
    const auto before = std::chrono::steady_clock::now();
    driver_.Step();
    lastLoadMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    if (engine_.ActiveSceneName() != "Level" + std::to_string(n) || !WaitForLevel(2)) return std::nullopt;
    return Play(limit, build);
}

}  // namespace qb
