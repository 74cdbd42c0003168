/*
 * Keeps an environment in its engine's render system from enable to disable; at disable that
 * system may already be gone.
 */
#include "platform/render/environment.h"

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace qb {

void Environment::OnEnable() {
    RenderSystem::Of(GetGameObject().GetEngine()).Add(*this);
}

void Environment::OnDisable() {
    if (RenderSystem* r = RenderSystem::Find(GetGameObject().GetEngine())) r->Remove(*this);
}

}  // namespace qb
