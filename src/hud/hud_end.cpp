// The two ends of a level: finished behind the finish line, or failed on an obstacle.
#include "game/singleton.h"
#include "hud/hud.h"
#include "hud/level_events.h"
#include "platform/core/engine.h"

namespace qb {

void HUD::LevelFinished() {
    if (state == HudState::Finish) return;
    state = HudState::Finish;
    GetGameObject().GetEngine().GetDevice().SetKeepScreenOn(false);
    if (Text* label = FindText("TapToPlayText")) label->text = "NEXT LEVEL";
    if (Text* money = FindText("MoneyText"))
        if (Transform* counter = money->GetTransform().Parent()) counter->GetGameObject().SetActive(false);
    Singleton* gm = Singleton::Instance();
    if (gm) {
        // Both events carry the number of the level just finished.
        LogLevelEvent(LevelEvent::Complete, gm->currentLevel);
        gm->NextLevel();
        gm->SaveGame();
    }
    EndOfLevel(true);
}

void HUD::GameOver() {
    state = HudState::GameOver;
    GetGameObject().GetEngine().GetDevice().SetKeepScreenOn(false);
    if (Singleton* gm = Singleton::Instance()) gm->Vibrate("GameOver", Singleton::GAME_OVER_VIBRATION_MS);
    EndOfLevel(false);
    SetActive(gameOver, true);
    PlayDefaultClip(gameOver.Get());
    SetActive(build, false);
    if (Singleton* gm = Singleton::Instance()) LogLevelEvent(LevelEvent::Fail, gm->currentLevel);
}

// A failed level skips the first wait: the last step comes after 1.34 s, against 0.75 + 1.34 =
// 2.09 s for a finished one.
Sequence HUD::EndOfLevel(bool finished) {
    SetActive(build, false);
    if (finished) {
        co_await Seconds(0.75f);
        SetActive(levelFinished, true);
        PlayDefaultClip(levelFinished.Get());
    }
    co_await Seconds(1.34f);
    if (GameObject* tap = ButtonObject("TapToPlayButton")) tap->SetActive(!finished);
}

void HUD::OnRepeatPressed() {
    PlayDefaultClip(ButtonObject("Repeat"));
    // The game stays paused for the second until RepeatLater reopens the level.
    if (Singleton* gm = Singleton::Instance()) gm->gamePaused = true;
    RepeatLater();
}

Sequence HUD::RepeatLater() {
    co_await Seconds(1);
    if (Singleton* gm = Singleton::Instance()) gm->OpenLevel();
}

void HUD::OnSkipPressed() {
    LevelFinished();
}

}  // namespace qb
