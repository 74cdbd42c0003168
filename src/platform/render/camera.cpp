#include "platform/render/camera.h"

#include "platform/core/engine.h"

namespace qb {

Camera* Camera::Main() {
    for (GameObject* root : Engine::Current().RootObjects())
        if (Camera* c = root->GetComponentInChildren<Camera>(); c && c->IsEnabled()) return c;
    return nullptr;
}

}  // namespace qb
