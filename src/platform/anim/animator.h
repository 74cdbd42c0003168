#pragma once
// The character's animation state as the game sets it: integer parameters and an avatar.
// Blending skeletal clips by these is the renderer's business.
#include <map>
#include <string>
#include <string_view>

#include "platform/core/component_type.h"
#include "platform/core/object.h"

namespace qb {

class Animator : public Component {
public:
    /// The skeleton mapping in use, by resource path or name; swapped with the character model.
    std::string avatar;
    /// The state machine driven by the parameters, by resource path or name.
    std::string controller;

    static void Reflect(TypeBuilder<Animator>& t) {
        t.Field("avatar", &Animator::avatar).Field("controller", &Animator::controller);
    }

    /// Sets an integer parameter.
    void SetInteger(std::string_view name, int value) { integers_[std::string(name)] = value; }
    /// An integer parameter's value; 0 when it was never set.
    int GetInteger(std::string_view name) const {
        auto it = integers_.find(name);
        return it == integers_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, int, std::less<>> integers_;
};

}  // namespace qb
