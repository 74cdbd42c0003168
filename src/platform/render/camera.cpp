#include "platform/render/camera.h"

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace qb {

Camera* Camera::Main() {
    RenderSystem* render = RenderSystem::Find(Engine::Current());
    return render ? render->MainCamera() : nullptr;
}

Mat4 Camera::WorldMatrix() const {
    const Transform& t = GetTransform();
    // Scale stays one because ViewMatrix takes a rigid inverse, which holds only for rotation and
    // translation.
    return Mat4::FromTrs(t.Position(), t.Rotation(), Vec3::One());
}

void Camera::OnEnable() {
    RenderSystem::Of(GetGameObject().GetEngine()).Add(*this);
}

void Camera::OnDisable() {
    if (RenderSystem* r = RenderSystem::Find(GetGameObject().GetEngine())) r->Remove(*this);
}

}  // namespace qb
