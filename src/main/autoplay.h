#pragma once
// A player for `quenbrook sim`: taps to play, then looks ahead of the runner and holds the build
// button the course asks for (floor over a gap, stair up a step, ladder up a wall), through the same
// touches a person makes. It reads the game, never changes it.
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace qb {

class Autoplay {
public:
    Autoplay(Engine& engine, ScriptedInput& input) : engine_(engine), input_(input) {}

    /// Decides this frame's touches; call before each frame.
    void BeforeFrame();
    /// How the level ended, once it has ("died at 41 % with 0 bricks", "finished x3").
    const std::optional<std::string>& Result() const { return result_; }
    /// Forgets the level played, for the next one.
    void Reset();

private:
    enum class Want { None, Floor, Stair, Ladder };
    Want LookAhead() const;
    void Hold(Want want);
    void TapButton(const std::string& name);
    void Observe();

    Engine& engine_;
    ScriptedInput& input_;
    Want holding_ = Want::None;
    bool fingerDown_ = false;
    int tapFrames_ = 0;
    std::optional<std::string> result_;
};

}  // namespace qb
