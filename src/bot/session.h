#pragma once
// Plays levels with the bot frame by frame on a headless engine, one level at a time, and tells how
// each went.
#include <functional>
#include <optional>
#include <string>

#include "bot/autoplay.h"
#include "platform/app/headless.h"
#include "runner/main_character.h"

namespace qb {

struct LevelReport {
    std::string scene;                    // "Level7"
    int level = 0;                        // the level number played, 37 for the seventh scene's second round
    std::optional<LevelOutcome> outcome;  // none: timed out
    int coins = 0;                        // coins gained while it was played
    int frames = 0;
    /// "Level7 level 37: finished x3 coins +12 bricks 41 frames 2210", or "... timed out ...".
    std::string Line() const;
    bool Finished() const { return outcome && outcome->kind == LevelOutcome::Kind::Finished; }
};

class BotSession {
public:
    BotSession(Engine& engine, HeadlessDriver& driver, Autoplay& bot)
        : engine_(engine), driver_(driver), bot_(bot) {}

    /// Steps (the bot tapping through whatever screen shows) until a level scene not yet played is
    /// up; false when `limit` frames pass first.
    bool WaitForLevel(int limit);
    /// Plays the level now up until it ends or `limit` frames pass; `build` off loses it on purpose.
    LevelReport Play(int limit, bool build = true);
    /// Opens scene "Level<n>" and plays it as Play does; nullopt when it does not load.
    std::optional<LevelReport> PlayScene(int n, int limit, bool build = true);
    /// The frame time of the scene load PlayScene waited for, in milliseconds.
    double LastLoadMs() const { return lastLoadMs_; }
    /// Runs after every frame stepped, with the frames stepped so far.
    void SetOnFrame(std::function<void(long long)> onFrame) { onFrame_ = std::move(onFrame); }
    /// Frames stepped so far.
    long long Frames() const { return frames_; }

private:
    void Step();

    Engine& engine_;
    HeadlessDriver& driver_;
    Autoplay& bot_;
    Ref<MainCharacter> played_;
    long long frames_ = 0;
    double lastLoadMs_ = 0;
    std::function<void(long long)> onFrame_;
};

}  // namespace qb
