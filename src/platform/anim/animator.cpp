#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/resources.h"

namespace qb {

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path,
                                                                   std::string& error) {
    const std::string p(path);
    auto text = Resources::LoadText(p, {".json"});
    if (!text) {
        error = "no animator controller at '" + p + "'";
        return nullptr;
    }
    return Parse(*text, p + ".json", error);
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text,
                                                                    const std::string& label,
                                                                    std::string& error) {
    using json = nlohmann::json;
    const json j = json::parse(text, nullptr, false);
    auto fail = [&](const std::string& what) {
        error = label + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("not a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "states" && it.key() != "blend") return fail("unknown key '" + it.key() + "'");
    auto c = std::make_shared<AnimatorController>();
    if (j.contains("blend")) {
        if (!j["blend"].is_number() || j["blend"].get<float>() < 0) return fail("blend: seconds, 0 or more");
        c->blend = j["blend"].get<float>();
    }
    if (!j.contains("states") || !j["states"].is_array()) return fail("states: missing");
    for (size_t i = 0; i < j["states"].size(); ++i) {
        const json& s = j["states"][i];
        const std::string where = "states[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("value") || !s["value"].is_number_integer() ||
            !s.contains("clip") || !s["clip"].is_string())
            return fail(where + ": needs an integer value and a clip path");
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "value" && it.key() != "clip" && it.key() != "stride")
                return fail(where + ": unknown key '" + it.key() + "'");
        State state;
        state.value = s["value"].get<int>();
        if (c->Find(state.value)) return fail(where + ": value " + std::to_string(state.value) + " twice");
        if (s.contains("stride")) {
            if (!s["stride"].is_number() || s["stride"].get<float>() <= 0)
                return fail(where + ": stride: metres, more than 0");
            state.stride = s["stride"].get<float>();
        }
        std::string clipError;
        state.clip = Clip::Load(s["clip"].get<std::string>(), clipError);
        if (!state.clip) return fail(where + ": " + clipError);
        c->states.push_back(std::move(state));
    }
    return c;
}

const AnimatorController::State* AnimatorController::Find(int value) const {
    for (const State& s : states)
        if (s.value == value) return &s;
    return nullptr;
}

float Animator::Clock::Time(float more) const {
    if (!state || !state->clip) return 0;
    const float length = state->clip->Length();
    const float t = state->stride > 0 ? (metres + more) / state->stride * length : seconds;
    if (state->clip->Wrap() == ClipWrap::Loop && length > 0) return std::fmod(t, length);
    return std::min(t, length);
}

void Animator::LoadController() {
    if (loadTried_ && loadedPath_ == controller) return;
    loadTried_ = true;
    loadedPath_ = controller;
    controller_ = nullptr;
    now_ = before_ = {};
    if (controller.empty()) return;
    std::string error;
    controller_ = AnimatorController::Load(controller, error);
    if (!controller_) Log::Error("animator: " + error);
}

void Animator::OnEnable() {
    placed_ = false;
}

void Animator::Update() {
    LoadController();
    if (!controller_) return;
    const float dt = Time::DeltaTime();
    const Vec3 at = GetTransform().Position();
    const float step = Unseen();
    lastPosition_ = at;
    placed_ = true;
    const AnimatorController::State* wanted = controller_->Find(GetInteger("state"));
    if (wanted != now_.state) {
        // The new clip starts at its beginning this frame; the one it leaves goes on under the blend.
        before_ = now_;
        now_ = {wanted, 0, 0};
        sinceChange_ = 0;
    } else {
        now_.seconds += dt;
        now_.metres += step;
        sinceChange_ += dt;
    }
    before_.seconds += dt;
    before_.metres += step;
}

float Animator::Unseen() const {
    if (!placed_) return 0;
    // Only the way along the ground counts: a fall or a climb does not run the legs.
    const Vec3 moved = GetTransform().Position() - lastPosition_;
    return std::sqrt(moved.x * moved.x + moved.z * moved.z);
}

AnimatorPose Animator::Pose() const {
    AnimatorPose pose;
    if (!controller_ || !now_.state) return pose;
    pose.clip = now_.state->clip;
    const float more = Unseen();
    pose.time = now_.Time(more);
    const float blend = controller_->blend;
    if (before_.state && sinceChange_ < blend) {
        pose.from = before_.state->clip;
        pose.fromTime = before_.Time(more);
        const float t = sinceChange_ / blend;
        pose.weight = t * t * (3 - 2 * t);
    }
    return pose;
}

}  // namespace qb
