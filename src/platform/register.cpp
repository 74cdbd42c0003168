#include "platform/register.h"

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
}

}  // namespace qb
