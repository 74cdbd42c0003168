#pragma once
// One brick pick-up of the course: its model for each brick skin. A pick-up is recognised on
// contact by its object's name; this component only holds the models.
#include <vector>

#include "platform/core/component_type.h"
#include "platform/core/object.h"

namespace qb {

class PickUp : public Component {
public:
    std::vector<Ref<GameObject>> brickSkins;

    static void Reflect(TypeBuilder<PickUp>& t) { t.Field("brickSkins", &PickUp::brickSkins); }
};

}  // namespace qb
