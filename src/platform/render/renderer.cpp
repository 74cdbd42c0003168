#include "platform/render/renderer.h"

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace qb {

void Renderer::Awake() { Materials(); }

const std::vector<MaterialPtr>& Renderer::Materials() const {
    // A copy, or a list set in code, keeps what it has.
    if (resolved_) return materials_;
    resolved_ = true;
    if (materialPaths_.empty()) return materials_;
    RenderSystem& render = RenderSystem::Of(GetGameObject().GetEngine());
    materials_.clear();
    materials_.reserve(materialPaths_.size());
    for (const std::string& path : materialPaths_) {
        std::string error;
        materials_.push_back(render.LoadMaterial(path, error));
    }
    return materials_;
}

MaterialPtr Renderer::FirstMaterial() const {
    const auto& list = Materials();
    return list.empty() ? nullptr : list[0];
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) {
    resolved_ = true;
    materials_ = std::move(materials);
    materialPaths_.clear();
    for (const MaterialPtr& m : materials_) materialPaths_.push_back(m ? m->Path() : std::string());
}

bool Renderer::SetMaterial(size_t index, MaterialPtr material) {
    if (index >= Materials().size()) return false;
    materialPaths_.resize(materials_.size());
    materialPaths_[index] = material ? material->Path() : std::string();
    materials_[index] = std::move(material);
    return true;
}

void Renderer::OnEnable() { RenderSystem::Of(GetGameObject().GetEngine()).Add(*this); }

void Renderer::OnDisable() {
    if (RenderSystem* r = RenderSystem::Find(GetGameObject().GetEngine())) r->Remove(*this);
}

}  // namespace qb
