#pragma once
// Scenario scripts: a start (save record, device), a level or fixture scene to open, the player's
// input, waits and expectations, one a line (see docs/scenarios.md). Read whole before anything runs,
// so a malformed file or an unknown field is refused before the game starts.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bot/observed.h"
#include "game/save.h"
#include "platform/app/headless.h"
#include "platform/core/component_type.h"

namespace qb {

/// "Type.field OP value": a reflected field of the first component of that type in the scene, or
/// "PATH:Type.field": of the one on that object; "Type.list[1]" for an entry of a resource list.
struct Condition {
    std::string object;
    std::string type, field;
    std::optional<int> index;  // for a list's entry
    std::string op;            // == != < <= > >=
    std::string value;
    bool quoted = false;
    bool color = false;  // compared number by number, to a colour byte's precision
    std::string Text() const;
};

/// What the game asked of a service, or did, as the run observed it: `expect [no|count|order] ...`.
enum class Observed { Analytics, Ad, Opened, Progression, Review, Saves };

/// How an operation that only clips or scene controls call is reached: `call PATH:Type.Method ARG`.
struct MethodCall {
    std::string object, type, method;
    int number = 0;
    std::string text;
};

struct ScenarioStep {
    enum class Kind {
        Open,
        Tap,
        Hold,
        Release,
        HoldKey,
        ReleaseKey,
        Key,
        Touch,
        Place,
        Fps,
        Call,
        WaitFrames,
        WaitUntil,
        Remember,
        Expect,
        ExpectActive,
        ExpectInactive,
        ExpectSaved,
        ExpectCalls,
        ExpectCount,
        ExpectOrder,
        ExpectUnchanged,
        Capture
    };
    Kind kind = Kind::Open;
    int line = 0;
    std::string name;  // scene, element or object, key, service call, save field, capture file
    /// For waits: the time to wait, or the most to wait for a condition, in frames or in seconds (as
    /// many frames as that takes at the frame rate then in force).
    int frames = 0;
    std::optional<double> seconds;
    Vec2 at;                                    // for touch: the screen position in pixels
    std::array<std::optional<float>, 3> place;  // for place: the world x, y, z given
    float fps = 60;                             // for fps
    Observed service = Observed::Analytics;     // for service expectations
    bool negated = false;                       // "expect no ..."
    std::vector<std::string> names;             // for expect order: the calls in order
    Condition condition;                        // for expect count: op and value are the count's
    MethodCall call;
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
    /// `device country unknown`: the device's country query fails.
    bool countryUnknown = false;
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
    /// A wait's frames at the frame rate in force.
    int FramesOf(const ScenarioStep& step) const;
    std::optional<std::string> Check(const ScenarioStep& step, std::string& got);
    std::optional<std::string> CheckCalls(const ScenarioStep& step, std::string& got);
    std::optional<std::string> CheckCount(const ScenarioStep& step, std::string& got);
    std::optional<std::string> CheckOrder(const ScenarioStep& step, std::string& got);
    /// What the run observed of a service so far; none when it is not observed.
    std::optional<std::vector<std::string>> Calls(Observed service) const;
    size_t SavesWritten() const;
    std::optional<std::string> CallMethod(const MethodCall& call);
    std::optional<std::string> CheckUnchanged(std::string& expected, std::string& got);

    Engine& engine_;
    HeadlessDriver& driver_;
    const ObservedServices* services_;
    std::optional<nlohmann::ordered_json> remembered_;
    /// How many of each service's calls (and saves) there were at the last `remember`.
    std::map<Observed, size_t> countedFrom_;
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
/// ("" for none), and `Animator.NAME` for any name not a field, that integer parameter. A colour
/// reads as "R G B A"; `index` names an entry of a resource list (a renderer's material slot).
std::optional<std::string> ReadField(Engine& engine, const std::string& type, const std::string& field,
                                     std::string& why, const std::string& object = {},
                                     std::optional<int> index = {});

/// The component a condition or call names: on the object at `object`, else the first of the type
/// in the scene, else the type's static instance; null with the reason when there is none.
Component* FindComponent(Engine& engine, const ComponentType& type, const std::string& object,
                         std::string& why);

}  // namespace qb
