#include "platform/register.h"

#include "platform/core/component_type.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"

namespace qb {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void RegisterPlatformComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<BoxCollider>("BoxCollider");
    r.Register<Rigidbody>("Rigidbody");
    r.Register<CharacterController>("CharacterController");
}

}  // namespace qb
