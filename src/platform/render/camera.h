#pragma once
// The camera component: what a renderer needs to look through it. An enabled camera on an active
// object is in its engine's render system; the main camera is the first of them in the order they
// were enabled (see render_system.h).
#include "platform/core/object.h"
#include "platform/render/mat4.h"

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

    /// The running engine's main camera: the first camera enabled on an active object that still
    /// is, in the order they were enabled; null for none. Walks no scene.
    static Camera* Main();

    /// The camera's pose in the world, scale left out.
    Mat4 WorldMatrix() const;
    /// World space to the camera's eye space (looking along +z, y up).
    Mat4 ViewMatrix() const { return WorldMatrix().RigidInverse(); }
    /// Eye space to OpenGL clip space for a screen of `aspect` = width / height.
    Mat4 ProjectionMatrix(float aspect) const {
        return Mat4::Perspective(fieldOfView, aspect, nearClip, farClip);
    }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace qb
