#include "shop/camera_parent.h"

#include "game/singleton.h"
#include "platform/anim/animator.h"
#include "runner/main_character.h"

namespace qb {

void CameraParent::Awake() {
    instance_ = this;
}

void CameraParent::Start() {
    HandPreviewToRunner();
    if (GameObject* scene = pickScene.Get()) scene->SetActive(false);
    startPosition_ = GetTransform().Position();
}

void CameraParent::OnDestroy() {
    if (instance_.Get() == this) instance_ = nullptr;
}

// The runner may apply its skin before this rig starts; either start hands over, the later one finds
// it done.
void CameraParent::HandPreviewToRunner() {
    MainCharacter* runner = MainCharacter::Instance();
    if (handed_ || !runner) return;
    handed_ = true;
    runner->charactersPreview = charactersPreview;
    runner->bricksPreview = bricksPreview;
    GameObject* scene = pickScene.Get();
    if (scene) scene->SetActive(true);
    // The preview character's animator is the only one under the rig, and it is found while shown.
    if (runner->animators.size() < 2) runner->animators.resize(2);
    runner->animators[1] = GetGameObject().GetComponentInChildren<Animator>();
    if (scene) scene->SetActive(false);
}

void CameraParent::ShowPickScene() {
    GetTransform().SetPosition(startPosition_ - Vec3::One() * 100.0f);
    if (GameObject* scene = pickScene.Get()) scene->SetActive(true);
}

void CameraParent::HidePickScene() {
    GetTransform().SetPosition(startPosition_);
    if (GameObject* scene = pickScene.Get()) scene->SetActive(false);
}

void CameraParent::SetChar1Visibility() {
    const Singleton* gm = Singleton::Instance();
    const bool shown = gm && gm->currentCharacter == 1;
    for (const Ref<GameObject>& o : char1Stuff)
        if (GameObject* stuff = o.Get()) stuff->SetActive(shown);
}

}  // namespace qb
