// The carried stack: entry 0 is the base brick, a part of the character; every further brick is a
// copy of the one below it, placed one brick's height higher.
#include <algorithm>

#include "game/singleton.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "runner/main_character.h"

namespace qb {
namespace {

constexpr float KNOCKED_OFF_LIFETIME = 1.2f;
constexpr float DROP_PUSH = 25;
constexpr int HIT_DROP_COUNT = 9;
// Bricks from this one up stand above the runner's head, over the road ahead: they are drawn see-
// through, so the obstacles behind them show, all but the top one, which shows how high it is.
constexpr size_t SEE_THROUGH_FROM = 6;

void SeeThrough(const Ref<GameObject>& brick, bool on) {
    if (GameObject* b = brick.Get())
        if (Renderer* r = b->GetComponent<Renderer>()) r->SetSeeThrough(on);
}

/// The top brick of a stack of `count` solid, the one below it see-through when it is high enough.
void ShowTop(const std::vector<Ref<GameObject>>& bricks, int count) {
    const size_t n = std::min(bricks.size(), static_cast<size_t>(std::max(count, 0)));
    if (n >= 1) SeeThrough(bricks[n - 1], false);
    if (n >= 2 && n - 2 >= SEE_THROUGH_FROM) SeeThrough(bricks[n - 2], true);
}

/// Makes a brick carried again: kinematic, without gravity, a trigger.
void Arm(GameObject& brick) {
    if (Rigidbody* body = brick.GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
        body->velocity = {};
    }
    if (BoxCollider* box = brick.GetComponent<BoxCollider>()) box->isTrigger = true;
}

/// Lets a brick fall free of the character, pushed forward along the world's +z.
void Release(GameObject& brick) {
    if (Rigidbody* body = brick.GetComponent<Rigidbody>()) {
        body->useGravity = true;
        body->isKinematic = false;
        body->AddForce({0, 0, DROP_PUSH});
    }
    if (BoxCollider* box = brick.GetComponent<BoxCollider>()) box->isTrigger = false;
    brick.GetTransform().SetParent(nullptr, true);
    if (Renderer* r = brick.GetComponent<Renderer>()) r->SetSeeThrough(false);
}

}  // namespace

void MainCharacter::AddBrick() {
    // The desktop hit key can knock off the whole stack, base brick included, and leave the runner
    // alive: the next pick-up starts a new stack.
    if (bricks.empty() || picked < 0 || !bricks.front()) RestoreBaseBrick();
    if (bricks.empty()) return;

    if (picked == 0) {
        bricks.front()->SetActive(true);
    } else {
        GameObject& top = *bricks[std::min<size_t>(picked, bricks.size()) - 1];
        Transform& from = top.GetTransform();
        GameObject& copy = Instantiate(top, &GetTransform());
        Transform& to = copy.GetTransform();
        to.SetLocalScale(from.LocalScale());
        to.SetPosition(from.Position() + Vec3{0, BRICK_STEP, 0});
        to.SetRotation(from.Rotation());
        bricks.push_back(copy);
    }
    ++picked;
    ShowTop(bricks, picked);
}

void MainCharacter::RestoreBaseBrick() {
    Ref<GameObject> base;
    const Singleton* gm = Singleton::Instance();
    int skin = gm ? gm->currentBrick : 0;
    if (skin >= 0 && static_cast<size_t>(skin) < brickSkins.size()) base = brickSkins[skin];

    // The skin object serves again while it is still on the character; once dropped it lies in the
    // scene and goes 1.2 s later, so the spare left in its place takes over.
    if (!base || !base->GetTransform().IsChildOf(GetTransform())) base = spareBaseBrick_;
    if (!base) return;
    if (base == spareBaseBrick_) spareBaseBrick_ = nullptr;

    Arm(*base);
    base->SetActive(false);
    bricks.assign(1, base);
    picked = 0;
}

void MainCharacter::DeleteBrick() {
    if (picked == 1) {
        if (!bricks.empty() && bricks.front()) bricks.front()->SetActive(false);
        picked = 0;
    } else if (picked >= 2) {
        --picked;
        if (static_cast<size_t>(picked) < bricks.size()) {
            if (GameObject* top = bricks[picked].Get()) top->SetActive(false);
            bricks.erase(bricks.begin() + picked);
        }
    }
    ShowTop(bricks, picked);
    if (picked == 0) TryEndGame();
}

void MainCharacter::DropBricks() {
    for (const Ref<GameObject>& brick : bricks)
        if (brick) Release(*brick);
}

void MainCharacter::DropFiveBricks() {
    for (int n = 0; n < HIT_DROP_COUNT && !bricks.empty(); ++n) {
        Ref<GameObject> brick = bricks.back();
        if (brick) {
            if (bricks.size() == 1) {
                // The base brick itself goes: leave a carried copy where it sat for a later pick-up.
                GameObject& spare = Instantiate(*brick, brick->GetTransform().Parent());
                spare.SetName(brick->Name());
                spare.SetActive(false);
                spareBaseBrick_ = spare;
            }
            Release(*brick);
            Destroy(*brick, KNOCKED_OFF_LIFETIME);
        }
        bricks.pop_back();
        --picked;
    }
    ShowTop(bricks, picked);
}

}  // namespace qb
