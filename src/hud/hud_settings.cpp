// The sound and vibration toggles of the start screen, the settings panel and pause.
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/engine.h"

namespace qb {

namespace {
// The two toggles run opposite ways: sound off shows "SoundOff", vibration off shows "VibrationsOn".
void ShowToggle(const char* path, const char* sprite) {
    if (GameObject* toggle = GameObject::Find(path))
        if (auto* image = toggle->GetComponent<Image>()) image->SetSprite(Sprite::Load(sprite));
}
void ShowSounds(bool disabled) {
    ShowToggle("MenuButtons/Sounds", disabled ? "UI/SoundOff" : "UI/SoundOn");
}
void ShowVibrations(bool disabled) {
    ShowToggle("MenuButtons/Vibrations", disabled ? "UI/VibrationsOn" : "UI/VibrationsOff");
}
// A press flips the setting when asked, shows it and saves, whether or not it flipped.
template <class Show>
void PressToggle(bool Singleton::*flag, bool set, Show show) {
    Singleton* gm = Singleton::Instance();
    if (!gm) return;
    if (set) gm->*flag = !(gm->*flag);
    show(gm->*flag);
    gm->SaveGame();
}

}  // namespace

void HUD::ShowStoredToggles() {
    // A relaunch with sound off must not show the scene's "sound on" sprite.
    if (Singleton* gm = Singleton::Instance()) {
        ShowSounds(gm->disableSounds);
        ShowVibrations(gm->disableVib);
    }
}

void HUD::OnSoundsPressed(bool set) {
    PressToggle(&Singleton::disableSounds, set, ShowSounds);
}

void HUD::OnVibrationsPressed(bool set) {
    PressToggle(&Singleton::disableVib, set, ShowVibrations);
}

void HUD::OnSettingsPressed() {
    SetActive(settings, true);
    if (GameObject* close = ButtonObject("CloseButton")) close->SetActive(true);
}

void HUD::PauseGame() {
    Time::SetTimeScale(0);
    SetActive(paused, true);
}

void HUD::ContinueGame() {
    Time::SetTimeScale(1);
    SetActive(paused, false);
}

}  // namespace qb
