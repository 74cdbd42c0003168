#include "platform/register.h"

#include "platform/core/component_type.h"

namespace qb {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void RegisterPlatformComponents() {}

}  // namespace qb
