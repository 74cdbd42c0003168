#pragma once
// The camera component: what a renderer needs to look through it.
#include "platform/core/object.h"

namespace qb {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    Color background{0.45f, 0.72f, 0.95f, 1};

    static void Reflect(TypeBuilder<Camera>& t) {
        t.Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClip", &Camera::nearClip)
            .Field("farClip", &Camera::farClip)
            .Field("background", &Camera::background);
    }

    /// The scene's main camera: the first active and enabled camera in scene order, or null.
    static Camera* Main();
};

}  // namespace qb
