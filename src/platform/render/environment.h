#pragma once
// A scene's sky, fog and sunlight. The level scenes carry one (the course compiler writes it from
// the level's environment); an enabled environment on an active object is in its engine's render
// system, and the first of them in the order they were enabled is the one drawn. Without one a
// back end uses these same defaults.
//
// Scene fields: "sky" (overhead), "fog" (the horizon, and what distant things fade into),
// "fogStart" and "fogEnd" (metres from the camera where fog begins and where it hides all),
// "lightRotation" (Euler angles in degrees: the light shines along the rotated +z), "lightColor",
// "ambient" (the light a surface facing away from the sun still gets).
#include "platform/core/object.h"

namespace qb {

class Environment : public Component {
public:
    Color sky{0.45f, 0.72f, 0.95f, 1};
    Color fog{0.75f, 0.88f, 0.98f, 1};
    float fogStart = 25;
    float fogEnd = 90;
    Vec3 lightRotation{50, 30, 0};
    Color lightColor{1, 0.97f, 0.9f, 1};
    Color ambient{0.58f, 0.62f, 0.72f, 1};

    static void Reflect(TypeBuilder<Environment>& t) {
        t.Field("sky", &Environment::sky)
            .Field("fog", &Environment::fog)
            .Field("fogStart", &Environment::fogStart)
            .Field("fogEnd", &Environment::fogEnd)
            .Field("lightRotation", &Environment::lightRotation)
            .Field("lightColor", &Environment::lightColor)
            .Field("ambient", &Environment::ambient);
    }

    /// The unit direction the light travels in world space.
    Vec3 LightDirection() const { return (Quat::Euler(lightRotation) * Vec3::Forward()).Normalized(); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace qb
