// Tap to play on every screen, the first level's tutorial, the build buttons' images, closing the
// pick screen.
#include "game/singleton.h"
#include "hud/hud.h"
#include "hud/level_events.h"
#include "platform/core/engine.h"
#include "shop/camera_parent.h"

namespace qb {

void HUD::OnTapToPlayPressed() {
    Singleton* gm = Singleton::Instance();
    if (!gm) return;
    if (state == HudState::Menu) {
        gm->gamePaused = false;
        if (GameObject* o = ButtonObject("TapToPlayButton")) o->SetActive(false);
        if (Text* label = FindText("TapToPlayText"))
            if (Transform* p = label->GetTransform().Parent()) p->GetGameObject().SetActive(false);
        state = HudState::IG;
        GetGameObject().GetEngine().GetDevice().SetKeepScreenOn(true);
        SetActive(build, true);
        PlayClip(build.Get(), "ShowBuild");
        SetActive(progressEnv, false);
        SetParentActive(progress, true);
        if (GameObject* o = ButtonObject("RepeatButton")) o->SetActive(true);
        if (GameObject* menu = GameObject::Find("MenuButtons")) menu->SetActive(false);
        if (gm->currentLevel == 1) TutorialTitle();
        LogLevelEvent(LevelEvent::Start, gm->currentLevel);
    } else if (state == HudState::GameOver) {
        gm->showInterstitial = false;
        gm->rewardPopUp = false;
        gm->OpenLevel();
    } else if (state == HudState::Finish) {
        // currentLevelReal is still the scene number of the level just finished.
        gm->ratePopUp = !gm->rated && gm->currentLevelReal == Singleton::RATE_LEVEL;
        gm->showInterstitial = !gm->ratePopUp;
        bool lastSkinOwned = gm->bricksOwned.size() > 8 && gm->bricksOwned[8];
        gm->rewardPopUp = !gm->ratePopUp && !lastSkinOwned;
        gm->OpenLevel();
    }
}

// Shows the title 0.25 s after the start, begins hiding it 8 s later and switches it off after one
// more second, when "HideText" has had time to play. The handle is tested after every wait, before
// it is used.
Sequence HUD::TutorialTitle() {
    co_await Seconds(0.25f);
    // The title can be destroyed while the sequence waits; a handle reads empty then.
    Ref<GameObject> title = TextObject("TutorialText");
    if (!title) co_return;
    title->SetActive(true);
    PlayClip(title.Get(), "ShowText");
    co_await Seconds(8);
    if (!title) co_return;
    PlayClip(title.Get(), "HideText");
    co_await Seconds(1);
    if (GameObject* o = title.Get()) o->SetActive(false);
}

// Each of the first three levels draws attention to one build button: floor, ladder, then stair.
// From level 4 on nothing plays.
void HUD::StartTutorial() {
    Singleton* gm = Singleton::Instance();
    if (!gm) return;
    switch (gm->currentLevel) {
        case 1:
            PlayDefaultClip(ButtonObject("FloorButton"));
            break;
        case 2:
            PlayDefaultClip(ButtonObject("LadderButton"));
            break;
        case 3:
            PlayDefaultClip(ButtonObject("StairButton"));
            break;
        default:
            break;
    }
}

// A missing button, a missing Image or an index past the end of `sprites` leaves the button as it
// is. Index 0 is the resting image, 1 the pressed one.
void HUD::SetButtonSprite(std::string_view button, const std::vector<Sprite>& sprites, size_t index) {
    GameObject* o = ButtonObject(button);
    Image* image = o ? o->GetComponent<Image>() : nullptr;
    if (image && index < sprites.size()) image->SetSprite(sprites[index]);
}

void HUD::FloorPressed() {
    SetButtonSprite("FloorButton", floors, 1);
}
void HUD::LadderPressed() {
    SetButtonSprite("LadderButton", ladders, 1);
}
void HUD::StairPressed() {
    SetButtonSprite("StairButton", stairs, 1);
}

// Undoes FloorPressed, LadderPressed and StairPressed together, so the caller need not know which
// button was pressed.
void HUD::ReInitBuildButtons() {
    SetButtonSprite("FloorButton", floors, 0);
    SetButtonSprite("LadderButton", ladders, 0);
    SetButtonSprite("StairButton", stairs, 0);
}

// Only plays the panel's default clip; the panel's active flag is not touched here.
void HUD::HideBuild() {
    PlayDefaultClip(build.Get());
}

// Brings back what the start screen shows, namely the tap button, the parent of "CharPick" and the
// environment progress, before the camera rig leaves the pick scene.
void HUD::OnClosePressed() {
    SetActive(pick, false);
    if (GameObject* o = ButtonObject("CloseButton")) o->SetActive(false);
    if (GameObject* o = ButtonObject("TapToPlayButton")) o->SetActive(true);
    if (Button* charPick = FindButton("CharPick"))
        if (Transform* p = charPick->GetTransform().Parent()) p->GetGameObject().SetActive(true);
    SetActive(progressEnv, true);
    if (CameraParent* rig = CameraParent::Instance()) rig->HidePickScene();
}

}  // namespace qb
