#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/anim/clip_player.h"
#include "platform/render/camera.h"
#include "runner/main_character.h"

namespace qb {

namespace {

void PlayClip(GameObject* object, std::string_view clip) {
    if (ClipPlayer* player = object ? object->GetComponent<ClipPlayer>() : nullptr) player->Play(clip);
}

}  // namespace

int MainCharacter::MultiplierOf(std::string_view zoneName) {
    // Counted down so that the larger number wins: X25 gives 25, not 5 or 2. No number gives 0.
    for (int n = 50; n >= 0; --n)
        if (zoneName.find(std::to_string(n)) != std::string_view::npos) return n;
    return 0;
}

void MainCharacter::MultiplierZone(const std::string& name) {
    if (reachedX) return;
    const int x = MultiplierOf(name);
    zoneX = x;
    if (Singleton* gm = Singleton::Instance()) gm->AddCoins(x);
    LevelFinished(x);
    if (HUD* hud = HUD::Instance()) hud->UpdateCoins();
}

void MainCharacter::TryEndGame() {
    if (finish && !afterOne && picked == 0) LevelFinished(1);
}

void MainCharacter::LevelFinished(int x) {
    if (HUD* hud = HUD::Instance()) hud->LevelFinished();
    DropBricks();
    if (rotObject) rotObject->GetTransform().SetParent(nullptr);
    Camera* main = Camera::Main();
    if (main && rotObject)
        if (Transform* rig = main->GetTransform().Parent()) rig->SetParent(&rotObject->GetTransform());
    if (main) PlayClip(&main->GetGameObject(), "FinishCam");
    const Singleton* gm = Singleton::Instance();
    const bool half = (x == 0 || x == 2) && gm && gm->currentLevelReal >= 1;
    PlayClip(rotObject.Get(), half ? "CameraRotateHalf" : "CameraRotate");
    canBuild = false;
    reachedX = true;
    PlayAnimAfterTime("Celebration", 0);
}

}  // namespace qb
