#pragma once
// Scenario scripts: a start (save record, device), a level or fixture scene to open, the player's
// input, waits and expectations, one a line (see docs/scenarios.md). Read whole before anything runs,
// so a malformed file or an unknown field is refused before the game starts.
#include <optional>
#include <string>
#include <vector>

#include "game/save.h"
#include "platform/app/headless.h"
#include "platform/sdk/analytics.h"

namespace qb {

/// "Type.field OP value": a reflected field of the first component of that type in the scene, or
/// "PATH:Type.field": of the one on that object.
struct Condition {
    std::string object;
    std::string type, field;
    std::string op;  // == != < <= > >=
    std::string value;
    bool quoted = false;
    std::string Text() const;
};

struct ScenarioStep {
    enum class Kind { Open, Tap, Hold, Release, Key, Touch, WaitFrames, WaitUntil, Expect, ExpectActive, ExpectSaved, ExpectAnalytics };
    Kind kind = Kind::Open;
    int line = 0;
    std::string name;  // scene, element, key, analytics event, save field
    int frames = 0;    // for waits: the frames to wait, or the most to wait for a condition
    Vec2 at;           // for touch: the screen position in pixels
    Condition condition;
};

struct Scenario {
    std::string file;
    Save save;
    bool saveGiven = false;
    std::string operatingSystem;
    std::optional<bool> is64Bit;
    /// The device's country code ("" for none); unset: the one `--country` gives, else "USA", outside
    /// the EU list, so that no run depends on the machine's locale.
    std::optional<std::string> country;
    std::vector<ScenarioStep> steps;
};

/// Reads a scenario; false with "FILE:LINE: what is wrong" in `error`. Component types must be
/// registered first: a condition naming an unknown type or field is refused.
bool ParseScenario(const std::string& text, const std::string& file, Scenario& out, std::string& error);

/// Plays a scenario's steps on a booted engine.
class ScenarioRunner {
public:
    ScenarioRunner(Engine& engine, HeadlessDriver& driver, const std::vector<AnalyticsEvent>* analytics)
        : engine_(engine), driver_(driver), analytics_(analytics) {}

    /// Runs every step; false with "FILE:LINE: expected X, got Y" in `failure` at the first that fails.
    /// `onFrame` runs after each frame with the frame count.
    bool Run(const Scenario& scenario, std::string& failure, const std::function<void(long long)>& onFrame = {});
    long long Frames() const { return frames_; }

private:
    void Step(int frames = 1);
    std::optional<std::string> Check(const ScenarioStep& step, std::string& got);

    Engine& engine_;
    HeadlessDriver& driver_;
    const std::vector<AnalyticsEvent>* analytics_;
    std::function<void(long long)> onFrame_;
    long long frames_ = 0;
};

/// A reflected field's value as text ("3", "2.5", "true", "IG", an enum's name) of the first component
/// of the type in the scene, or on the object at `object` when given; none with the reason when there
/// is no such type, field, object or component, or the field is not a plain value.
std::optional<std::string> ReadField(Engine& engine, const std::string& type, const std::string& field,
                                     std::string& why, const std::string& object = {});

}  // namespace qb
