#include "platform/register.h"

#include "platform/audio/audio_source.h"
#include "platform/core/component_type.h"
#include "platform/render/camera.h"

namespace qb {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void RegisterPlatformComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<Camera>("Camera");
    r.Register<AudioSource>("AudioSource");
}

}  // namespace qb
