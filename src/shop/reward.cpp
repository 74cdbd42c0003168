// The reward pop-up: the Reward component's bar and pictures, and the HUD's operations that open and
// close the pop-up.
#include "shop/reward.h"

#include <cmath>
#include <string>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"

namespace qb {

// --- Reward -----------------------------------------------------------------------------------

std::optional<RewardStep> Reward::StepFor(int level) {
    const auto& levels = Singleton::BRICK_UNLOCK_LEVELS;
    int loadIndex = -1;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] >= level) {
            loadIndex = static_cast<int>(i);
            break;
        }
    // Past the last unlock level nothing is left to earn; at index 0 there is no previous level to
    // measure from (only a level below 1 gets there).
    if (loadIndex < 1) return std::nullopt;
    const int next = levels[static_cast<size_t>(loadIndex)];
    const int previous = levels[static_cast<size_t>(loadIndex - 1)];
    const float span = static_cast<float>(next - previous);
    const float done = static_cast<float>(level - previous);
    return RewardStep{loadIndex, (done - 1.0f) / span, done / span};
}

void Reward::ShowReward() {
    const Singleton* gm = Singleton::Instance();
    if (!gm) return;
    std::optional<RewardStep> step = StepFor(gm->currentLevel);
    if (!step) return;
    SetRewardSprite(step->loadIndex);
    StartPercentAnimation(step->start, step->end);
}

void Reward::SetRewardSprite(int loadIndex) {
    for (size_t i = 0; i < rewardImages.size(); ++i)
        if (GameObject* image = rewardImages[i].Get()) image->SetActive(static_cast<int>(i) == loadIndex);
}

std::string Reward::RoundedPercent(float v) {
    // lrint rounds in the current mode, which is to nearest with halves to even.
    return std::to_string(std::lrint(v * 100.0f)) + "%";
}

void Reward::StartPercentAnimation(float start, float end) {
    if (Image* fill = progressFill.Get()) fill->fillAmount = start;
    const float percent = start * 100.0f;
    if (Text* label = percentText.Get()) label->text = std::to_string(static_cast<int>(percent)) + "%";
    PercentAnimation(start, end);
    // The skin is owned from the start of the fill; the next save of any kind writes it.
    if (end > 0.95f)
        if (Singleton* gm = Singleton::Instance()) gm->TryUnlockBrick();
}

Sequence Reward::PercentAnimation(float start, float end) {
    constexpr float duration = 1.0f;
    float elapsed = 0;
    while (elapsed < duration) {
        Image* fill = progressFill.Get();
        Text* label = percentText.Get();
        if (fill && label) {
            const float v = Lerp(start, end, Clamp01(elapsed / duration));
            fill->fillAmount = v;
            label->text = RoundedPercent(v);
        }
        elapsed += Time::DeltaTime();
        co_await NextFrame{};
    }
}

// --- The HUD's side ---------------------------------------------------------------------------

void HUD::ShowRewardPopUp() {
    GameObject* panel = rewards.Get();
    Singleton* gm = Singleton::Instance();
    if (!panel || !gm) return;
    if (!Reward::StepFor(gm->currentLevel)) {
        // Past the last unlock level (levels skipped with the flag still set) no skin is left to show
        // the way to; the level has earned them all, as a full bar would have handed the last over.
        if (gm->currentLevel > Singleton::BRICK_UNLOCK_LEVELS.back()) gm->TryUnlockBrick();
        return;
    }
    if (GameObject* label = TextObject("TapToPlayText")) label->SetActive(false);
    panel->SetActive(true);
    if (Reward* reward = panel->GetComponent<Reward>()) reward->ShowReward();
    if (Button* close = panel->GetComponentInChildren<Button>())
        close->onClick.AddListener([self = Ref<HUD>(this)] {
            if (HUD* hud = self.Get()) hud->HideReward();
        });
}

void HUD::HideReward() {
    if (GameObject* label = TextObject("TapToPlayText")) label->SetActive(true);
    SetActive(rewards, false);
}

}  // namespace qb
