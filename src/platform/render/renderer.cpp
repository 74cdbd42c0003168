#include "platform/render/renderer.h"

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace qb {

MaterialPtr Renderer::FirstMaterial() const {
    const auto& list = Materials();
    return list.empty() ? nullptr : list[0];
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) {
    materials_ = std::move(materials);
    detail::NoteEdit(*this);
}

bool Renderer::SetMaterial(size_t index, MaterialPtr material) {
    if (index >= materials_.size()) return false;
    materials_[index] = std::move(material);
    detail::NoteEdit(*this);
    return true;
}

void Renderer::SetSeeThrough(bool on) {
    if (seeThrough_ == on) return;
    seeThrough_ = on;
    detail::NoteEdit(*this);
}

void detail::NoteEdit(Renderer& owner) {
    if (owner.renderSlot_ < 0) return;
    if (RenderSystem* r = RenderSystem::Find(owner.GetGameObject().GetEngine())) r->NoteEdit(owner);
}

void Renderer::OnEnable() {
    RenderSystem::Of(GetGameObject().GetEngine()).Add(*this);
}

void Renderer::OnDisable() {
    // Disabling can happen while the engine is being taken down, when Of would dereference null.
    if (RenderSystem* r = RenderSystem::Find(GetGameObject().GetEngine())) r->Remove(*this);
}

}  // namespace qb
