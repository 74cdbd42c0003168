/*
 * Edits the shared material list and has a renderer join or leave the render system as it is
 * enabled or disabled.
 */
#include "platform/render/renderer.h"

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace qb {

MaterialPtr Renderer::FirstMaterial() const {
    const auto& list = Materials();
    return list.empty() ? nullptr : list[0];
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) { materials_ = std::move(materials); }

bool Renderer::SetMaterial(size_t index, MaterialPtr material) {
    if (index >= materials_.size()) return false;
    materials_[index] = std::move(material);
    return true;
}

void Renderer::OnEnable() { RenderSystem::Of(GetGameObject().GetEngine()).Add(*this); }

void Renderer::OnDisable() {
    // Disabling can happen while the engine is being taken down, when Of would dereference null.
    if (RenderSystem* r = RenderSystem::Find(GetGameObject().GetEngine())) r->Remove(*this);
}

}  // namespace qb
