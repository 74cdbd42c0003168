#include "game/register.h"

#include "audio/audio_effects.h"
#include "platform/register.h"

namespace qb {

void RegisterGameComponents() {
    RegisterPlatformComponents();
    ComponentRegistry::Global().Register<AudioEffects>("AudioEffects");
}

}  // namespace qb
