/*
 * Keeps the pile of carried bricks in step with the count in picked. The first element is the base
 * brick, shown for the first pick and hidden when the last is spent; the bricks above it are
 * clones, each placed over the current top. Spending takes bricks from the top, while the drops
 * turn them into falling solids.
 */
#include "platform/core/engine.h"
#include "runner/main_character.h"

namespace qb {

namespace {

// A carried brick let go: it falls and is pushed forward, and meets the course as a solid.
void Release(GameObject& brick) {
    if (auto* body = brick.GetComponent<Rigidbody>()) {
        body->useGravity = true;
        body->isKinematic = false;
        body->AddForce({0, 0, 25});
    }
    if (auto* box = brick.GetComponent<BoxCollider>()) box->isTrigger = false;
    brick.GetTransform().SetParent(nullptr, true);
}

}  // namespace

void MainCharacter::AddBrick() {
    if (picked == 0) {
        if (!bricks.empty() && bricks[0]) bricks[0]->SetActive(true);
    } else if (picked <= static_cast<int>(bricks.size()) && bricks[picked - 1]) {
        Transform& top = bricks[picked - 1]->GetTransform();
        GameObject& copy = Instantiate(top.GetGameObject(), &GetTransform());
        copy.GetTransform().SetLocalScale(top.LocalScale());
        copy.GetTransform().SetPosition(top.Position() + Vec3{0, BRICK_STEP, 0});
        copy.GetTransform().SetRotation(top.Rotation());
        bricks.emplace_back(copy);
    }
    ++picked;
}

void MainCharacter::DeleteBrick() {
    if (picked == 1) {
        if (!bricks.empty() && bricks[0]) bricks[0]->SetActive(false);
        picked = 0;
    } else if (picked >= 2) {
        --picked;
        // With three carried, picked is now 2, the index of the top brick, which is hidden and
        // leaves the list.
        if (picked < static_cast<int>(bricks.size())) {
            if (bricks[picked]) bricks[picked]->SetActive(false);
            bricks.erase(bricks.begin() + picked);
        }
    }
    // The last brick spent can end the level, once the finish line is crossed.
    if (picked == 0) TryEndGame();
}

void MainCharacter::DropBricks() {
    for (Ref<GameObject>& brick : bricks)
        if (brick) Release(*brick);
}

// Nine, from the top: with nine or fewer carried the base brick goes too.
void MainCharacter::DropFiveBricks() {
    for (int n = 0; n < 9 && !bricks.empty(); ++n) {
        Ref<GameObject> top = bricks.back();
        bricks.pop_back();
        --picked;
        if (top) {
            Release(*top);
            Destroy(*top, 1.2f);
        }
    }
}

}  // namespace qb
