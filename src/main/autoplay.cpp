/*
 * Plays a level by itself, one decision per frame. BeforeFrame first records how the level ended,
 * then finishes a tap in progress, taps to start from the menu, or holds the build button that
 * rays cast ahead of the runner call for. Taps and holds share one finger, so fingerDown_ must
 * match the touches sent to input_, and a finger is lifted before it goes down elsewhere.
 */
#include "main/autoplay.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/layout.h"
#include "runner/main_character.h"

namespace qb {

namespace {
// The names follow the order of Want; the empty one stands for None, for which Hold returns before
// it gets here.
const char* ButtonOf(int want) {
    static const char* NAMES[] = {"", "FloorButton", "StairButton", "LadderButton"};
    return NAMES[want];
}

/// Something to build against along the ray; an obstacle too: a stair over it costs fewer bricks
/// than its hit.
bool Solid(Vec3 origin, Vec3 direction, float distance, const Ref<GameObject>& runner) {
    RaycastHit hit;
    return Physics::Raycast(origin, direction, distance, hit, {.triggers = false, .ignore = runner});
}
}  // namespace

// Lifts the finger first, so that no touch from the old level carries over into the next.
void Autoplay::Reset() {
    if (fingerDown_) input_.TouchUp();
    fingerDown_ = false;
    holding_ = Want::None;
    tapFrames_ = 0;
    result_.reset();
}

// Presses the middle of the button and leaves the release to BeforeFrame. With tapFrames_ = 2 the
// next call counts down to 1 and waits, and the one after reaches 0 and lifts the finger, so the
// press lasts two frames.
void Autoplay::TapButton(const std::string& name) {
    GameObject* button = engine_.Find(name);
    if (!button) return;
    auto rect = UiScreenRect(*button);
    if (!rect) return;
    input_.TouchDown(rect->Center());
    fingerDown_ = true;
    tapFrames_ = 2;
}

// The wall test comes before the gap test, so climbing wins when both apply.
Autoplay::Want Autoplay::LookAhead() const {
    MainCharacter* runner = MainCharacter::Instance();
    if (!runner) return Want::None;
    const Transform& t = runner->GetTransform();
    Vec3 forward = t.Forward();
    forward.y = 0;
    Vec3 feet = t.Position();
    // The whole object tree of the runner is ignored, or the rays would hit its own colliders.
    Ref<GameObject> self(&runner->GetGameObject().GetTransform().Root().GetGameObject());
    // A wall or a step just ahead: climb it. What is higher than a step asks for a ladder.
    if (Solid(feet + Vec3{0, 0.05f, 0}, forward, 0.7f, self))
        return Solid(feet + Vec3{0, 0.55f, 0}, forward, 0.7f, self) ? Want::Ladder : Want::Stair;
    // Nothing under the next stride: lay floor. Past the finish line, floor as far as the bricks go.
    if (runner->finish) return Want::Floor;
    // The ray starts 0.3 above the feet and runs 0.8 down, so ground up to 0.5 below the feet
    // still counts as ground.
    if (!Solid(feet + forward * 0.7f + Vec3{0, 0.3f, 0}, {0, -1, 0}, 0.8f, self)) return Want::Floor;
    return Want::None;
}

// An unchanged wish returns at once, which keeps the button pressed without a break; a new one
// lifts the finger before pressing the other button.
void Autoplay::Hold(Want want) {
    if (want == holding_) return;
    if (fingerDown_) input_.TouchUp();
    fingerDown_ = false;
    holding_ = want;
    if (want == Want::None) return;
    GameObject* button = engine_.Find(ButtonOf(static_cast<int>(want)));
    if (!button) return;
    if (auto rect = UiScreenRect(*button)) {
        input_.TouchDown(rect->Center());
        fingerDown_ = true;
    }
}

void Autoplay::Observe() {
    MainCharacter* runner = MainCharacter::Instance();
    Singleton* gm = Singleton::Instance();
    if (!runner || !gm || result_) return;
    if (runner->dead) {
        float progress = 0;
        if (runner->finishLine && runner->distanceFromStart > 0) {
            Vec3 d = runner->GetTransform().Position() - runner->finishLine->GetTransform().Position();
            // With 50 from start to finish and 29.5 still to go this is 1 - 0.59 = 0.41, reported
            // as 41 %. The clamp below covers a runner farther from the line than the start.
            progress = 1 - std::sqrt(Dot(d, d)) / runner->distanceFromStart;
        }
        int percent = static_cast<int>(std::lround(std::clamp(progress, 0.0f, 1.0f) * 100));
        result_ = "died at " + std::to_string(percent) + " % with " + std::to_string(std::max(runner->picked, 0)) +
                  " bricks";
    } else if (runner->reachedX) {
        // The zone the runner stands in names the multiplier; none: it ran out of bricks before AfterOne.
        int x = 1;
        Vec3 at = runner->GetTransform().Position() + Vec3{0, 0.5f, 0};
        for (const Ref<Collider>& c : Physics::OverlapBox(at, {0.3f, 0.6f, 0.3f}, Quat::Identity(), {.triggers = true}))
            if (c && c->GetGameObject().Name().find('X') != std::string::npos)
                x = MainCharacter::MultiplierOf(c->GetGameObject().Name());
        result_ = "finished x" + std::to_string(x);
    }
}

void Autoplay::BeforeFrame() {
    Observe();
    if (tapFrames_ > 0 && --tapFrames_ == 0) {
        input_.TouchUp();
        fingerDown_ = false;
        // This frame carries only the release; a new touch waits for the next call.
        return;
    }
    HUD* hud = HUD::Instance();
    Singleton* gm = Singleton::Instance();
    MainCharacter* runner = MainCharacter::Instance();
    if (!hud || !gm || !runner || tapFrames_ > 0) return;
    if (hud->state == "Menu" && gm->gamePaused) {
        // Lifts a held button first, because TapButton puts the finger down without checking.
        Hold(Want::None);
        TapButton("TapToPlayButton");
        return;
    }
    if (result_ || runner->dead || runner->reachedX || gm->gamePaused) {
        Hold(Want::None);
        return;
    }
    Hold(LookAhead());
}

}  // namespace qb
