#pragma once
// Random play: a player who taps, holds and lets go anywhere, opens and closes every screen, buys,
// flips the settings, pauses the game and sends the app to the background, with stretches of the
// autoplay bot's play so that levels are finished and failed too. After every frame the game state's
// invariants are checked; the first one broken stops the run with its frame and name.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bot/autoplay.h"
#include "platform/app/headless.h"
#include "platform/core/random.h"

namespace qb {

class HUD;
enum class HudState;

/// The game state's invariants, checked frame by frame. It remembers the level number of the last
/// check, and whether a skip was pending then, to tell how the level moved.
class InvariantChecker {
public:
    struct Broken {
        std::string name;    // "ownership-lists", "chosen-owned", "picked", "hud-state", "level", "coins"
        std::string detail;  // "coins is -5"
    };
    /// The first invariant the state breaks now; none when all hold. `skipped`: the HUD's skip was
    /// called since the last check, by whoever drives the game.
    std::optional<Broken> Check(bool skipped = false);

private:
    std::optional<int> level_;
    bool skipPending_ = false;
};

/// What the monkey did and saw.
struct MonkeyCounts {
    long long taps = 0;        // anywhere on screen
    long long holds = 0;       // anywhere, or on a build button
    long long buttons = 0;     // taps aimed at a button that was showing
    long long entryCalls = 0;  // the HUD's entry points for scene controls (settings, pause, repeat, skip)
    long long appPauses = 0;
    long long botFrames = 0;  // frames the autoplay bot played
    int finished = 0, failed = 0, opened = 0;
    int purchases = 0, toggles = 0;
    int firstLevel = 0, lastLevel = 0;
    /// How often each screen came up: "pick", "settings", "pause", "consent", "advertisement",
    /// "reward", "finished", "game over".
    std::map<std::string, int> screens;
    /// The longest each screen stayed up, in frames.
    std::map<std::string, long long> longestShown;
};

class Monkey {
public:
    Monkey(Engine& engine, ScriptedInput& input, uint64_t seed);

    /// Decides this frame's touches and calls; call before each frame.
    void BeforeFrame();
    /// Takes note of what the frame did (a level opened, a screen shown, a purchase); call after it.
    void AfterFrame();
    const MonkeyCounts& Counts() const { return counts_; }
    /// Whether this frame's calls included the HUD's skip.
    bool Skipped() const { return skipped_; }

private:
    enum class Mode { Bot, Wild };
    void StartStretch();
    void Wild();
    void Press(Vec2 at, int frames, bool wander);
    bool TapRandomButton();
    bool HoldBuildButton();
    void CallEntryPoint(HUD& hud);
    /// Taps the control that closes a screen which has been up for its while; true when it used the frame.
    bool LeaveScreens();
    Vec2 RandomPoint();
    int Between(int low, int high) { return random_.Range(low, high + 1); }
    bool Chance(float p) { return random_.Value() < p; }

    Engine& engine_;
    ScriptedInput& input_;
    RandomGenerator random_;
    Autoplay bot_;
    std::optional<Plan> plan_;
    Mode mode_ = Mode::Bot;
    int stretchFrames_ = 0;
    bool fingerDown_ = false;
    bool wander_ = false;
    int releaseIn_ = 0;
    int backgroundFor_ = -1;  // frames until the app comes back; -1 while it is in front
    int pauseFor_ = -1;       // frames until the paused game continues; -1 while it is not paused
    int settingsFor_ = -1;    // frames until the settings panel is left; -1 while it is not open
    // Frames until a screen that came up is left through its own control, by screen name.
    std::map<std::string, int> leaveIn_;
    int leaveRelease_ = 0;  // frames until the finger that taps that control lets go
    std::map<std::string, long long> shownFor_;
    MonkeyCounts counts_;
    // What the last frame showed, to count what comes up.
    Ref<Component> runner_;
    Ref<Component> hud_;
    std::optional<HudState> hudState_;  // none: a new HUD, not seen yet
    std::map<std::string, bool> showing_;
    int coins_ = 0;
    bool sounds_ = false, vibrations_ = false;
    bool skipped_ = false;
};

struct MonkeyRun {
    long long frames = 0;  // frames played, the failing one included
    MonkeyCounts counts;
    std::optional<InvariantChecker::Broken> broken;  // at frame `frames`
};

/// Plays `frames` frames of random play on a booted engine, checking the invariants after each, and
/// stops at the first broken. `afterFrame` runs after each frame with its number, before the check.
MonkeyRun RunMonkey(Engine& engine, HeadlessDriver& driver, long long frames, uint64_t seed,
                    const std::function<void(long long)>& afterFrame = {});

}  // namespace qb
