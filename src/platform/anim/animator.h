#pragma once
// The character's animation state as the game sets it: integer parameters and an avatar, and the
// controller that turns the parameter "state" into clips of the character's joints, blended for a
// moment when the state changes. What it plays is only ever drawn: nothing in play reads it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/core/component_type.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace qb {

/// A controller file (docs/clip-format.md): per value of the parameter "state", the clip of the
/// joints and how its time runs.
struct AnimatorController {
    struct State {
        int value = 0;
        std::shared_ptr<const Clip> clip;
        /// Metres the object travels in one pass of the clip; 0: the clip runs on game time.
        float stride = 0;
    };
    std::vector<State> states;
    float blend = 0.2f;  // seconds from one state's pose to the next's

    /// The controller a resource path names; null with the reason (the file and its faulty entry).
    static std::shared_ptr<const AnimatorController> Load(std::string_view path, std::string& error);
    static std::shared_ptr<const AnimatorController> Parse(std::string_view json, const std::string& label,
                                                           std::string& error);
    const State* Find(int value) const;
};

/// What a character shows now: a clip at a time, and while a blend lasts the clip it leaves, whose
/// pose weighs 1 - weight.
struct AnimatorPose {
    std::shared_ptr<const Clip> clip;
    float time = 0;
    std::shared_ptr<const Clip> from;
    float fromTime = 0;
    float weight = 1;
};

class Animator : public Component {
public:
    /// The skeleton mapping in use, by resource path or name; swapped with the character model.
    std::string avatar;
    /// The state machine driven by the parameters, by resource path; empty: none, nothing moves.
    std::string controller;

    static void Reflect(TypeBuilder<Animator>& t) {
        t.Field("avatar", &Animator::avatar).Field("controller", &Animator::controller);
    }

    /// Sets an integer parameter.
    void SetInteger(std::string_view name, int value) { integers_[std::string(name)] = value; }
    /// An integer parameter's value; 0 when it was never set.
    int GetInteger(std::string_view name) const {
        auto it = integers_.find(name);
        return it == integers_.end() ? 0 : it->second;
    }

    void OnEnable() override;
    /// Follows "state" and runs the clips' clocks on scaled game time, or on the distance the object
    /// travelled for a state with a stride.
    void Update() override;

    /// The pose to draw; no clip before the controller has loaded or when it has no clip for the state.
    AnimatorPose Pose() const;
    /// The controller in use; null when `controller` is empty or did not load (one log line).
    const AnimatorController* Controller() const { return controller_.get(); }

private:
    struct Clock {
        const AnimatorController::State* state = nullptr;
        float seconds = 0;
        float metres = 0;
        /// The clip's time, `more` metres further on.
        float Time(float more) const;
    };
    /// How far the object went along the ground since the last Update: the game moves it after
    /// this Update, and the pose drawn goes with where it is drawn.
    float Unseen() const;
    void LoadController();

    std::map<std::string, int, std::less<>> integers_;
    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedPath_;
    bool loadTried_ = false;
    Clock now_, before_;
    float sinceChange_ = 1e9f;
    Vec3 lastPosition_;
    bool placed_ = false;
};

}  // namespace qb
