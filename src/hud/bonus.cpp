/*
 * Plays or stops the clip found below it and writes the coin offer on its label: SetBonus(3) shows
 * "GET 150".
 */
#include "hud/bonus.h"

#include <string>

namespace qb {

void Bonus::Start() {
    animation = GetGameObject().GetComponentInChildren<ClipPlayer>();
    instance_ = this;
}

void Bonus::OnDestroy() {
    // A newer Bonus may already hold the slot; it must not be cleared then.
    if (instance_.Get() == this) instance_ = nullptr;
}

void Bonus::StartAnimation() {
    if (ClipPlayer* a = animation.Get()) a->Play();
}

void Bonus::StopAnimation() {
    if (ClipPlayer* a = animation.Get()) a->Stop();
}

void Bonus::SetBonus(int val) {
    bonus = val;
    if (Text* label = text.Get()) label->text = "GET " + std::to_string(val * 50);
}

}  // namespace qb
