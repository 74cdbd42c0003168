#pragma once
// Scenario scripts: a start (save record, device), a level or fixture scene to open, the player's
// input, waits and expectations, one a line (see docs/scenarios.md). Read whole before anything runs,
// so a malformed file or an unknown field is refused before the game starts.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bot/observed.h"
#include "game/save.h"
#include "platform/app/headless.h"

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
    enum class Kind {
        Open,
        Tap,
        Hold,
        Release,
        Key,
        Touch,
        Place,
        WaitFrames,
        WaitUntil,
        Remember,
        Expect,
        ExpectActive,
        ExpectSaved,
        ExpectAnalytics,
        ExpectAd,
        ExpectOpened,
        ExpectUnchanged,
        Capture
    };
    Kind kind = Kind::Open;
    int line = 0;
    std::string name;  // scene, element or object, key, analytics event, ad request, address, save field,
                       // capture file
    int frames = 0;    // for waits: the frames to wait, or the most to wait for a condition
    Vec2 at;           // for touch: the screen position in pixels
    std::array<std::optional<float>, 3> place;  // for place: the world x, y, z given
    bool negated = false;                       // for service expectations: "expect no ..."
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
    ScenarioRunner(Engine& engine, HeadlessDriver& driver, const ObservedServices* services)
        : engine_(engine), driver_(driver), services_(services) {}

    /// Runs every step; false with "FILE:LINE: expected X, got Y" in `failure` at the first that fails.
    /// `onFrame` runs after each frame with the frame count.
    bool Run(const Scenario& scenario, std::string& failure,
             const std::function<void(long long)>& onFrame = {});
    long long Frames() const { return frames_; }

private:
    void Step(int frames = 1);
    std::optional<std::string> Check(const ScenarioStep& step, std::string& got);
    std::optional<std::string> CheckCalls(const ScenarioStep& step, const char* what, std::string& got);
    std::optional<std::string> CheckUnchanged(std::string& expected, std::string& got);

    Engine& engine_;
    HeadlessDriver& driver_;
    const ObservedServices* services_;
    std::optional<nlohmann::ordered_json> remembered_;
    std::function<void(long long)> onFrame_;
    long long frames_ = 0;
};

/// The object at a name or path as Engine::Find takes it, inactive objects included (an active one
/// of the name first).
GameObject* FindAnyObject(Engine& engine, const std::string& nameOrPath);

/// A reflected field's value as text ("3", "2.5", "true", "IG", an enum's name, a resource's path) of
/// the first component of the type in the scene, or on the object at `object` when given (inactive
/// or not); none with the reason when there is no such type, field, object or component, or the
/// field is not a plain value. Two readings no field holds: `ClipPlayer.playing`, the clip playing
/// ("" for none), and `Animator.NAME` for any name not a field, that integer parameter.
std::optional<std::string> ReadField(Engine& engine, const std::string& type, const std::string& field,
                                     std::string& why, const std::string& object = {});

}  // namespace qb
