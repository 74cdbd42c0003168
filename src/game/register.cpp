#include "game/register.h"

#include "audio/audio_effects.h"
#include "game/feedback_cues.h"
#include "game/singleton.h"
#include "game/take_screenshot.h"
#include "hud/bonus.h"
#include "hud/hud.h"
#include "platform/core/component_type.h"
#include "platform/register.h"
#include "runner/main_character.h"
#include "services/analytics.h"
#include "shop/camera_parent.h"
#include "shop/pick_up.h"
#include "shop/reward.h"

namespace qb {

void RegisterGameComponents() {
    RegisterPlatformComponents();
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<Singleton>("Singleton");
    registry.Register<TakeScreenshot>("TakeScreenshot");
    registry.Register<AudioEffects>("AudioEffects");
    registry.Register<HUD>("HUD");
    registry.Register<Bonus>("Bonus");
    registry.Register<MainCharacter>("MainCharacter");
    registry.Register<Env>("Env");
    registry.Register<CameraParent>("CameraParent");
    registry.Register<PickUp>("PickUp");
    registry.Register<Reward>("Reward");
    registry.Register<Analytics>("Analytics");
    registry.Register<FeedbackCues>("FeedbackCues");
}

}  // namespace qb
