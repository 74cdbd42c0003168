// The progress bar, the coin counter, the environment progress of the start screen, the brick
// counter and the praise message.
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace qb {

// Without a progress object or its Image the value is dropped; `val` goes into fillAmount
// unclamped.
void HUD::UpdateProgress(float val) {
    if (Image* fill = progress ? progress->GetComponent<Image>() : nullptr) fill->fillAmount = val;
}

// The clip plays on the parent of `progress`, not on the fill image that UpdateProgress writes to.
void HUD::HideProgress() {
    if (progress)
        if (Transform* bar = progress->GetTransform().Parent()) PlayDefaultClip(&bar->GetGameObject());
    if (GameObject* o = ButtonObject("RepeatButton")) o->SetActive(false);
}

// Integer division cuts instead of rounding: 9999 stays "9999", 10000 becomes "10K", 15999 is
// still "15K" and 1999999 is "1M", each with two trailing spaces.
std::string HUD::CoinText(int coins) {
    if (coins < 10000) return std::to_string(coins) + "  ";
    if (coins < 1000000) return std::to_string(coins / 1000) + "K  ";
    return std::to_string(coins / 1000000) + "M  ";
}

void HUD::UpdateCoins() {
    Singleton* gm = Singleton::Instance();
    if (Text* money = FindText("MoneyText"); money && gm) money->text = CoinText(gm->coins);
}

void HUD::SetEnvProgress() {
    Singleton* gm = Singleton::Instance();
    if (!gm || !progressEnv) return;
    const int scene = gm->currentLevelReal;
    const int level = gm->currentLevel;
    const int env = scene >= 26   ? 6
                    : scene >= 21 ? 5
                    : scene >= 16 ? 4
                    : scene >= 11 ? 3
                    : scene >= 6  ? 2
                                  : 1;
    const int base = 5 * ((std::max(level, 5) - 1) / 5);
    const int place = level - base;

    for (Image* image : progressEnv->GetComponentsInChildren<Image>()) {
        const std::string& name = image->GetGameObject().Name();
        if (name.find("CurrentEnv") != std::string::npos) {
            image->SetSprite(Sprite::Load("UI/Env" + std::to_string(env)));
        } else if (name.find("NextEnv") != std::string::npos) {
            int next = env == Singleton::ENV_COUNT ? 1 : env + 1;
            image->SetSprite(Sprite::Load("UI/Env" + std::to_string(next)));
        } else if (name.find("Fill") != std::string::npos) {
            image->fillAmount = static_cast<float>(place) * 0.185f;
        }
    }
    for (int i = 1; i <= 5; ++i) {
        Text* label = FindText("Level" + std::to_string(i) + "Text");
        if (!label) continue;
        Image* badge = label->GetGameObject().GetComponentInParent<Image>();
        if (badge && base + i == level) {
            badge->SetSprite(Sprite::Load("UI/CurrentLevel1"));
        } else if (badge && i < place) {
            badge->SetSprite(Sprite::Load("UI/LevelDone"));
        }
        label->text = std::to_string(base + i);
    }
}

// Starts one counting run at a time. A call during a run is dropped, because the run reads the
// target afresh after each wait and so follows further changes in its own direction.
void HUD::UpdatePickedBricks(bool pick) {
    if (pickIncrementRunning) return;
    pickIncrementRunning = true;
    CountBricks(pick ? 1 : -1);
}

// Moves the shown number one step, waits, then calls itself until the target is reached. From 3 to
// 5 with step 1 it shows 4, then 5, and only that last call clears pickIncrementRunning, which
// lets the next run start.
Sequence HUD::CountBricks(int step) {
    GameObject* counter = TextObject("BricksPicked");
    PlayClip(counter, "BrickPickedStart");
    showedPickedBricks += step;
    if (Text* label = FindText("BricksPicked")) label->text = std::to_string(showedPickedBricks);
    co_await Seconds(0.035f);
    Singleton* gm = Singleton::Instance();
    int target = gm ? gm->pickedBricks : showedPickedBricks;
    if (step > 0 ? showedPickedBricks < target : showedPickedBricks > target) {
        CountBricks(step);
    } else {
        PlayClip(TextObject("BricksPicked"), "BrickPickedEnd");
        pickIncrementRunning = false;
    }
}

void HUD::ShowMessage() {
    int index = Random::Range(0, 10);
    Text* label = FindText("Message");
    if (!label) return;
    label->text = PRAISE_WORDS[index];
    label->GetGameObject().SetActive(true);
    PlayDefaultClip(&label->GetGameObject());
    HideMessageLater();
}

Sequence HUD::HideMessageLater() {
    co_await Seconds(1);
    // Looked up anew after the wait, since the label may be gone by then.
    if (GameObject* o = TextObject("Message")) o->SetActive(false);
}

}  // namespace qb
