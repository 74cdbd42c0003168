#pragma once
// The bonus offer of the level-finished panel: `bonus` × 50 coins for a rewarded video.
#include "platform/anim/clip_player.h"
#include "platform/core/object.h"
#include "platform/ui/text.h"

namespace qb {

class Bonus : public Component {
public:
    /// The Bonus of the loaded level scene; null until one has started.
    static Bonus* Instance() { return instance_.Get(); }

    int bonus = 2;
    Ref<Text> text;
    Ref<ClipPlayer> animation;

    static void Reflect(TypeBuilder<Bonus>& t) {
        t.Field("bonus", &Bonus::bonus).Field("text", &Bonus::text);
        // Nothing in the game calls these: the scene's clip events and controls may.
        t.Method("StartAnimation", &Bonus::StartAnimation)
            .Method("StopAnimation", &Bonus::StopAnimation)
            .Method("SetBonus", &Bonus::SetBonus)
            .StaticInstance([]() -> Component* { return Bonus::Instance(); });
    }

    void Start() override;
    void OnDestroy() override;
    void StartAnimation();
    void StopAnimation();
    void SetBonus(int val);

private:
    static inline Ref<Bonus> instance_;
};

}  // namespace qb
