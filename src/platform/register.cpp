#include "platform/register.h"

#include "platform/audio/audio_source.h"
#include "platform/core/component_type.h"

namespace qb {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void RegisterPlatformComponents() {
    ComponentRegistry::Global().Register<AudioSource>("AudioSource");
}

}  // namespace qb
