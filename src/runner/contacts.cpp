#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio_effects.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/anim/clip_player.h"
#include "platform/device/device.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "runner/main_character.h"

namespace qb {

namespace {

bool Has(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

// Sparkles cost too much on 32-bit phones.
void Sparkle(GameObject& collected) {
    if (!SystemInfo::Is64BitProcess()) return;
    if (auto* sparkle = collected.GetComponentInChildren<ParticleSystem>()) sparkle->Play();
}

void PutOnLooks(GameObject& character, const MaterialPtr& material) {
    auto* looks = character.GetComponentInChildren<SkinnedMeshRenderer>();
    if (!looks) return;
    looks->SetMaterial(0, material);
    if (looks->Materials().size() >= 2) looks->SetMaterial(1, material);
}

}  // namespace

void MainCharacter::OnTriggerEnter(Collider& other) {
    GameObject& object = other.GetGameObject();
    const std::string name = object.Name();
    HUD* hud = HUD::Instance();
    Singleton* gm = Singleton::Instance();

    if (Has(name, "PickUp")) {
        if (AudioEffects* sound = AudioEffects::Instance()) sound->Collect();
        if (auto* box = object.GetComponent<BoxCollider>()) box->SetEnabled(false);
        if (auto* mesh = object.GetComponentInChildren<MeshRenderer>()) mesh->SetEnabled(false);
        Sparkle(object);
        DestroyDiamond(object);
        if (gm) ++gm->pickedBricks;
        AddBrick();
    } else if (Has(name, "diamond")) {
        if (auto* box = object.GetComponent<BoxCollider>()) box->SetEnabled(false);
        if (auto* mesh = object.GetComponent<MeshRenderer>()) mesh->SetEnabled(false);
        Sparkle(object);
        DestroyDiamond(object);
        if (AudioEffects* sound = AudioEffects::Instance()) sound->Coin();
        if (gm) gm->AddCoins(1);
        if (hud) hud->UpdateCoins();
        // Every coin is kept at once: a crash or a quit must not lose it.
        if (gm) gm->SaveGame();
    } else if (Has(name, "Tutorial")) {
        if (hud) hud->StartTutorial();
    } else if (Has(name, "FinishLine")) {
        if (finish) return;
        finish = true;
        if (hud) {
            hud->HideProgress();
            if (hud->build)
                if (auto* clips = hud->build->GetComponent<ClipPlayer>()) clips->Play("BuildAnimation");
        }
    } else if (Has(name, "X")) {
        MultiplierZone(name);
    } else if (Has(name, "AfterOne")) {
        afterOne = true;
    } else if (Has(name, "Rot")) {
        Turn(object);
    } else if (Has(name, "HighGravity")) {
        startedBuilding = false;
        highGravity = true;
        canBuild = false;
        gravity = -20;
    } else if (Has(name, "Confetti")) {
        if (!finishLine) return;
        const bool stop = Has(name, "Stop");
        for (ParticleSystem* confetti : finishLine->GetComponentsInChildren<ParticleSystem>()) {
            if (stop)
                confetti->Stop();
            else
                confetti->Play();
        }
    } else if (Has(name, "HideBuild")) {
        if (hud) hud->HideBuild();
    } else if (Has(name, "LastBump")) {
        TryEndGame();
    } else if (Has(name, "DeadZone")) {
        // Below a gap or beside the course: nothing brings the runner back, so the run ends here.
        Dead();
    }
}

void MainCharacter::OnControllerColliderHit(const ControllerHit& contact) {
    if (!contact.collider || !Has(contact.GetGameObject().Name(), "Obstacle")) return;
    const bool knocksBack = !hit && !dead;
    Hit();
    if (picked <= 0) {
        Dead();
    } else if (knocksBack) {
        // The runner cannot steer round it: an obstacle that has cost bricks gives way, or the
        // runner would meet it again and again until nothing is left.
        GiveWay(contact.GetGameObject());
    }
}

void MainCharacter::GiveWay(GameObject& obstacle) {
    if (auto* box = obstacle.GetComponent<BoxCollider>()) box->SetEnabled(false);
    if (auto* clips = obstacle.GetComponent<ClipPlayer>(); clips && clips->HasClip("Knocked"))
        clips->Play("Knocked");
}

Sequence MainCharacter::Hit() {
    if (hit || dead) co_return;
    canBuild = false;
    hit = true;
    if (controller) controller->SetEnabled(false);
    // The controller's capsule is off, so the solid box carries the body against the course; both
    // on at once would enter every zone twice.
    if (auto* body = GetComponent<BoxCollider>()) body->SetEnabled(true);
    if (rigidBody) rigidBody->isKinematic = false;
    DropFiveBricks();
    if (Singleton* gm = Singleton::Instance()) gm->Vibrate("Hit", Singleton::HIT_VIBRATION_MS);
    if (rigidBody) rigidBody->AddForce(phase == 0 ? Vec3{0, 140, -70} : Vec3{70, 140, 0});
    PutOnLooks(GetGameObject(), wrongMaterial);
    co_await Seconds(0.75f);
    EndHit();
}

void MainCharacter::EndHit() {
    if (!hit) return;
    // The box goes off before the controller comes on, the mirror of Hit, so the two are not on
    // together here.
    if (auto* body = GetComponent<BoxCollider>()) body->SetEnabled(false);
    if (controller) controller->SetEnabled(true);
    if (rigidBody) rigidBody->isKinematic = true;
    hit = false;
    canBuild = true;
    PutOnLooks(GetGameObject(), characterMaterial);
}

void MainCharacter::Dead() {
    if (dead) return;
    HUD* hud = HUD::Instance();
    if (hud) hud->HideProgress();
    dead = true;
    SetAnimationState("Cry");
    if (hud) hud->GameOver();
    DropBricks();
}

// Waits a second before hiding the object, since the sparkles play on it or on a child of it and
// would vanish with it; the object itself is not destroyed.
Sequence MainCharacter::DestroyDiamond(Ref<GameObject> obj) {
    co_await Seconds(1);
    if (obj) obj->SetActive(false);
}

void MainCharacter::Turn(GameObject& trigger) {
    // The turn swings the runner back through its own marker: that second touch is the same turn.
    if (rotating && turnTrigger_.Get() == &trigger) return;
    turnTrigger_ = trigger;
    canBuild = false;
    rotating = true;
    gravity = -0.6f;
    const std::string name = trigger.Name();
    if (parent) {
        PivotParentOnCharacter();
        if (auto* clips = parent->GetComponent<ClipPlayer>()) {
            clips->SetSpeed(name, 1.275f);
            clips->Play(name);
        }
    }
    const Vec3 at = trigger.GetTransform().Position();
    const Vec3 me = GetTransform().Position();
    if (cameraRefPoint)
        cameraRefPoint->GetTransform().SetPosition(phase == 0 ? Vec3{at.x, 0, me.z} : Vec3{me.x, 0, at.z});
    for (int angle : {-180, -90, 0, 90, 180}) {
        if (Has(name, "x" + std::to_string(angle))) {
            UnparentCamera(angle);
            break;
        }
    }
}

// The turn clips rotate the runner's root about its own origin, which the character has run far
// away from by now: the root is moved onto the character first, so the turn swings nothing
// sideways. Everything under the root keeps its world pose; the clips animate only the heading.
void MainCharacter::PivotParentOnCharacter() {
    Transform& root = parent->GetTransform();
    std::vector<std::pair<Transform*, std::pair<Vec3, Quat>>> poses;
    // Noted before the root moves, as its move would shift them: with the root at z 0 and the
    // character at z 40, the root goes to 40 and the character is put back at 40.
    for (Transform* child : root.Children()) poses.push_back({child, {child->Position(), child->Rotation()}});
    root.SetPosition(GetTransform().Position());
    for (auto& [child, pose] : poses) {
        child->SetPosition(pose.first);
        child->SetRotation(pose.second);
    }
}

// For the 1.02 s of the turn the camera hangs on the reference point and the point on the root, so
// the clip swings both. Then the camera is freed, the point goes back under the character, and the
// new phase tells FollowCamera which axis to follow.
Sequence MainCharacter::UnparentCamera(int newPhase) {
    if (cam && cameraRefPoint) cam->GetTransform().SetParent(&cameraRefPoint->GetTransform(), true);
    if (cameraRefPoint && parent) cameraRefPoint->GetTransform().SetParent(&parent->GetTransform(), true);
    co_await Seconds(1.02f);
    if (cam) cam->GetTransform().SetParent(nullptr, true);
    if (cameraRefPoint) cameraRefPoint->GetTransform().SetParent(&GetTransform(), true);
    canBuild = true;
    phase = newPhase;
    rotating = false;
}

}  // namespace qb
