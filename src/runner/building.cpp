// Building: while a build button is held the frame update calls one of these every frame; a short
// cool-down decides how often a piece is really laid. Pieces stand for a moment, then fall.
#include <cmath>
#include <string>
#include <utility>

#include "audio/audio_effects.h"
#include "hud/hud.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "runner/main_character.h"

namespace qb {
namespace {

constexpr float RUN_SPEED = 3;
constexpr float RUN_GRAVITY = -1.25f;
constexpr float FLOOR_GRAVITY = -0.3425f;
constexpr float STAIR_LIFT = 0.0125f;
constexpr float LADDER_PITCH = 12;
constexpr float LADDER_RISE = 0.325f;
constexpr float LADDER_RISE_TIME = 0.075f;
constexpr float FALL_TIME = 2;
// How long a laid piece stands before it falls, and the cool-down before the next of its kind.
constexpr float FLOOR_FALL_DELAY = 0.35f, STAIR_FALL_DELAY = 0.4f, LADDER_FALL_DELAY = 0.5f;
constexpr float FLOOR_COOL_DOWN = 0.175f, STAIR_COOL_DOWN = 0.065f, LADDER_COOL_DOWN = 0.08f;
// The frame the cool-downs were tuned at: a piece comes on the first build call a frame of this
// length after its cool-down ends, at any frame rate.
constexpr float PACE_FRAME = 1.0f / 60.0f;

float CoolDownOf(const std::string& buildState) {
    if (buildState == "Stair") return STAIR_COOL_DOWN;
    if (buildState == "Ladder") return LADDER_COOL_DOWN;
    return FLOOR_COOL_DOWN;  // "Floor", and any other word
}

/// A copy of the template at the scene root, where the template stands, pitched by `pitch` more
/// and turned with the character.
GameObject* LayPiece(const Ref<GameObject>& templ, const Transform& character, float pitch) {
    if (!templ) return nullptr;
    const Transform& from = templ->GetTransform();
    GameObject& piece = Instantiate(*templ);
    Transform& to = piece.GetTransform();
    to.SetLocalScale(from.LocalScale());
    to.SetPosition(from.Position());
    // Only the x angle comes from the template; y and z are the character's, so a piece faces
    // along the current leg after a turn.
    Vec3 heading = character.EulerAngles();
    to.SetEulerAngles({from.EulerAngles().x + pitch, heading.y, heading.z});
    piece.SetActive(true);
    return &piece;
}

Ref<Rigidbody> BodyOf(GameObject* piece) {
    return piece ? piece->GetComponent<Rigidbody>() : nullptr;
}

/// Slow devices climb stairs slower, so that a piece is laid before the character walks off it.
float StairSpeed(float frameTime) {
    float fps = 1 / frameTime;
    // Tested from the fastest down, so the last return covers 27 to 32 frames a second: 0.03 s a
    // frame is about 33 and gives 1.75, while 0.04 s is 25 and gives 0.8.
    if (fps > 37) return 2;
    if (fps > 32) return 1.75f;
    if (fps < 27) return 0.8f;
    return 1.5f;
}

void PlayBuildSound() {
    if (AudioEffects* effects = AudioEffects::Instance()) effects->Build();
}

}  // namespace

void MainCharacter::BuildFloor() {
    if (rotating) return;
    EndHit();
    CatchUpCoolDown();
    if (picked >= 1 && canBuild) {
        if (!startedBuilding) {
            startedBuilding = true;
            SetAnimationState("Run");
        }
        DeleteBrick();
        gravity = FLOOR_GRAVITY;
        DropRigidBodyAfterTime(BodyOf(LayPiece(floor, GetTransform(), 0)), FLOOR_FALL_DELAY);
        ReinitBuild("Floor");
        PlayBuildSound();
    } else if (picked == 0 && startedBuilding) {
        gravity = RUN_GRAVITY;
        startedBuilding = false;
    }
    if (HUD* hud = HUD::Instance()) hud->FloorPressed();
}

void MainCharacter::BuildStair() {
    if (rotating) return;
    EndHit();
    CatchUpCoolDown();
    if (picked >= 1 && canBuild) {
        if (!startedBuilding) {
            startedBuilding = true;
            SetAnimationState("Build");
        }
        walkSpeed = StairSpeed(Time::DeltaTime());
        if (controller) controller->Move({0, STAIR_LIFT, 0});
        DeleteBrick();
        DropRigidBodyAfterTime(BodyOf(LayPiece(stair, GetTransform(), 0)), STAIR_FALL_DELAY);
        ReinitBuild("Stair");
        PlayBuildSound();
    } else if (picked == 0) {
        walkSpeed = RUN_SPEED;
        if (startedBuilding) {
            startedBuilding = false;
            SetAnimationState("Run");
        }
    }
    if (HUD* hud = HUD::Instance()) hud->StairPressed();
}

void MainCharacter::BuildLadder() {
    if (rotating) return;
    EndHit();
    CatchUpCoolDown();
    if (picked >= 1 && canBuild) {
        walkSpeed = 0;
        if (!startedBuilding) {
            startedBuilding = true;
            SetAnimationState("Build");
        }
        DeleteBrick();
        GameObject* piece = LayPiece(ladder, GetTransform(), LADDER_PITCH);
        Ref<Rigidbody> body = BodyOf(piece);
        if (piece) MoveUp(piece->GetComponent<BoxCollider>());
        DropRigidBodyAfterTime(body, LADDER_FALL_DELAY);
        ReinitBuild("Ladder");
        PlayBuildSound();
        if (body) activeLadders.push_back(body);
    } else if (picked == 0) {
        walkSpeed = RUN_SPEED;
        if (startedBuilding) {
            startedBuilding = false;
            SetAnimationState("Run");
        }
        for (const Ref<Rigidbody>& body : activeLadders) {
            if (!body) continue;
            body->useGravity = true;
            body->isKinematic = false;
        }
        activeLadders.clear();
    }
    if (HUD* hud = HUD::Instance()) hud->LadderPressed();
}

void MainCharacter::CatchUpCoolDown() {
    // A long frame: the cool-down ended early in it, but the sequences resume only after this
    // call, and waiting for the next frame would slow the building to the frame rate.
    if (rotating || picked < 1 || pendingCoolDown_ == 0 || Time::Now() - coolDownEnd_ < PACE_FRAME) return;
    overtakenCoolDown_ = std::exchange(pendingCoolDown_, 0);
    walkSpeed = RUN_SPEED;
    canBuild = true;
}

Sequence MainCharacter::ReinitBuild(std::string buildState) {
    canBuild = false;
    const int id = ++coolDowns_;
    const float wait = CoolDownOf(buildState);
    pendingCoolDown_ = id;
    coolDownEnd_ = Time::Now() + wait;
    co_await Seconds(wait);
    if (pendingCoolDown_ == id) pendingCoolDown_ = 0;
    // Overtaken by CatchUpCoolDown: its step was taken then, and a newer cool-down holds canBuild.
    if (overtakenCoolDown_ != id) {
        walkSpeed = RUN_SPEED;
        canBuild = true;
    }
    co_await Seconds(0.1f);
    if (startedBuilding && canBuild) {
        startedBuilding = false;
        SetAnimationState("Run");
        gravity = RUN_GRAVITY;
    }
}

Sequence MainCharacter::MoveUp(Ref<BoxCollider> collider) {
    if (collider) collider->SetEnabled(false);
    gravity = 0;
    Vec3 start = GetTransform().Position();
    Vec3 end = start + Vec3{0, LADDER_RISE, 0};
    float elapsed = 0;
    // The end point itself is never written: the last write is at the fraction before the last step.
    // After a long frame that last write is where a 60 Hz frame's rise ends, made at once: on the
    // next frame the next rung starts from there, and the climb keeps its pace at any frame rate.
    const float lastStep = LADDER_RISE_TIME - std::fmod(LADDER_RISE_TIME, PACE_FRAME);
    do {
        const float written = elapsed;
        GetTransform().SetPosition(Lerp(start, end, elapsed / LADDER_RISE_TIME));
        const float dt = Time::DeltaTime();
        elapsed += dt;
        if (elapsed >= LADDER_RISE_TIME && dt > PACE_FRAME && written < lastStep)
            GetTransform().SetPosition(Lerp(start, end, lastStep / LADDER_RISE_TIME));
        co_await NextFrame{};
    } while (elapsed < LADDER_RISE_TIME);
    if (collider) collider->SetEnabled(true);
    gravity = RUN_GRAVITY;
}

// A floor falls 0.35 s after being laid and is hidden at 2.35 s; the body is checked again after
// each wait because it may have been destroyed meanwhile.
Sequence MainCharacter::DropRigidBodyAfterTime(Ref<Rigidbody> rig, float time) {
    co_await Seconds(time);
    if (!rig) co_return;
    rig->useGravity = true;
    rig->isKinematic = false;
    co_await Seconds(FALL_TIME);
    if (Rigidbody* body = rig.Get()) body->GetGameObject().SetActive(false);
}

}  // namespace qb
