#pragma once
// The brick-unlock reward pop-up's content: the picture of the next brick skin to earn, and a bar with
// a percentage that fills, over one second, by the share of the way to it that one level is.
//
// The HUD opens and closes the pop-up (HUD::ShowRewardPopUp, HUD::HideReward in reward.cpp); this
// component, on the pop-up's panel, draws it. The arithmetic is in 32-bit floats on purpose: the
// thresholds (an end above 0.95 unlocks; 0.9 × 100 reads 90) are decided in floats.
#include <optional>
#include <vector>

#include "platform/core/component_type.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace qb {

/// Where the bar of one level stands: the skin it leads to and the bar's fractions before and after.
struct RewardStep {
    int loadIndex = 0;
    float start = 0;
    float end = 0;
};

class Reward : public Component {
public:
    Ref<Image> progressFill;
    std::vector<Ref<GameObject>> rewardImages;
    Ref<Text> percentText;

    static void Reflect(TypeBuilder<Reward>& t) {
        t.Field("progressFill", &Reward::progressFill)
            .Field("rewardImages", &Reward::rewardImages)
            .Field("percentText", &Reward::percentText);
        // Public entry points for the scene's controls.
        t.Method("ShowReward", &Reward::ShowReward).Method("SetRewardSprite", &Reward::SetRewardSprite);
    }

    /// The step of the level about to be played; none above the last unlock level (nothing is left to
    /// earn) and below level 1.
    static std::optional<RewardStep> StepFor(int level);

    /// Shows the next brick skin to earn and fills the bar by the level about to be played; does
    /// nothing when StepFor has no step for it.
    void ShowReward();
    /// Shows rewardImages[loadIndex] and hides the other eight.
    void SetRewardSprite(int loadIndex);
    /// Sets the bar to start, starts the fill, and owns the skin now when end is above 0.95.
    void StartPercentAnimation(float start, float end);
    /// The one-second fill from start to end; draws only while the bar and the label exist.
    Sequence PercentAnimation(float start, float end);

    /// "90%": v × 100 rounded to the nearest whole number, halves to the even one.
    static std::string RoundedPercent(float v);
};

}  // namespace qb
