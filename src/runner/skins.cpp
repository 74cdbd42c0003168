#include <string>

#include "game/singleton.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "runner/main_character.h"
#include "shop/camera_parent.h"
#include "shop/pick_up.h"

namespace qb {
namespace {

// Arrays come from scene data; a short or stale one leaves the missing entries alone.
GameObject* At(const std::vector<Ref<GameObject>>& list, int i) {
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
    return list[static_cast<size_t>(i)].Get();
}

void SetActive(GameObject* o, bool active) {
    if (o) o->SetActive(active);
}

// The unchosen models are inactive, so the look-up includes inactive parts.
SkinnedMeshRenderer* HeadPart(GameObject* model) {
    if (!model) return nullptr;
    for (SkinnedMeshRenderer* r : model->GetComponentsInChildren<SkinnedMeshRenderer>(true))
        if (r->GetGameObject().Name().find("Stickman_heads") != std::string::npos) return r;
    return nullptr;
}

void PaintHead(SkinnedMeshRenderer* head, const MaterialPtr& material) {
    if (!head) return;
    // The edit is made on a local copy, so nothing changes on the model until SetMaterials; slots
    // past the second keep their materials.
    std::vector<MaterialPtr> list = head->Materials();
    if (list.empty()) list.resize(1);
    list[0] = material;
    if (list.size() >= 2) list[1] = material;
    head->SetMaterials(std::move(list));
}

void PaintMesh(GameObject* o, const MaterialPtr& material) {
    if (!o) return;
    if (MeshRenderer* r = o->GetComponent<MeshRenderer>()) r->SetMaterial(0, material);
}

}  // namespace

// ChangeCharacter reaches this twice, directly and again through ChangeColor, so
// HandPreviewToRunner has to bear repeated calls.
void MainCharacter::TakePreviewFromRig() {
    if (CameraParent* rig = CameraParent::Instance()) rig->HandPreviewToRunner();
}

void MainCharacter::ChangeCharacter() {
    TakePreviewFromRig();
    const Singleton* gm = Singleton::Instance();
    if (!gm) return;
    const int c = gm->currentCharacter;
    for (int i = 0; i < 9; ++i) {
        SetActive(At(characters, i), i == c);
        SetActive(At(charactersPreview, i), i == c);
    }
    for (const Ref<GameObject>& o : char1Stuff) SetActive(o.Get(), c == 1);
    if (CameraParent* rig = CameraParent::Instance()) rig->SetChar1Visibility();
    // Has to follow the loop: with c = 1 the loop has just switched entry 0 off, and this switches
    // it on again, so character 1 uses entries 0 and 1 together. With c = 5 entry 0 stays off.
    SetActive(At(characters, 0), c < 2);
    SetActive(At(charactersPreview, 0), c < 2);

    // A character without a mapping leaves both animators with the avatar they had.
    if (c >= 0 && static_cast<size_t>(c) < avatars.size())
        for (size_t i = 0; i < 2 && i < animators.size(); ++i)
            if (Animator* a = animators[i].Get()) a->avatar = avatars[static_cast<size_t>(c)];
    // The newly chosen model may still wear an earlier color, so its head is painted after the
    // switch.
    ChangeColor();
}

void MainCharacter::ChangeColor() {
    TakePreviewFromRig();
    const Singleton* gm = Singleton::Instance();
    if (!gm) return;
    const int c = gm->currentCharacter;
    const std::string k = std::to_string(gm->currentColor);

    SkinnedMeshRenderer* head = HeadPart(At(characters, c));
    SkinnedMeshRenderer* previewHead = HeadPart(At(charactersPreview, c));
    MaterialPtr character = Material::Load("Material/0.2/Character" + k);
    PaintHead(head, character);
    PaintHead(previewHead, character);
    characterMaterial = character;

    MaterialPtr brick = Material::Load("Material/0.2/Brick" + k);
    for (GameObject* o :
         {At(brickSkins, 0), At(bricksPreview, 0), At(ladderSkins, 0), At(floorSkins, 0), At(stairSkins, 0)})
        PaintMesh(o, brick);

    if (GameObject* picks = brickPicks.Get()) {
        for (PickUp* p : picks->GetComponentsInChildren<PickUp>(true)) PaintMesh(At(p->brickSkins, 0), brick);
        for (ParticleSystem* s : picks->GetComponentsInChildren<ParticleSystem>(true)) s->SetMaterial(brick);
    }
}

void MainCharacter::ChangeBrick(bool initCall) {
    TakePreviewFromRig();
    const Singleton* gm = Singleton::Instance();
    if (!gm) return;
    const int b = gm->currentBrick;
    // Entry 0 has to exist before it is assigned; bricks stacked above it are left as they are.
    if (bricks.empty()) bricks.resize(1);
    bricks[0] = At(brickSkins, b);
    // An index outside a list makes these pieces null, whereas the visibility loops merely skip a
    // missing entry.
    ladder = At(ladderSkins, b);
    floor = At(floorSkins, b);
    stair = At(stairSkins, b);

    if (GameObject* picks = brickPicks.Get())
        for (PickUp* p : picks->GetComponentsInChildren<PickUp>(true))
            for (int j = 0; j < 9; ++j) SetActive(At(p->brickSkins, j), j == b);

    if (!initCall)
        for (int i = 0; i < 9; ++i) SetActive(At(bricksPreview, i), i == b);
}

}  // namespace qb
