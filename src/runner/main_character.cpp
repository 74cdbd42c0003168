#include "runner/main_character.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_effects.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/ui/event_system.h"

namespace qb {

void MainCharacter::Reflect(TypeBuilder<MainCharacter>& t) {
    t.Field("walkSpeed", &MainCharacter::walkSpeed)
        .Field("moveDirection", &MainCharacter::moveDirection)
        .Field("gravity", &MainCharacter::gravity)
        .Field("highGravity", &MainCharacter::highGravity)
        .Field("finishLine", &MainCharacter::finishLine)
        .Field("cam", &MainCharacter::cam)
        .Field("cameraRefPoint", &MainCharacter::cameraRefPoint)
        .Field("rotObject", &MainCharacter::rotObject)
        .Field("bricks", &MainCharacter::bricks)
        .Field("floor", &MainCharacter::floor)
        .Field("stair", &MainCharacter::stair)
        .Field("ladder", &MainCharacter::ladder)
        .Field("brickPicks", &MainCharacter::brickPicks)
        .Field("wrongMaterial", &MainCharacter::wrongMaterial)
        .Field("particle", &MainCharacter::particle)
        .Field("animators", &MainCharacter::animators)
        .Field("characters", &MainCharacter::characters)
        .Field("avatars", &MainCharacter::avatars)
        .Field("char1Stuff", &MainCharacter::char1Stuff)
        .Field("charactersPreview", &MainCharacter::charactersPreview)
        .Field("bricksPreview", &MainCharacter::bricksPreview)
        .Field("brickSkins", &MainCharacter::brickSkins)
        .Field("floorSkins", &MainCharacter::floorSkins)
        .Field("stairSkins", &MainCharacter::stairSkins)
        .Field("ladderSkins", &MainCharacter::ladderSkins)
        // The run's state, for scenarios and state dumps to read; scenes leave it at its defaults.
        .Field("picked", &MainCharacter::picked)
        .Field("distanceFromStart", &MainCharacter::distanceFromStart)
        .Field("phase", &MainCharacter::phase)
        .Field("rotating", &MainCharacter::rotating)
        .Field("canBuild", &MainCharacter::canBuild)
        .Field("startedBuilding", &MainCharacter::startedBuilding)
        .Field("dead", &MainCharacter::dead)
        .Field("hit", &MainCharacter::hit)
        .Field("finish", &MainCharacter::finish)
        .Field("afterOne", &MainCharacter::afterOne)
        .Field("reachedX", &MainCharacter::reachedX)
        .Field("zoneX", &MainCharacter::zoneX);
}

void MainCharacter::Awake() {
    instance_ = this;
}

void MainCharacter::OnDestroy() {
    // Cleared only while it still points here: when a new runner awakes before the old one is
    // destroyed, the new one stays registered.
    if (instance_.Get() == this) instance_ = nullptr;
}

namespace {

void ResetBuildButtons() {
    if (HUD* hud = HUD::Instance()) hud->ReInitBuildButtons();
}

}  // namespace

void MainCharacter::Start() {
    controller = GetComponent<CharacterController>();
    rigidBody = GetComponent<Rigidbody>();
    const Vec3 position = GetTransform().Position();
    // Runner minus camera: a runner's position less this offset is the camera's place on the first
    // leg.
    if (cam) cameraOffset = position - cam->GetTransform().Position();
    Transform* up = GetTransform().Parent();
    parent = up ? &up->GetGameObject() : nullptr;
    if (finishLine) distanceFromStart = std::fabs(Distance(position, finishLine->GetTransform().Position()));
    // The second material, when there is one, is the normal look that EndHit puts back after a
    // hit.
    if (auto* skin = GetGameObject().GetComponentInChildren<SkinnedMeshRenderer>();
        skin && skin->Materials().size() > 1)
        characterMaterial = skin->Materials()[1];
    ChangeCharacter();
    ChangeBrick(true);
}

void MainCharacter::Update() {
    Singleton* gm = Singleton::Instance();
    const float dt = Time::DeltaTime();
    auto sink = [&] {
        if (CharacterController* c = controller.Get()) c->Move(Vec3{0, gravity, 0} * walkSpeed * dt);
    };

    bool readsInput = true;
    if (gm && gm->gamePaused) {
        sink();
        return;
    }
    if (dead) {
        sink();
        ReleaseTouch();
        FollowCamera();
        return;
    }
    if (once) {
        once = false;
        SetAnimationState("Run");
        readsInput = false;
    } else {
        if (!hit) {
            const Vec3 forward = GetTransform().Forward();
            moveDirection = {forward.x, gravity, forward.z};
            if (CharacterController* c = controller.Get()) c->Move(moveDirection * walkSpeed * dt);
            CheckHeadway(std::sqrt(moveDirection.x * moveDirection.x + moveDirection.z * moveDirection.z) *
                         walkSpeed * dt);
        }
    }
    lastPosition_ = GetTransform().Position();
    if (readsInput) ReadBuildInput();
    ReportProgress();
    ReleaseTouch();
    FollowCamera();
}

void MainCharacter::CheckHeadway(float intended) {
    // Headway counts what the runner gained since the last frame, a ladder's rise included; a
    // runner standing on purpose (on a ladder, walkSpeed 0) is not held up.
    const Vec3 moved = GetTransform().Position() - lastPosition_;
    const float gained = std::sqrt(moved.x * moved.x + moved.z * moved.z) + std::max(moved.y, 0.0f);
    if (finish || !controller || !controller->IsEnabled() || intended <= 0 || gained >= 0.3f * intended) {
        stalled_ = 0;
        return;
    }
    stalled_ += Time::DeltaTime();
    if (stalled_ >= STALL_SECONDS) Dead();
}

void MainCharacter::ReadBuildInput() {
    if (Input::TouchCount() == 0) {
        if (SystemInfo::OperatingSystem().find("Windows") == std::string::npos) return;
        if (Input::GetKey("q"))
            BuildFloor();
        else if (Input::GetKey("e"))
            BuildStair();
        else if (Input::GetKey("w"))
            BuildLadder();
        else if (Input::GetKey("r"))
            Hit();
        else
            ResetBuildButtons();
        return;
    }
    if (!EventSystem::IsPointerOverUI(Input::GetTouch(0).fingerId)) return;
    // A finger over the interface with nothing selected presses no build button.
    GameObject* selected = EventSystem::CurrentSelected();
    if (!selected) return;
    const std::string& name = selected->Name();
    void (MainCharacter::*build)() = nullptr;
    if (name.find("Floor") != std::string::npos)
        build = &MainCharacter::BuildFloor;
    else if (name.find("Stair") != std::string::npos)
        build = &MainCharacter::BuildStair;
    else if (name.find("Ladder") != std::string::npos)
        build = &MainCharacter::BuildLadder;
    if (build) CatchUpCoolDown();
    if (!canBuild) return;
    if (build)
        (this->*build)();
    else
        ResetBuildButtons();
}

void MainCharacter::ReportProgress() {
    HUD* hud = HUD::Instance();
    if (finish) {
        if (hud) hud->UpdateProgress(1);
        if (!startedBuilding) gravity = highGravity ? -10.0f : -1.25f;
        return;
    }
    if (hud && finishLine) hud->UpdateProgress(DistanceProgress());
}

float MainCharacter::DistanceProgress() const {
    if (!finishLine) return 0;
    const float d = std::fabs(Distance(GetTransform().Position(), finishLine->GetTransform().Position()));
    // Grows towards 1 as the straight-line distance shrinks: 200 at the start and 50 left give
    // 0.75.
    return 1 - d / distanceFromStart;
}

void MainCharacter::ReleaseTouch() {
    if (Input::TouchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Ended) ResetBuildButtons();
}

void MainCharacter::FollowCamera() {
    if (!cam) return;
    Transform& camera = cam->GetTransform();
    const float dt = Time::DeltaTime();
    const Vec3 me = GetTransform().Position();
    Vec3 c = camera.Position();
    // Zero while the starting height difference holds. With the camera starting 5 above the
    // runner, a fall of 1 gives -1, and at 0.02 s a frame v is -0.16, against 0.04 for a rise of
    // 1.
    const float dy = me.y - (c.y + cameraOffset.y);
    // The camera drops four times faster than it rises, so a fall never leaves the runner out of view.
    const float v = 2 * dy * dt * (dy < 0 ? 4.0f : 1.0f);

    if (rotating) {
        if (cameraRefPoint) {
            const Vec3 forward = GetTransform().Forward();
            Transform& ref = cameraRefPoint->GetTransform();
            ref.Translate(Vec3{forward.x, 0, forward.z} * walkSpeed * dt);
            ref.SetRotation(GetTransform().Rotation());
        }
        // Read again: through the turn the rig hangs on the reference point, which has just carried
        // it along; the position from before would pull it back and leave it standing still.
        const Vec3 carried = camera.Position();
        camera.SetPosition({carried.x, c.y + v, carried.z});
        return;
    }

    float* axis = nullptr;
    float target = 0;
    // Only the axis being run along is followed. If cameraOffset.z is 8, the camera started 8
    // behind the runner: it goes to z - 8 on the first leg, x + 8 at phase -90 and x - 8 at phase
    // 90.
    switch (phase) {
        case 0:
            axis = &c.z, target = me.z - cameraOffset.z;
            break;
        case -90:
            axis = &c.x, target = me.x + cameraOffset.z;
            break;
        case 90:
            axis = &c.x, target = me.x - cameraOffset.z;
            break;
        default:
            return;
    }
    if (*axis == target) return;
    *axis += 12 * (target - *axis) * dt;
    c.y += v;
    camera.SetPosition(c);
}

// The animators receive the name's index, Run as 1 and Cry as 4, so reordering the table changes
// what they play. An unknown name changes nothing.
void MainCharacter::SetAnimationState(const std::string& state) {
    static constexpr const char* STATES[] = {"Idle", "Run", "Push", "Celebration", "Cry", "Build"};
    for (int value = 0; value < 6; ++value) {
        if (state != STATES[value]) continue;
        // Only the idle pose is shared with the pick screen's preview.
        const size_t count = value == 0 ? 2 : 1;
        for (size_t i = 0; i < count && i < animators.size(); ++i)
            if (Animator* a = animators[i].Get()) a->SetInteger("state", value);
        return;
    }
}

void MainCharacter::PlayAnimAfterTime(std::string animName, float waitTime) {
    PlayAnimAfterTimeSequence(std::move(animName), waitTime);
}

// animName is taken by value because the sequence uses it after the wait, when the caller's string
// may be gone.
Sequence MainCharacter::PlayAnimAfterTimeSequence(std::string animName, float waitTime) {
    co_await Seconds(waitTime);
    SetAnimationState(animName);
    // Pausing stops walking and input, while Update still lets the runner sink.
    if (Singleton* gm = Singleton::Instance()) gm->gamePaused = true;
    if (ParticleSystem* effect = particle ? particle->GetComponent<ParticleSystem>() : nullptr)
        effect->Play();
    if (AudioEffects* fx = AudioEffects::Instance()) fx->Firework();
}

void Env::Start() {
    if (!SystemInfo::Is64BitProcess() && env) env->SetActive(false);
}

}  // namespace qb
