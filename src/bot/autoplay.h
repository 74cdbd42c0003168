#pragma once
// The autoplay bot: plays a level through the same touches a person makes. It taps to play, holds
// the build buttons its level's plan names over the stretches the plan gives, and taps on through
// the end screens. A level without a plan is played by looking ahead of the runner (floor over a
// gap, stair up a step, ladder up a wall). It reads the game, never changes it.
#include <optional>
#include <string>
#include <vector>

#include "bot/plan.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace qb {

class MainCharacter;
class Singleton;

/// How a level played by the bot ended.
struct LevelOutcome {
    enum class Kind { Finished, Died, Fell, Stuck };
    Kind kind = Kind::Finished;
    int multiplier = 0;  // the zone that paid, for Finished; -1 ran out of bricks before any zone
    int percent = 0;     // the progress reached, for Died and Fell
    int bricks = 0;      // bricks carried at the end
    int coinsTaken = 0;  // coins picked up on the course
    int spare = -1;      // bricks carried over the finish line; -1 never crossed it
    float seconds = 0;   // game time from the start of the run to this ending
    /// "finished x3", "finished out of bricks", "died at 63 %", "fell at 40 %", "stuck at 52 %".
    std::string Describe() const;
};

/// How the bot follows its plan: as planned, late, too long, or as a careless player would.
struct PlanStyle {
    float late = 0;          // seconds each hold starts and ends after the planned moment
    float overhold = 0;      // seconds each hold lasts longer than planned
    std::string holdAlways;  // a build button held from the start to the end, the plan unused
};

class Autoplay {
public:
    Autoplay(Engine& engine, ScriptedInput& input) : engine_(engine), input_(input) {}

    /// Decides this frame's touches; call before each frame.
    void BeforeFrame();
    /// How the level ended, once it has.
    const std::optional<LevelOutcome>& Outcome() const { return outcome_; }
    /// Forgets the level played and takes the plan of the next one (none: the look-ahead plays).
    void Reset(std::optional<Plan> plan = std::nullopt);
    /// Off: the bot touches no build button (to lose a level on purpose).
    void SetBuilding(bool on) { building_ = on; }
    /// Follows the plan of the next Reset in this style.
    void SetStyle(PlanStyle style) { style_ = std::move(style); }
    /// On: at each level start the bot buys one item it can afford (a character, else a colour) on the
    /// pick screen, through its buttons, and closes it again before it plays. Off by default.
    void SetBuying(bool on) { buying_ = on; }
    /// Off: the bot leaves the end screens alone, for a caller that opens the next level itself.
    void SetTapEndScreens(bool on) { tapEndScreens_ = on; }
    /// The runner's distance along the plan's path; 0 without a plan.
    float Distance() const { return tracker_.Distance(); }
    const std::optional<Plan>& GetPlan() const { return plan_; }

private:
    std::string Planned();
    std::string LookAhead() const;
    void Hold(const std::string& button);
    bool TapButton(const std::string& name);
    /// Taps the test advertisement's close button while one shows; true while one shows.
    bool CloseAdvertisement();
    /// Taps the next button of this level start's purchase; false when there is nothing (more) to do.
    bool Shop(const Singleton& gm);
    void Observe();
    bool Stuck(const MainCharacter& runner);
    void Follow(const MainCharacter& runner);

    Engine& engine_;
    ScriptedInput& input_;
    std::optional<Plan> plan_;
    PathTracker tracker_;
    const PlanHold* letGo_ = nullptr;  // the hold let go of early, by height
    std::string holding_;
    bool fingerDown_ = false;
    int tapFrames_ = 0;
    bool building_ = true;
    bool tapEndScreens_ = true;
    bool buying_ = false;
    PlanStyle style_;
    // A late or slow finger's presses and releases, due at a run time.
    struct Change {
        float at;
        std::string button;
        bool press;
    };
    std::string planned_;
    std::vector<Change> changes_;
    // What the runner did so far this level: coins taken, bricks over the line, time run.
    int coinsBefore_ = -1, spare_ = -1;
    float runSeconds_ = 0;
    // The purchase of this level start: the tab opened, then bought, then closed.
    enum class Shopping { None, Opened, Bought, Done };
    Shopping shopping_ = Shopping::None;
    bool repeatTapped_ = false;
    Vec3 stillAt_;
    int stillFrames_ = 0;
    /// The height under which the runner has left the course: below its lowest ground.
    std::optional<float> fallHeight_;
    std::optional<LevelOutcome> outcome_;
};

}  // namespace qb
